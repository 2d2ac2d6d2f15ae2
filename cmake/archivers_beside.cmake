# kormel_archivers_beside(DIRECTORY FILE...): copies the archivers FILE...
# from libexec/ into DIRECTORY of the build tree, where the built kormel finds
# them as the installed one finds its own, and has kormel built after them.
function(kormel_archivers_beside directory)
  set(copied)
  foreach(file ${ARGN})
    add_custom_command(
      OUTPUT ${directory}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/libexec/${file} ${directory}/${file}
      DEPENDS ${PROJECT_SOURCE_DIR}/libexec/${file}
      COMMENT "Copying ${file} beside kormel"
      VERBATIM)
    list(APPEND copied ${directory}/${file})
  endforeach()
  add_custom_target(kormel_archivers ALL DEPENDS ${copied})
  add_dependencies(kormel kormel_archivers)
endfunction()
