# The archivers kormel runs. PKZIP and ARJ are kormel-archiver, the one
# archiver program, under the names it knows its format by; LHA is still a
# small program over Debian's jlha, which has kormel-archiver play back what
# killed runs left. They are installed in kormel's own libexec
# directory and laid beside the built kormel, which finds them relative to its
# executable either way.
set(KORMEL_ARCHIVER_SCRIPTS LHA)
set(KORMEL_ARCHIVER_NAMES PKZIP ARJ)

set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec/kormel)
include(cmake/archivers_beside.cmake)
kormel_archivers_beside(${KORMEL_BUILD_LIBEXEC} ${KORMEL_ARCHIVER_SCRIPTS} archive-common.bash)

set_target_properties(kormel-archiver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORMEL_BUILD_LIBEXEC})
foreach(name ${KORMEL_ARCHIVER_NAMES})
  add_custom_command(TARGET kormel-archiver POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink kormel-archiver ${KORMEL_BUILD_LIBEXEC}/${name}
    VERBATIM)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/kormel\")
    file(CREATE_LINK kormel-archiver \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/kormel/${name}\" SYMBOLIC)")
endforeach()
add_dependencies(kormel kormel-archiver)
install(TARGETS kormel-archiver RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)

list(TRANSFORM KORMEL_ARCHIVER_SCRIPTS PREPEND libexec/ OUTPUT_VARIABLE installed_programs)
install(PROGRAMS ${installed_programs} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)
install(FILES libexec/archive-common.bash DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)
