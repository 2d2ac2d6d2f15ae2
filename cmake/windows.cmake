# The Windows build (cmake/mingw-w64.cmake): the archivers beside kormel.exe,
# the unit tests and the end-to-end suites under wine, and the ZIP package.

# kormel.exe finds PKZIP.CMD, LHA.CMD and ARJ.CMD in the libexec folder
# beside it, in the build tree as where it is unzipped; DAYFILE.EXE is their
# helper for today's entry.
set(KORMEL_WINDOWS_ARCHIVERS PKZIP.CMD LHA.CMD ARJ.CMD archive-common.cmd)
set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec)
set(copied)
foreach(file ${KORMEL_WINDOWS_ARCHIVERS})
  add_custom_command(
    OUTPUT ${KORMEL_BUILD_LIBEXEC}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORMEL_BUILD_LIBEXEC}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/libexec/${file} ${KORMEL_BUILD_LIBEXEC}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/libexec/${file}
    COMMENT "Copying ${file} beside kormel.exe"
    VERBATIM)
  list(APPEND copied ${KORMEL_BUILD_LIBEXEC}/${file})
endforeach()
add_custom_target(kormel_archivers ALL DEPENDS ${copied})
add_dependencies(kormel kormel_archivers)

if(KORMEL_TESTS)
  enable_testing()
  # Debian's googletest is built for the host only; its source is built here
  # with the same compiler as the program.
  set(KORMEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's source tree")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KORMEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Not this project's code: its warnings are not this build's.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)

  file(GLOB KORMEL_UNIT_TESTS CONFIGURE_DEPENDS src/*/*_test.cpp tests/unit/*.cpp)
  list(FILTER KORMEL_UNIT_TESTS EXCLUDE REGEX "_posix_test\\.cpp$")
  # The command runner's tests drive /bin/sh through COMSPEC; the runner's
  # Windows side is the interpreter's (src/platform/interpreter_win32_test.cpp).
  list(FILTER KORMEL_UNIT_TESTS EXCLUDE REGEX "/run_command_test\\.cpp$")
  add_executable(kormel_tests ${KORMEL_UNIT_TESTS})
  target_link_libraries(kormel_tests PRIVATE kormel_core GTest::gtest GTest::gtest_main)
  target_include_directories(kormel_tests PRIVATE tests/unit)

  # One run of the whole binary: every start of a program under wine costs.
  # The tests below need what only a POSIX host has, or a POSIX C++ library;
  # each group says what.
  set(KORMEL_POSIX_ONLY_TESTS
    # /dev/full, the device that is always full
    ChannelTest.ClosesTheLastNamedChannelFirst
    ChannelTest.CloseAllRaisesAFailingCloseWithItsChannelFreedAndGoesOnWhenCalledAgain
    # names that differ only in case, side by side in one directory
    ChannelTest.FindsNamesWithoutRegardToCaseAndCreatesThemAsWritten
    DeleteFilesTest.ANameWithoutWildcardsDeletesTheOneFileTheLookupFinds
    # a fixture written through a text-mode stream, which on Windows writes
    # "x\r\n" as four bytes
    DeleteFilesTest.TheCheckSeesEachMatchAndCanKeepIt
  )
  list(JOIN KORMEL_POSIX_ONLY_TESTS ":" posix_only)
  add_test(NAME unit COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e-windows/wine-run --on-drive-c
    $<TARGET_FILE:kormel_tests> --gtest_filter=-${posix_only})
  set_tests_properties(unit PROPERTIES TIMEOUT 600
    ENVIRONMENT "KORMEL_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine")
endif()
