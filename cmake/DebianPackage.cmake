# The Debian package, from the installed build (SHEAF_INSTALLED): the programs in /usr/bin, the
# samples in /usr/share/sheafwright/examples (a user's Patches starts as a copy of them), the menu
# entry, the icon in the hicolor theme, the manual page of the command line made from its --help,
# the changelog and the licence in Debian's format. Its dependencies are what dpkg-shlibdeps
# finds the programs linked with. `make test-deb` checks and installs it (scripts/check-deb).

# By the package's name, which CMAKE_INSTALL_DOCDIR (by the project's) is not.
set(deb_doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(deb_out ${CMAKE_BINARY_DIR}/deb)
set(deb_resources ${PROJECT_SOURCE_DIR}/resources/deb)

install(TARGETS sheafwright sheafwright-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/patches/ DESTINATION ${SHEAF_SAMPLES_DIR}
        FILES_MATCHING PATTERN "*.vkp")
install(FILES ${SHEAF_SAMPLE_FIRMWARE} DESTINATION ${SHEAF_SAMPLES_DIR})
install(FILES ${deb_resources}/sheafwright.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/mainicon/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME sheafwright.png)
endforeach()

set(SHEAF_MAINTAINER "Sheafwright maintainers <${SHEAF_FEEDBACK_ADDRESS}>" CACHE STRING
    "The Maintainer of the Debian package")
configure_file(${deb_resources}/copyright ${deb_out}/copyright @ONLY)
install(FILES ${deb_out}/copyright DESTINATION ${deb_doc})

# The manual page is named by the program, not by the title --version tells. Debian keeps
# manual pages and changelogs compressed, without a time stamp in the gzip header, so that the
# same sources give the same package.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
configure_file(${deb_resources}/changelog ${deb_out}/changelog @ONLY)
add_custom_command(OUTPUT ${deb_out}/changelog.gz
                   COMMAND ${GZIP} -9nc ${deb_out}/changelog > ${deb_out}/changelog.gz
                   DEPENDS ${deb_out}/changelog VERBATIM)
add_custom_command(
  OUTPUT ${deb_out}/sheafwright-cli.1.gz
  COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${CPACK_PACKAGE_VERSION}
          "--name=merge the .vkp patches of a folder tree into one patch file"
          --output=${deb_out}/sheafwright-cli.1 $<TARGET_FILE:sheafwright-cli>
  COMMAND ${GZIP} -9nf ${deb_out}/sheafwright-cli.1
  DEPENDS sheafwright-cli VERBATIM)
# The window's page is written by hand: it has no --help.
add_custom_command(OUTPUT ${deb_out}/sheafwright.1.gz
                   COMMAND ${GZIP} -9nc ${deb_resources}/sheafwright.1 > ${deb_out}/sheafwright.1.gz
                   DEPENDS ${deb_resources}/sheafwright.1 VERBATIM)
add_custom_target(deb_files ALL DEPENDS ${deb_out}/changelog.gz ${deb_out}/sheafwright-cli.1.gz
                                        ${deb_out}/sheafwright.1.gz)
install(FILES ${deb_out}/changelog.gz DESTINATION ${deb_doc})
install(FILES ${deb_out}/sheafwright-cli.1.gz ${deb_out}/sheafwright.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SHEAF_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The description's quotes reach the control file as they are.
set(CPACK_VERBATIM_VARIABLES ON)
file(READ ${deb_resources}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${deb_resources}/description
             ${deb_resources}/copyright ${deb_resources}/changelog)
