#!/usr/bin/env bash
# Installs with apt-get what kormel needs to build, run and test on Debian 12:
# as root, or as a user who may use sudo. Installs only what is missing, and
# asks nothing (no standard input needed).
set -euo pipefail
packages=(
  cmake g++ make libgtest-dev googletest zlib1g-dev
  faketime libfaketime
  zip unzip arj jlha-utils lhasa p7zip-full pigz
  tmux util-linux mount passwd procps perl e2fsprogs xfsprogs man-db groff-base
  dpkg-dev file apt lintian
  clang-16 libclang-rt-16-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
as_root=()
if [ "$(id -u)" != 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: ${missing[*]} must be installed; run this as root, or install sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "setup.sh: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq </dev/null
# env, because sudo clears the environment it is given.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${missing[@]}" </dev/null
