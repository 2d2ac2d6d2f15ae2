#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# bounded time (KORMEL_FUZZ_SECONDS, 60 by default), then the Debian package,
# then kormel.exe: cross-built, its unit and end-to-end suites under wine,
# its installer (made at every build) and its ZIP package. Ends with one line
# that names each part that ran and what passed in it, or the part that failed.
# Each build has a directory of its own and is configured here with the
# tests on, whatever an earlier configure left; a ctest that finds no test
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test windows
jobs=${KORMEL_JOBS:-$(nproc)}

parts=()
running=setup
report() {
  local status=$?
  [ "$status" = 0 ] || parts+=("$running FAILED")
  local IFS=';'
  echo "test.sh:${parts[*]/#/ }"
}
trap report EXIT

# run_ctest NAME DIR [ENV...]: the build's tests, and their counts for the
# last line, from ctest's JUnit report.
run_ctest() {
  local name=$1 dir=$2; shift 2
  running=$name
  rm -f "$PWD/$dir/ctest.xml"
  env "$@" ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" \
    --output-junit "$PWD/$dir/ctest.xml"
  # The counts stand on lines of their own in the report's first element.
  count() { sed -n "s/^[[:space:]]*$1=\"\([0-9]*\)\".*/\1/p" "$dir/ctest.xml" | head -1; }
  local total skipped
  total=$(count tests) skipped=$(count skipped)
  parts+=("$name $((total - skipped)) passed, $skipped skipped")
}

running=build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORMEL_TESTS=ON -DKORMEL_SANITIZE=OFF
cmake --build build -j "$jobs"
run_ctest build build

running=sanitize
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORMEL_TESTS=ON -DKORMEL_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
run_ctest sanitize build-sanitize \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

running=fuzz
bash scripts/fuzz.sh "${KORMEL_FUZZ_SECONDS:-60}" | tee build/fuzz.log
parts+=("fuzz $(grep -c ': no finding in ' build/fuzz.log) targets without a finding")

# The package is installed into a throwaway root, never into this machine;
# the mount namespace that root lives in needs root.
running=package
if [ "$(id -u)" = 0 ]; then
  bash scripts/package-test.sh | tee build/package-test.log
  parts+=("package $(grep -E '^[0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$' build/package-test.log |
    tail -1 | sed 's/ [0-9]* failed,//')")
else
  echo "package test skipped: its throwaway root needs root"
  parts+=("package skipped (needs root)")
fi

# The Windows program, built at every run so that no change above the
# platform layer breaks it unseen. Its suites share one wine prefix in
# build-windows/wine and run one at a time; the sample's split is weighed
# against the normal build's kormel.
running=windows
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORMEL_TESTS=ON -DKORMEL_LINUX_PROGRAM="$PWD/build/kormel"
cmake --build build-windows -j "$jobs"
run_ctest windows build-windows
running="windows package"
cmake --build build-windows --target package
