#!/usr/bin/env bash
# Installs what kormel needs to build, run and test on Debian.
set -euo pipefail
packages=(
  cmake g++ make libgtest-dev googletest zlib1g-dev
  faketime libfaketime
  zip unzip arj jlha-utils lhasa p7zip-full pigz
  tmux util-linux e2fsprogs man-db groff-base
  dpkg-dev file apt
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" </dev/null
fi
