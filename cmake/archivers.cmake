# The archivers kormel runs: kormel-archiver, the one archiver program, under
# the three names it knows its format by: PKZIP, LHA and ARJ. They are
# installed in kormel's own libexec directory and laid beside the built
# kormel, which finds them relative to its executable either way.
set(KORMEL_ARCHIVER_NAMES PKZIP LHA ARJ)

set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec/kormel)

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
