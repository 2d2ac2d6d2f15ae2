#!/usr/bin/env bash
# Installs with apt-get what a part of the work on kormel needs on Debian 12,
# as root or as a user who may use sudo; only what is missing, asking nothing
# (no standard input needed).
#   setup.sh build     building kormel and its Debian package
#   setup.sh demo      building, and what the archivers run (scripts/demo.sh)
#   setup.sh test      the Linux tests, the package test and fuzzing
#   setup.sh windows   the Windows build and its tests under wine, with the
#                      real 7-Zip for Windows from the npm registry in
#                      tests/e2e-windows/node_modules
#   setup.sh all       all of these; also without an argument
set -euo pipefail
cd "$(dirname "$0")/.."
build_packages=(cmake g++ make zlib1g-dev dpkg-dev file)
# What the archivers in libexec/ run, and the reader that checks them.
archiver_packages=(zip unzip p7zip-full)
test_packages=(
  "${build_packages[@]}" "${archiver_packages[@]}" libgtest-dev googletest
  faketime libfaketime
  # arj for ARJ; lhasa and jlha read back what LHA writes, and jlha makes
  # the archives of other header levels it must take (tests only: jlha
  # brings Java)
  arj jlha-utils lhasa pigz
  tmux util-linux mount passwd procps perl e2fsprogs xfsprogs man-db groff-base strace
  apt lintian systemd
  clang-16 libclang-rt-16-dev
)
# The cross compiler, wine to run what it builds, wixl and msitools for its
# installer, python3 and xmllint to read its task file, groff for the text
# manual of the Windows package. Without wine's recommendations (fonts,
# sound, OpenGL), which a console program needs none of.
windows_packages=(mingw-w64 libz-mingw-w64-dev wine wine64 wixl msitools python3 libxml2-utils groff-base)

parts=("${@:-all}")
packages=()
windows=no
for part in "${parts[@]}"; do
  case $part in
    build) packages+=("${build_packages[@]}") ;;
    demo) packages+=("${build_packages[@]}" "${archiver_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    windows) windows=yes ;;
    all) packages+=("${test_packages[@]}"); windows=yes ;;
    *) echo "usage: setup.sh [build|demo|test|windows|all]..." >&2; exit 2 ;;
  esac
done
windows_wanted=()
if [ "$windows" = yes ]; then
  windows_wanted=("${windows_packages[@]}")
  if ! command -v npm >/dev/null; then windows_wanted+=(npm); fi
fi

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done | sort -u
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t windows_missing < <(missing_of "${windows_wanted[@]}")

if [ ${#missing[@]} -gt 0 ] || [ ${#windows_missing[@]} -gt 0 ]; then
  as_root=()
  if [ "$(id -u)" != 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup.sh: ${missing[*]} ${windows_missing[*]} must be installed; run this as root, or install sudo" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "setup.sh: installing ${missing[*]} ${windows_missing[*]}"
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update -qq </dev/null
  # env, because sudo clears the environment it is given.
  apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq)
  if [ ${#missing[@]} -gt 0 ]; then "${apt[@]}" "${missing[@]}" </dev/null; fi
  if [ ${#windows_missing[@]} -gt 0 ]; then
    "${apt[@]}" --no-install-recommends "${windows_missing[@]}" </dev/null
  fi
fi

# 7za.exe, as the lock file pins it.
if [ "$windows" = yes ] && [ ! -f tests/e2e-windows/node_modules/7zip-bin/win/x64/7za.exe ]; then
  echo "setup.sh: installing 7zip-bin into tests/e2e-windows/node_modules"
  npm ci --prefix tests/e2e-windows --no-audit --no-fund --loglevel=error </dev/null
fi
