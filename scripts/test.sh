#!/usr/bin/env bash
# Installs, builds and runs every test: the normal build, then the build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# bounded time (KORMEL_FUZZ_SECONDS, 60 by default), then the Debian package,
# then kormel.exe: cross-built, its unit and end-to-end suites under wine,
# its installer (made at every build) and its ZIP package.
# Each build has a directory of its own and is configured here with the
# tests on, whatever an earlier configure left; a ctest that finds no test
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${KORMEL_JOBS:-$(nproc)}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORMEL_TESTS=ON -DKORMEL_SANITIZE=OFF
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKORMEL_TESTS=ON -DKORMEL_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

bash scripts/fuzz.sh "${KORMEL_FUZZ_SECONDS:-60}"

# The package is installed into a throwaway root, never into this machine;
# the mount namespace that root lives in needs root.
if [ "$(id -u)" = 0 ]; then
  bash scripts/package-test.sh
else
  echo "package test skipped: its throwaway root needs root"
fi

# The Windows program, built at every run so that no change above the
# platform layer breaks it unseen. Its suites share one wine prefix in
# build-windows/wine and run one at a time; the sample's split is weighed
# against the normal build's kormel.
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORMEL_TESTS=ON -DKORMEL_LINUX_PROGRAM="$PWD/build/kormel"
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure --no-tests=error -j "$jobs"
cmake --build build-windows --target package
