# libFuzzer targets: cmake -S . -B build-fuzz -DKORMEL_FUZZ=ON -DKORMEL_TESTS=OFF
#   -DCMAKE_CXX_COMPILER=clang++-16
# The layers' libraries are instrumented for coverage and both sanitizers, so every
# program of this build links the sanitizer runtimes; each fuzz_<what> adds
# libFuzzer's own main. scripts/fuzz.sh builds and runs them.
option(KORMEL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(KORMEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORMEL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++-16")
  endif()
  set(KORMEL_FUZZ_SANITIZERS address,undefined)
  # A finding must stop the run, so that libFuzzer keeps the input.
  set(KORMEL_FUZZ_FLAGS -fno-omit-frame-pointer -fno-sanitize-recover=all -g)

  # Whatever links a layer, kormel itself too, links the sanitizer runtimes.
  foreach(layer ${KORMEL_LAYERS})
    target_compile_options(${layer} PRIVATE
      -fsanitize=fuzzer-no-link,${KORMEL_FUZZ_SANITIZERS} ${KORMEL_FUZZ_FLAGS})
    target_link_options(${layer} INTERFACE -fsanitize=${KORMEL_FUZZ_SANITIZERS})
  endforeach()

  foreach(what item_reader line_reader file_names console lzh_reader)
    add_executable(fuzz_${what} fuzz/fuzz_${what}.cpp)
    # The targets' own checking walks every byte; tracing its comparisons would
    # only slow the runs, which the comparisons in the library already guide.
    target_compile_options(fuzz_${what} PRIVATE
      -fsanitize=fuzzer,${KORMEL_FUZZ_SANITIZERS} -fno-sanitize-coverage=trace-cmp ${KORMEL_FUZZ_FLAGS})
    target_link_options(fuzz_${what} PRIVATE -fsanitize=fuzzer,${KORMEL_FUZZ_SANITIZERS})
    target_link_libraries(fuzz_${what} PRIVATE kormel_core)
    target_include_directories(fuzz_${what} PRIVATE tests/unit)
  endforeach()
  # The reading of the rules the line reader is checked against, built as the
  # targets' own code is.
  target_compile_options(kormel_split_rules PRIVATE
    -fsanitize=fuzzer-no-link,${KORMEL_FUZZ_SANITIZERS} -fno-sanitize-coverage=trace-cmp ${KORMEL_FUZZ_FLAGS})
  target_link_libraries(fuzz_line_reader PRIVATE kormel_split_rules)
endif()
