# What `make dist` packs, by CPack from these install rules (the programs stripped). The archives
# hold the program folder as shipped, with the two programs, the sample patches in Patches, the
# sample firmware dump and the short text on how to use them: a zip from the Windows build, a
# tarball from the Linux one. The installed build (SHEAF_INSTALLED) makes the Debian package
# instead (cmake/DebianPackage.cmake).

if(NOT SHEAF_INSTALLED)
  install(TARGETS sheafwright sheafwright-cli RUNTIME DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/patches/ DESTINATION Patches
          FILES_MATCHING PATTERN "*.vkp")
  install(FILES ${SHEAF_SAMPLE_FIRMWARE} DESTINATION .)

  # CR LF, and the template's byte-order mark, so that every Notepad shows the Cyrillic and the
  # lines. configure_file sets the ends of the template's own lines only, hence the note's here.
  set(SHEAF_WINDOW sheafwright${CMAKE_EXECUTABLE_SUFFIX})
  set(SHEAF_CLI sheafwright-cli${CMAKE_EXECUTABLE_SUFFIX})
  set(SHEAF_PLATFORM_NOTE "")
  if(NOT WIN32)
    set(dist_note ${PROJECT_SOURCE_DIR}/resources/dist/linux.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dist_note})
    file(READ ${dist_note} SHEAF_PLATFORM_NOTE)
    string(REPLACE "\n" "\r\n" SHEAF_PLATFORM_NOTE "${SHEAF_PLATFORM_NOTE}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/resources/dist/README.txt ${CMAKE_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
endif()

# The version as the title shows it.
set(CPACK_PACKAGE_NAME sheafwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
if(SHEAF_INSTALLED)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianPackage.cmake)
else()
  # The processor as Windows names it: x86 for 32-bit programs, x64 for 64-bit ones.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(dist_processor x86)
  else()
    set(dist_processor x64)
  endif()
  if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(dist_system windows)
  else()
    set(CPACK_GENERATOR TGZ)
    set(dist_system linux)
  endif()
  # Also the name of the archive's top folder.
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${dist_system}-${dist_processor})
endif()
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
include(CPack)
