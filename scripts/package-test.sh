#!/usr/bin/env bash
# Builds the Debian package and treats it as a sysop on a fresh machine would:
# looks inside it, runs lintian on it, and then, in a throwaway root, purges
# the archivers, installs the package with apt-get and archives with the
# installed kormel as an ordinary user; then once more in a fresh throwaway
# root with --no-install-recommends.
#
# The throwaway root is an overlay of this machine's / whose changes go to a
# tmpfs, in mount, PID, IPC and UTS namespaces of its own, entered with
# chroot (scripts/package-test-root.sh runs there). Whatever apt-get does
# there is gone when it ends: this machine's own packages are never touched,
# and it does not matter whether kormel is installed here. Needs root, for
# the namespaces; apt-get there fetches what the machine's cache lacks.
set -uo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
cd "$REPO" || exit 1
bash scripts/setup.sh test || exit 1
if [ "$(id -u)" != 0 ]; then
  echo "package-test: needs root, for the mount namespace of its throwaway root" >&2
  exit 1
fi
source tests/e2e/lib.sh /usr/bin/kormel

BUILD=$REPO/build-package
version=$(sed -n 's/^project(kormel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
revision=$(sed -n 's/^set(KORMEL_DEBIAN_REVISION \([0-9]*\))$/\1/p' cmake/package.cmake)
deb=$BUILD/kormel_${version}-${revision}_$(dpkg --print-architecture).deb
ROOT=$SCRATCH_ROOT/root # the package unpacked
STAGE=$SCRATCH_ROOT/stage # what the throwaway root gets in /tmp/kormel-test
packages_here() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' | sort; }
packages_here >"$SCRATCH_ROOT/packages.before"

# package_paths: the paths the package holds, without the leading dot.
package_paths() { dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }'; }
expect_in_package() {
  package_paths | grep -qxF -- "$1" || fail "the package does not hold $1"
}

TEST "cmake --build build-package --target package makes kormel_${version}-${revision}_<arch>.deb"
rm -f "$BUILD"/kormel_*.deb
if ! { cmake -S "$REPO" -B "$BUILD" -DKORMEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build "$BUILD" -j "${KORMEL_JOBS:-$(nproc)}" --target package; } >build.log 2>&1; then
  fail "the package build failed:"; tail -30 build.log >&2
fi
expect_exists "$deb"
if [ ! -e "$deb" ]; then summary; exit 1; fi

TEST "the package puts the program, its papers and examples where Debian wants them"
for path in /usr/bin/kormel /usr/share/man/man1/kormel.1.gz \
  /usr/share/doc/kormel/copyright /usr/share/doc/kormel/changelog.Debian.gz \
  /usr/share/lintian/overrides/kormel \
  /usr/share/doc/kormel/README.md.gz /usr/share/doc/kormel/examples/kormel.cfg \
  /usr/share/doc/kormel/examples/crontab /usr/share/doc/kormel/examples/month.bat \
  /usr/lib/systemd/system/kormel@.service /usr/lib/systemd/system/kormel@.timer; do
  expect_in_package "$path"
done
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/kormel" && $1 !~ /^-rwxr-xr-x/ { exit 1 }' ||
  fail "/usr/bin/kormel is not mode 755"
dpkg-deb -x "$deb" "$ROOT"
# gzip -9n: no name, no time stamp, best compression.
for gz in usr/share/man/man1/kormel.1.gz usr/share/doc/kormel/changelog.Debian.gz usr/share/doc/kormel/README.md.gz; do
  [ "$(od -An -tx1 -N9 "$ROOT/$gz" | tr -d ' ')" = 1f8b08000000000002 ] ||
    fail "$gz is not compressed with gzip -9n"
done
zcat "$ROOT"/usr/share/man/man1/kormel.1.gz | cmp -s - "$REPO/doc/kormel.1" ||
  fail "the packaged man page differs from doc/kormel.1"
zcat "$ROOT"/usr/share/doc/kormel/changelog.Debian.gz | cmp -s - "$REPO/packaging/changelog" ||
  fail "the packaged changelog differs from packaging/changelog"
zcat "$ROOT"/usr/share/doc/kormel/README.md.gz | cmp -s - "$REPO/README.md" ||
  fail "the packaged README differs from README.md"
for example in kormel.cfg crontab month.bat; do
  cmp -s "$ROOT/usr/share/doc/kormel/examples/$example" "$REPO/examples/$example" ||
    fail "the packaged $example differs from examples/$example"
done
for unit in kormel@.service kormel@.timer; do
  cmp -s "$ROOT/usr/lib/systemd/system/$unit" "$REPO/packaging/systemd/$unit" ||
    fail "the packaged $unit differs from packaging/systemd/$unit"
done
mkdir control && dpkg-deb -e "$deb" control
for script in postinst prerm postrm; do
  [ -x "control/$script" ] || fail "the package has no $script"
  cmp -s "control/$script" "$REPO/packaging/$script" || fail "the package's $script differs from packaging/$script"
done

TEST "the package holds the archivers in /usr/libexec/kormel"
for archiver in PKZIP LHA ARJ kormel-archiver; do
  expect_in_package "/usr/libexec/kormel/$archiver"
  [ -x "$ROOT/usr/libexec/kormel/$archiver" ] || fail "/usr/libexec/kormel/$archiver is not executable"
done

TEST "the copyright file is machine-readable and carries LICENSE"
copyright=$ROOT/usr/share/doc/kormel/copyright
expect_grep "$copyright" '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$'
expect_grep "$copyright" '^Files: \*$'
expect_grep "$copyright" '^License: Expat$'
holder=$(sed -n 's/^Copyright (c) //p' "$REPO/LICENSE")
[ "$holder" = "2026 the kormel developers" ] || fail "LICENSE names '$holder'"
expect_grep "$copyright" "^Copyright: $holder\$"
# The License paragraph, its indent and " ." lines undone, is LICENSE's text.
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >license.packaged
sed -n '/^Permission /,$p' "$REPO/LICENSE" | cmp -s - license.packaged ||
  fail "the licence text in the copyright file differs from LICENSE"

TEST "the control file and the changelog agree on the version; the relations are what the archivers call"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kormel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version-$revision" ] || fail "Version is '$(field Version)', not $version-$revision"
[ "$(dpkg-parsechangelog -l "$REPO/packaging/changelog" -S Version)" = "$(field Version)" ] ||
  fail "packaging/changelog's latest entry is $(dpkg-parsechangelog -l "$REPO/packaging/changelog" -S Version), the package $(field Version)"
[ "$(field Maintainer)" = "$(dpkg-parsechangelog -l "$REPO/packaging/changelog" -S Maintainer)" ] ||
  fail "the changelog's address differs from the Maintainer field"
grep -qF "./build/kormel_$(field Version)_" "$REPO/README.md" ||
  fail "the README's Install section does not name kormel_$(field Version)_<arch>.deb"
# names FIELD: the package names of a relation field, one a line.
names() { field "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep .; }
for dependency in p7zip-full libc6 libstdc++6 zlib1g; do
  names Depends | grep -qxF "$dependency" || fail "Depends lacks $dependency: $(field Depends)"
done
# Nothing installed calls lhasa, jlha (which would bring Java), zip or
# unzip: kormel writes ZIP and LZH itself. Essential packages are never named.
for unwanted in lhasa jlha-utils zip unzip bash coreutils awk mawk; do
  ! names Depends | grep -qxF "$unwanted" || fail "Depends names $unwanted: $(field Depends)"
  ! names Recommends | grep -qxF "$unwanted" || fail "Recommends names $unwanted: $(field Recommends)"
done
[ "$(names Recommends | sort | tr '\n' ' ')" = "arj " ] ||
  fail "Recommends is '$(field Recommends)', not arj"

TEST "lintian finds no error and no warning"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >lintian.out 2>&1
lintian_status=$?
grep -v '^running with root privileges' lintian.out | sed 's/^/  lintian: /'
[ "$lintian_status" = 0 ] || fail "lintian exited $lintian_status"
! grep -q '^[EW]: ' lintian.out || fail "lintian: $(grep '^[EW]: ' lintian.out | tr '\n' ' ')"

TEST "the man page renders without a warning"
man -l --warnings "$REPO/doc/kormel.1" >page.txt 2>warnings
[ ! -s warnings ] || fail "man warns: $(head -5 warnings)"
man -l --warnings "$ROOT"/usr/share/man/man1/kormel.1.gz >packaged.txt 2>warnings
[ ! -s warnings ] || fail "man warns about the packaged page: $(head -5 warnings)"
for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION FILES "ERROR LOG" DIAGNOSTICS \
  "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -qx "$section" packaged.txt || fail "the page has no section $section"
done

# What the throwaway root finds in /tmp/kormel-test: the package, the
# script that tests it there, and the e2e helpers it uses.
mkdir -p "$STAGE/tests/e2e"
cp "$deb" "$STAGE/kormel.deb"
cp "$REPO/scripts/package-test-root.sh" "$STAGE/"
cp "$REPO/tests/e2e/lib.sh" "$REPO/tests/e2e/at_date" "$STAGE/tests/e2e/"
chmod -R a+rX "$STAGE"

# in_throwaway_root ARGS...: runs package-test-root.sh ARGS as root in a
# fresh throwaway root. /proc/sys and /sys are read-only there, services
# are never started (policy-rc.d), and every process in it ends with it.
in_throwaway_root() {
  local base rc
  base=$(mktemp -d "${TMPDIR:-/tmp}/kormel-root.XXXXXX") || return 1
  unshare --mount --propagation private --pid --fork --ipc --uts -- bash -euc '
    base=$1 stage=$2; shift 2
    mount -t tmpfs -o mode=700 kormel-root "$base"
    mkdir "$base/upper" "$base/work" "$base/root"
    root=$base/root
    mount -t overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" kormel-root "$root"
    mount -t proc proc "$root/proc"
    mount --bind "$root/proc/sys" "$root/proc/sys"
    mount -o remount,bind,ro "$root/proc/sys"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    mkdir -p "$root/run/lock"
    printf "#!/bin/sh\nexit 101\n" >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    cp -a "$stage" "$root/tmp/kormel-test"
    hostname kormel-test
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 TERM=dumb bash /tmp/kormel-test/package-test-root.sh "$@"
  ' in_throwaway_root "$base" "$STAGE" "$@"
  rc=$?
  rmdir "$base"
  return "$rc"
}

TEST "in a throwaway root without the archivers, apt-get installs the package and kormel archives ZIP, LZH and ARJ"
in_throwaway_root /tmp/kormel-test/kormel.deb with-recommends || fail "see the cases above"

TEST "in a throwaway root without the archivers, apt-get --no-install-recommends installs it and kormel archives ZIP"
in_throwaway_root /tmp/kormel-test/kormel.deb without-recommends || fail "see the cases above"

TEST "this machine's packages are as they were"
packages_here >packages.after
cmp -s "$SCRATCH_ROOT/packages.before" packages.after ||
  fail "the installed packages changed: $(diff "$SCRATCH_ROOT/packages.before" packages.after | head -10)"

summary
