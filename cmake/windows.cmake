# The Windows build (cmake/mingw-w64.cmake): the archivers beside kormel.exe,
# the unit tests and the end-to-end suites under wine, and the ZIP package.

# kormel.exe finds its archivers PKZIP.EXE, LHA.EXE and ARJ.EXE in the
# libexec folder beside it, in the build tree as where it is unzipped or
# installed: three copies of kormel-archiver, which knows its format by the
# name it was started under (Windows has no links a sysop's copy keeps).
set(KORMEL_WINDOWS_ARCHIVERS PKZIP.EXE LHA.EXE ARJ.EXE)
set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec)
set(copied)
foreach(name ${KORMEL_WINDOWS_ARCHIVERS})
  add_custom_command(
    OUTPUT ${KORMEL_BUILD_LIBEXEC}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KORMEL_BUILD_LIBEXEC}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kormel-archiver> ${KORMEL_BUILD_LIBEXEC}/${name}
    DEPENDS kormel-archiver
    COMMENT "kormel-archiver as ${name} beside kormel.exe"
    VERBATIM)
  list(APPEND copied ${KORMEL_BUILD_LIBEXEC}/${name})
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

  list(APPEND KORMEL_UNIT_TESTS src/platform/window_station_win32_test.cpp)
  add_executable(kormel_tests ${KORMEL_UNIT_TESTS})
  target_link_libraries(kormel_tests PRIVATE kormel_core GTest::gtest GTest::gtest_main)
  target_include_directories(kormel_tests PRIVATE tests/unit)

  # One run of the whole binary: every start of a program under wine costs.
  # The tests below need what only a POSIX host has; each group says what.
  set(KORMEL_POSIX_ONLY_TESTS
    # names that differ only in case, side by side in one directory
    ChannelTest.FindsNamesWithoutRegardToCaseAndCreatesThemAsWritten
    DeleteFilesTest.ANameWithoutWildcardsDeletesTheOneFileTheLookupFinds
    # a fixture written through a text-mode stream, which on Windows writes
    # "x\r\n" as four bytes
    DeleteFilesTest.TheRemovalHandedInTakesEachMatchAndCanKeepIt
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

  # A Windows program that holds a file open, for the suite of the held
  # mailer log; found beside kormel.exe.
  add_executable(hold_file tests/e2e-windows/helpers/hold_file.cpp)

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
# --target package`, and the installer beside it (below). Unzipped, the folder holds kormel.exe with libexec\
# beside it, where kormel.exe looks for its archivers, and the texts a
# Windows sysop reads in Notepad: CR LF line ends, the manual as plain text.
# What libexec\ holds in both packages, the ZIP and the MSI: these files of
# the build tree's libexec folder, where kormel.exe finds them too.
set(KORMEL_WINDOWS_LIBEXEC_FILES ${KORMEL_WINDOWS_ARCHIVERS})
# The archivers are one program under three names: it is stripped once and
# the others are copies of the stripped one, since strip stamps a PE file
# with the time it runs and three strips could give three programs.
list(GET KORMEL_WINDOWS_LIBEXEC_FILES 0 first_archiver)
foreach(file ${KORMEL_WINDOWS_LIBEXEC_FILES})
  install(PROGRAMS ${KORMEL_BUILD_LIBEXEC}/${file} DESTINATION libexec)
  if(file STREQUAL first_archiver)
    # Stripped as kormel.exe is when the package asks for it.
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/libexec/${file}\")
endif()")
  else()
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  file(COPY_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/libexec/${first_archiver}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/libexec/${file}\")
endif()")
  endif()
endforeach()

find_program(KORMEL_GROFF groff REQUIRED)
set(KORMEL_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/texts)
# The README's Windows passages, which README.md pulls in.
file(GLOB KORMEL_WINDOWS_README_PARTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/windows/*.md)
add_custom_command(
  OUTPUT ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT
    ${KORMEL_TEXTS}/kormel-task.xml
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORMEL_TEXTS}
  # The manual's Windows rendering (the number register windows), in plain
  # ASCII without overstriking, which Notepad would show as ^H.
  COMMAND sh -c "'${KORMEL_GROFF}' -t -man -Tascii -P-cbou -rwindows=1 \"$1\" | sed 's/$/\\r/' > \"$2/KORMEL.TXT\""
    sh ${CMAKE_CURRENT_SOURCE_DIR}/doc/kormel.1 ${KORMEL_TEXTS}
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/render-readme.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${KORMEL_TEXTS}/README.TXT
  COMMAND sh -c "sed 's/\\r$//; s/$/\\r/' \"$1\" > \"$2\"" sh
    ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${KORMEL_TEXTS}/LICENSE.TXT
  COMMAND sh -c "sed 's/\\r$//; s/$/\\r/' \"$1\" > \"$2\"" sh
    ${CMAKE_CURRENT_SOURCE_DIR}/examples/kormel-task.xml ${KORMEL_TEXTS}/kormel-task.xml
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/kormel.1 ${CMAKE_CURRENT_SOURCE_DIR}/README.md
    ${KORMEL_WINDOWS_README_PARTS} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/render-readme.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/examples/kormel-task.xml
  COMMENT "Texts with CR LF line ends for the Windows packages"
  VERBATIM)
add_custom_target(kormel_windows_texts ALL
  DEPENDS ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT
    ${KORMEL_TEXTS}/kormel-task.xml)
# KORMEL.CMD beside kormel.exe, where the scheduled task runs it.
install(FILES ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/LICENSE.TXT
  ${CMAKE_CURRENT_SOURCE_DIR}/examples/KORMEL.CMD
  DESTINATION .)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/kormel-windows.cfg
  DESTINATION examples RENAME kormel.cfg)
install(FILES ${KORMEL_TEXTS}/kormel-task.xml DESTINATION examples)

# The installer, kormel-2.30-win64.msi beside the build, made at every build
# from what the ZIP package holds (the install rules above, staged) and
# checked under wine (tests/e2e-windows/test_msi.sh).
find_program(KORMEL_WIXL wixl REQUIRED)
set(KORMEL_MSI ${CMAKE_BINARY_DIR}/kormel-${PROJECT_VERSION}-win64.msi)
set(KORMEL_MSI_STAGE ${CMAKE_BINARY_DIR}/msi-stage)
list(TRANSFORM KORMEL_WINDOWS_LIBEXEC_FILES PREPEND ${KORMEL_BUILD_LIBEXEC}/ OUTPUT_VARIABLE KORMEL_MSI_LIBEXEC)
add_custom_command(
  OUTPUT ${KORMEL_MSI}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORMEL_MSI_STAGE}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${KORMEL_MSI_STAGE} --strip
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make-msi.sh
    ${KORMEL_MSI_STAGE} ${PROJECT_VERSION} ${KORMEL_MSI}
  DEPENDS kormel kormel_archivers kormel_windows_texts
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows/make-msi.sh
    ${CMAKE_CURRENT_SOURCE_DIR}/examples/KORMEL.CMD ${CMAKE_CURRENT_SOURCE_DIR}/examples/kormel-windows.cfg
    ${KORMEL_TEXTS}/KORMEL.TXT ${KORMEL_TEXTS}/README.TXT ${KORMEL_TEXTS}/kormel-task.xml
    $<TARGET_FILE:kormel> ${KORMEL_MSI_LIBEXEC}
  COMMENT "The installer ${KORMEL_MSI}"
  VERBATIM)
add_custom_target(kormel_msi ALL DEPENDS ${KORMEL_MSI})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kormel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME kormel-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
