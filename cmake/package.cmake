# The Debian package: `cmake --build build --target package` gives
# kormel_<version>_<arch>.deb beside the build, holding whatever the install()
# rules put in place (the program, its archivers, the man page, the examples).

# The man page ships gzipped, as Debian wants it; -n leaves out the name and
# time stamp so that the same page always packs to the same bytes.
find_program(KORMEL_GZIP gzip REQUIRED)
set(KORMEL_MAN_PAGE ${PROJECT_SOURCE_DIR}/doc/kormel.1)
set(KORMEL_MAN_PAGE_GZ ${PROJECT_BINARY_DIR}/kormel.1.gz)
add_custom_command(
  OUTPUT ${KORMEL_MAN_PAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${KORMEL_MAN_PAGE} ${PROJECT_BINARY_DIR}/kormel.1
  COMMAND ${KORMEL_GZIP} -9nf ${PROJECT_BINARY_DIR}/kormel.1
  DEPENDS ${KORMEL_MAN_PAGE}
  COMMENT "Compressing the man page"
  VERBATIM)
add_custom_target(kormel_man_page ALL DEPENDS ${KORMEL_MAN_PAGE_GZ})
install(FILES ${KORMEL_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES
  ${PROJECT_SOURCE_DIR}/examples/kormel.cfg
  ${PROJECT_SOURCE_DIR}/examples/kormel.service
  ${PROJECT_SOURCE_DIR}/examples/kormel.timer
  ${PROJECT_SOURCE_DIR}/examples/crontab
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# kormel finds its archivers at a fixed place relative to its own executable;
# a bin or libexec directory moved elsewhere would leave them unreachable.
file(RELATIVE_PATH KORMEL_LIBEXEC_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kormel)
if(NOT KORMEL_LIBEXEC_FROM_BIN STREQUAL "../${CMAKE_INSTALL_LIBEXECDIR}/kormel")
  message(FATAL_ERROR
    "kormel in ${CMAKE_INSTALL_FULL_BINDIR} looks for its archivers in "
    "../${CMAKE_INSTALL_LIBEXECDIR}/kormel, but they are installed in "
    "${CMAKE_INSTALL_FULL_LIBEXECDIR}/kormel; keep both directories relative "
    "to the prefix")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kormel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kormel developers <kormel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "FroDo/IM log analyzer: daily split and archive of a FidoNet mailer log")
# The first line of the control file's Description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "kormel runs once a day, from cron or a systemd timer, in the directory of a
FidoNet node. It copies the mailer's activity log into a day copy, collects
the error lines and the transfer lines into files of their own, deletes the
log when told to, packs the day copy into a monthly or daily ZIP, LZH or ARJ
archive and runs a maintenance batch on a set day of the month.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime come from dpkg-shlibdeps; zip and unzip are what a
# ZIP node needs. The LZH archiver pulls in a Java runtime, so the LZH and ARJ
# tools are only recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zip, unzip")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "arj, jlha-utils, lhasa")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
