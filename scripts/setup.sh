#!/usr/bin/env bash
# Installs with apt-get what kormel needs to build, run and test on Debian 12:
# as root, or as a user who may use sudo. Installs only what is missing, and
# asks nothing (no standard input needed). Then the real 7-Zip for Windows,
# from the npm registry into tests/e2e-windows/node_modules, for the Windows
# build's end-to-end suite under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  cmake g++ make libgtest-dev googletest zlib1g-dev
  faketime libfaketime
  zip unzip arj jlha-utils lhasa p7zip-full pigz
  tmux util-linux mount passwd procps perl e2fsprogs xfsprogs man-db groff-base
  dpkg-dev file apt lintian
  clang-16 libclang-rt-16-dev
)
# The Windows build: the cross compiler, wine to run what it builds, wixl
# and msitools for its installer, python3 and xmllint to read its task file.
# Without wine's recommendations (fonts, sound, OpenGL), which a console
# program needs none of.
windows_packages=(mingw-w64 wine wine64 wixl msitools python3 libxml2-utils)
if ! command -v npm >/dev/null; then windows_packages+=(npm); fi

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t windows_missing < <(missing_of "${windows_packages[@]}")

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
if [ ! -f tests/e2e-windows/node_modules/7zip-bin/win/x64/7za.exe ]; then
  echo "setup.sh: installing 7zip-bin into tests/e2e-windows/node_modules"
  npm ci --prefix tests/e2e-windows --no-audit --no-fund --loglevel=error </dev/null
fi
