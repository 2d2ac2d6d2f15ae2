# The archivers kormel runs: small programs over Debian's zip, jlha and arj.
# They are installed in kormel's own libexec directory and copied beside the
# built kormel, which finds them relative to its executable either way.
set(KORMEL_ARCHIVER_PROGRAMS PKZIP LHA ARJ)
set(KORMEL_ARCHIVER_FILES ${KORMEL_ARCHIVER_PROGRAMS} archive-common.bash)

set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec/kormel)
set(copied)
foreach(file ${KORMEL_ARCHIVER_FILES})
  add_custom_command(
    OUTPUT ${KORMEL_BUILD_LIBEXEC}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORMEL_BUILD_LIBEXEC}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/libexec/${file} ${KORMEL_BUILD_LIBEXEC}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/libexec/${file}
    COMMENT "Copying ${file} beside kormel"
    VERBATIM)
  list(APPEND copied ${KORMEL_BUILD_LIBEXEC}/${file})
endforeach()
add_custom_target(kormel_archivers ALL DEPENDS ${copied})
add_dependencies(kormel kormel_archivers)

list(TRANSFORM KORMEL_ARCHIVER_PROGRAMS PREPEND libexec/ OUTPUT_VARIABLE installed_programs)
install(PROGRAMS ${installed_programs} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)
install(FILES libexec/archive-common.bash DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)
