# The engine's layers, lowest first; shared with the fuzz project.
foreach(layer IN ITEMS base disk text patch merge check)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/${layer} ${CMAKE_BINARY_DIR}/src/${layer})
endforeach()
