# The checks the fuzz targets run, shared with the corpus replay of the test suite.
add_library(sheafwright_fuzz_checks STATIC
  ${CMAKE_CURRENT_LIST_DIR}/check_tools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patch_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../tests/support/memory_disk.cpp
)
target_include_directories(sheafwright_fuzz_checks PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                           ${CMAKE_CURRENT_LIST_DIR}/../tests/support)
target_link_libraries(sheafwright_fuzz_checks PUBLIC sheafwright_check)
