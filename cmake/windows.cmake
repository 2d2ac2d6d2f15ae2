# The Windows build (cmake/mingw-w64.cmake): the archivers beside kormel.exe,
# the unit tests and the end-to-end suites under wine, and the ZIP package.

# kormel.exe finds PKZIP.CMD, LHA.CMD and ARJ.CMD in the libexec folder
# beside it, in the build tree as where it is unzipped; DAYFILE.EXE is their
# helper for today's entry.
set(KORMEL_WINDOWS_ARCHIVERS PKZIP.CMD LHA.CMD ARJ.CMD archive-common.cmd)
set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec)
include(cmake/archivers_beside.cmake)
kormel_archivers_beside(${KORMEL_BUILD_LIBEXEC} ${KORMEL_WINDOWS_ARCHIVERS})

add_library(kormel_day_rule STATIC tools/dayfile/day_rule.cpp)
target_include_directories(kormel_day_rule PUBLIC tools/dayfile)
# The calendar and the upper-casing are kormel's own, from its headers.
target_link_libraries(kormel_day_rule PRIVATE kormel_base)
add_executable(dayfile tools/dayfile/dayfile_win32.cpp)
target_link_libraries(dayfile PRIVATE kormel_day_rule)
target_link_options(dayfile PRIVATE -municode)
set_target_properties(dayfile PROPERTIES OUTPUT_NAME DAYFILE SUFFIX .EXE
  RUNTIME_OUTPUT_DIRECTORY ${KORMEL_BUILD_LIBEXEC})
add_dependencies(kormel dayfile)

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

  list(APPEND KORMEL_UNIT_TESTS tools/dayfile/day_rule_test.cpp)
  add_executable(kormel_tests ${KORMEL_UNIT_TESTS})
  target_link_libraries(kormel_tests PRIVATE kormel_core kormel_day_rule GTest::gtest GTest::gtest_main)
  target_include_directories(kormel_tests PRIVATE tests/unit)

  # One run of the whole binary: every start of a program under wine costs.
  # The tests below need what only a POSIX host has; each group says what.
  set(KORMEL_POSIX_ONLY_TESTS
    # names that differ only in case, side by side in one directory
    ChannelTest.FindsNamesWithoutRegardToCaseAndCreatesThemAsWritten
    DeleteFilesTest.ANameWithoutWildcardsDeletesTheOneFileTheLookupFinds
    # a fixture written through a text-mode stream, which on Windows writes
    # "x\r\n" as four bytes
    DeleteFilesTest.TheCheckSeesEachMatchAndCanKeepIt
    # a symbolic link, which mingw's std::filesystem cannot make
    DeleteFilesTest.ALinkNamedInFullTakesTheFileItLeadsToAndStays
    DayFileTest.ALinkStaysALinkAndTheAttributesStay
    # the C library's words for a missing file ("No such file or directory")
    # and a path joined with '/'; Windows has words of its own, which the
    # end-to-end suites see
    FailureDescriptionTest.AnOpenNamesTheHostPathWhatItWasForAndWhy
  )
  list(JOIN KORMEL_POSIX_ONLY_TESTS ":" posix_only)
  add_test(NAME unit COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e-windows/wine-run --on-drive-c
    $<TARGET_FILE:kormel_tests> --gtest_filter=-${posix_only})
  # Every run under wine shares the build's prefix and its wineserver: one
  # at a time, so that a suite may stop the wineserver it started.
  set_tests_properties(unit PROPERTIES TIMEOUT 600 RESOURCE_LOCK wine_prefix
    ENVIRONMENT "KORMEL_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine")

  # The end-to-end suites run kormel.exe under wine; the sample's split is
  # weighed against the Linux build's kormel, where there is one.
  set(KORMEL_LINUX_PROGRAM ${CMAKE_CURRENT_SOURCE_DIR}/build/kormel CACHE FILEPATH
    "The Linux build's kormel, whose split of the sample the Windows build must match")
  file(GLOB KORMEL_WINDOWS_E2E_SUITES CONFIGURE_DEPENDS tests/e2e-windows/test_*.sh)
  foreach(suite ${KORMEL_WINDOWS_E2E_SUITES})
    get_filename_component(name ${suite} NAME_WE)
    add_test(NAME e2e-windows.${name} COMMAND bash ${suite} $<TARGET_FILE:kormel>)
    set_tests_properties(e2e-windows.${name} PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77 RESOURCE_LOCK wine_prefix
      ENVIRONMENT "KORMEL_WINE_PREFIX=${CMAKE_BINARY_DIR}/wine;KORMEL_LINUX_PROGRAM=${KORMEL_LINUX_PROGRAM}")
  endforeach()
endif()

# The ZIP package, kormel-2.30-win64.zip: `cmake --build build-windows
# --target package`. Unzipped, the folder holds kormel.exe with libexec\
# beside it, where kormel.exe looks for its archivers, and the texts a
# Windows sysop reads in Notepad: CR LF line ends, the manual as plain text.
install(PROGRAMS
  ${CMAKE_CURRENT_SOURCE_DIR}/libexec/PKZIP.CMD
  ${CMAKE_CURRENT_SOURCE_DIR}/libexec/LHA.CMD
  ${CMAKE_CURRENT_SOURCE_DIR}/libexec/ARJ.CMD
  ${CMAKE_CURRENT_SOURCE_DIR}/libexec/archive-common.cmd
  DESTINATION libexec)
install(TARGETS dayfile RUNTIME DESTINATION libexec)

find_program(KORMEL_GROFF groff REQUIRED)
set(KORMEL_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/texts)
add_custom_command(
  OUTPUT ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORMEL_TEXTS}
  # Plain ASCII without overstriking, which Notepad would show as ^H.
  COMMAND sh -c "'${KORMEL_GROFF}' -t -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2/KORMEL.TXT\""
    sh ${CMAKE_CURRENT_SOURCE_DIR}/doc/kormel.1 ${KORMEL_TEXTS}
  COMMAND sh -c "sed 's/\\r$//; s/$/\\r/' \"$1\" > \"$2\"" sh
    ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${KORMEL_TEXTS}/README.TXT
  COMMAND sh -c "sed 's/\\r$//; s/$/\\r/' \"$1\" > \"$2\"" sh
    ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${KORMEL_TEXTS}/LICENSE.TXT
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/kormel.1 ${CMAKE_CURRENT_SOURCE_DIR}/README.md
    ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
  COMMENT "Texts with CR LF line ends for the Windows package"
  VERBATIM)
add_custom_target(kormel_windows_texts ALL
  DEPENDS ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT)
install(FILES ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT
  DESTINATION .)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/kormel-windows.cfg
  DESTINATION examples RENAME kormel.cfg)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kormel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME kormel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
