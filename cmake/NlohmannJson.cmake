# nlohmann/json, header-only, as the target nlohmann_json::nlohmann_json in both builds.
if(CMAKE_CROSSCOMPILING)
  # Debian's headers are in /usr/include, which the cross build must not search: glibc's headers
  # there would shadow MinGW's. The build tree gets a folder holding nlohmann/ alone.
  find_path(SHEAF_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(SHEAF_NLOHMANN_INCLUDE ${CMAKE_BINARY_DIR}/nlohmann-json)
  file(COPY ${SHEAF_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${SHEAF_NLOHMANN_INCLUDE})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${SHEAF_NLOHMANN_INCLUDE})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
