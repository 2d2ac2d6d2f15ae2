# The archivers kormel runs: small programs over Debian's zip, jlha and arj.
# They are installed in kormel's own libexec directory and copied beside the
# built kormel, which finds them relative to its executable either way.
set(KORMEL_ARCHIVER_PROGRAMS PKZIP LHA ARJ zip-check)
set(KORMEL_ARCHIVER_FILES ${KORMEL_ARCHIVER_PROGRAMS} archive-common.bash)

set(KORMEL_BUILD_LIBEXEC ${CMAKE_CURRENT_BINARY_DIR}/libexec/kormel)
include(cmake/archivers_beside.cmake)
kormel_archivers_beside(${KORMEL_BUILD_LIBEXEC} ${KORMEL_ARCHIVER_FILES})

list(TRANSFORM KORMEL_ARCHIVER_PROGRAMS PREPEND libexec/ OUTPUT_VARIABLE installed_programs)
install(PROGRAMS ${installed_programs} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)
install(FILES libexec/archive-common.bash DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)

# kormel-zip, the compressor behind PKZIP: zlib's deflate on every core, and a
# month archive grown in place under a journal. A program of its own beside the
# scripts; kormel's own code does not use it.
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
add_library(kormel_zip_core STATIC
  tools/zip/archive_update.cpp
  tools/zip/journal.cpp
  tools/zip/kill_point.cpp
  tools/zip/parallel_deflate.cpp
  tools/zip/posix_file.cpp
  tools/zip/zip_records.cpp)
target_include_directories(kormel_zip_core PUBLIC tools/zip)
target_link_libraries(kormel_zip_core PUBLIC ZLIB::ZLIB Threads::Threads)
add_executable(kormel-zip tools/zip/main.cpp)
target_link_libraries(kormel-zip PRIVATE kormel_zip_core)
set_target_properties(kormel-zip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORMEL_BUILD_LIBEXEC})
add_dependencies(kormel kormel-zip)
install(TARGETS kormel-zip RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kormel)

if(KORMEL_TESTS)
  add_executable(kormel_zip_tests
    tools/zip/tests/journal_test.cpp
    tools/zip/tests/parallel_deflate_test.cpp
    tools/zip/tests/zip_records_test.cpp)
  target_link_libraries(kormel_zip_tests PRIVATE kormel_zip_core GTest::gtest GTest::gtest_main)
  gtest_discover_tests(kormel_zip_tests DISCOVERY_TIMEOUT 60)
endif()
