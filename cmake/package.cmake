# The Debian package: `cmake --build build --target package` gives
# kormel_<version>_<arch>.deb beside the build, holding whatever the install()
# rules put in place (the program, its archivers, the man page, the examples).

# The man page ships gzipped, as Debian wants it; -n leaves out the name and
# time stamp so that the same page always packs to the same bytes.
find_program(KORMEL_GZIP gzip REQUIRED)
set(KORMEL_MAINTAINER "kormel developers <kormel@users.noreply.github.com>")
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

# Debian's changelog, gzipped the same way.
set(KORMEL_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${KORMEL_CHANGELOG_GZ}
  COMMAND ${KORMEL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${KORMEL_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(kormel_changelog ALL DEPENDS ${KORMEL_CHANGELOG_GZ})

# The copyright file in Debian's machine-readable form, made from LICENSE so
# that the two cannot differ: the copyright line goes into the Copyright
# field, the permission text below it into the License paragraph, each of
# its lines indented by one blank and an empty line written as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KORMEL_LICENSE)
if(NOT KORMEL_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE does not hold a copyright line followed by the licence text")
endif()
set(KORMEL_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n" "\n.\n" KORMEL_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n" "\n " KORMEL_LICENSE_TEXT "${KORMEL_LICENSE_TEXT}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kormel
Upstream-Contact: ${KORMEL_MAINTAINER}

Files: *
Copyright: ${KORMEL_COPYRIGHT_HOLDER}
License: Expat
 ${KORMEL_LICENSE_TEXT}
")

install(FILES ${PROJECT_BINARY_DIR}/copyright ${KORMEL_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The texts the program must show as they stand, misspellings included;
# the file says why for each.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kormel)

# The README, for the sysop who reads /usr/share/doc/kormel first; gzipped,
# as Debian wants documents of some size.
set(KORMEL_README_GZ ${PROJECT_BINARY_DIR}/README.md.gz)
add_custom_command(
  OUTPUT ${KORMEL_README_GZ}
  COMMAND ${KORMEL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/README.md > ${KORMEL_README_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  COMMENT "Compressing the README")
add_custom_target(kormel_readme ALL DEPENDS ${KORMEL_README_GZ})
install(FILES ${KORMEL_README_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/kormel.cfg
  ${PROJECT_SOURCE_DIR}/examples/crontab
  ${PROJECT_SOURCE_DIR}/examples/month.bat
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The units, one pair of templates for every node, disabled until the sysop
# enables a node's timer. The maintainer scripts stop and disable the
# enabled ones on removal and take away what is left of them on purge.
install(FILES
  ${PROJECT_SOURCE_DIR}/packaging/systemd/kormel@.service
  ${PROJECT_SOURCE_DIR}/packaging/systemd/kormel@.timer
  DESTINATION lib/systemd/system)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/postinst
  ${PROJECT_SOURCE_DIR}/packaging/prerm
  ${PROJECT_SOURCE_DIR}/packaging/postrm)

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
# The Debian revision: the package is version ${PROJECT_VERSION}-${KORMEL_DEBIAN_REVISION},
# and packaging/changelog's latest entry must name the same.
set(KORMEL_DEBIAN_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORMEL_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${KORMEL_MAINTAINER}")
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
# The C and C++ runtime, and zlib for kormel-archiver, come from
# dpkg-shlibdeps. The rest is what the archivers in libexec/ call and Debian
# may lack: PKZIP, LHA and ARJ check their archive with 7z (p7zip-full); they
# write ZIP and LZH themselves. Essential packages (bash, coreutils) are never
# named. ARJ runs Debian's arj, which is only recommended; ARJ says which
# package is missing when a node without it asks for one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "p7zip-full")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "arj")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
