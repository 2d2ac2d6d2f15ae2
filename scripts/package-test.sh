#!/usr/bin/env bash
# Builds the Debian package and treats it as a sysop would: looks inside,
# installs it with apt-get, reads the man page, runs the installed kormel on
# the sample configuration with the real archiver, and removes it again.
# Needs root, and a machine where kormel is not installed otherwise.
set -uo pipefail
REPO=$(cd "$(dirname "$0")/.." && pwd)
cd "$REPO" || exit 1
bash scripts/setup.sh || exit 1
if [ "$(id -u)" != 0 ]; then
  echo "package-test: needs root to install the package" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' kormel 2>/dev/null | grep -q 'ok installed'; then
  echo "package-test: kormel is installed already; this test would replace and remove it" >&2
  exit 1
fi
source tests/e2e/lib.sh /usr/bin/kormel

version=$(sed -n 's/^project(kormel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=$REPO/build/kormel_${version}_$(dpkg --print-architecture).deb
installed=0
ROOT=$SCRATCH_ROOT/root # the package unpacked
trap 'if [ "$installed" = 1 ]; then apt-get remove -y -qq kormel >/dev/null 2>&1; fi
      chmod -R u+w "$SCRATCH_ROOT" 2>/dev/null; rm -rf "$SCRATCH_ROOT"' EXIT

# package_paths: the paths the package holds, without the leading dot.
package_paths() { dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }'; }
expect_in_package() {
  package_paths | grep -qxF -- "$1" || fail "the package does not hold $1"
}

TEST "cmake --build build --target package makes kormel_${version}_<arch>.deb"
rm -f "$REPO"/build/kormel_*.deb
if ! { cmake -S "$REPO" -B "$REPO/build" && cmake --build "$REPO/build" -j "$(nproc)" --target package; } >build.log 2>&1; then
  fail "the package build failed:"; tail -30 build.log >&2
fi
expect_exists "$deb"
if [ ! -e "$deb" ]; then summary; exit 1; fi

TEST "the package puts the program, man page and examples where Debian wants them"
for path in /usr/bin/kormel /usr/share/man/man1/kormel.1.gz \
  /usr/share/doc/kormel/examples/kormel.cfg /usr/share/doc/kormel/examples/kormel.service \
  /usr/share/doc/kormel/examples/kormel.timer /usr/share/doc/kormel/examples/crontab; do
  expect_in_package "$path"
done
dpkg-deb -c "$deb" | awk '$6 == "./usr/bin/kormel" && $1 !~ /^-rwxr-xr-x/ { exit 1 }' ||
  fail "/usr/bin/kormel is not mode 755"
dpkg-deb -x "$deb" "$ROOT"
# gzip -9n: no name, no time stamp, best compression; the page inside is ours.
[ "$(od -An -tx1 -N9 "$ROOT"/usr/share/man/man1/kormel.1.gz | tr -d ' ')" = 1f8b08000000000002 ] ||
  fail "the man page is not compressed with gzip -9n"
zcat "$ROOT"/usr/share/man/man1/kormel.1.gz | cmp -s - "$REPO/doc/kormel.1" ||
  fail "the packaged man page differs from doc/kormel.1"
cmp -s "$ROOT"/usr/share/doc/kormel/examples/kormel.cfg "$REPO/examples/kormel.cfg" ||
  fail "the packaged sample configuration differs from examples/kormel.cfg"

TEST "the package holds the archivers in /usr/libexec/kormel"
if [ ! -e "$REPO/cmake/archivers.cmake" ]; then
  SKIP "this tree has no archiver programs to install (cmake/archivers.cmake is missing)"
else
  for archiver in PKZIP LHA ARJ; do
    expect_in_package "/usr/libexec/kormel/$archiver"
    [ -x "$ROOT/usr/libexec/kormel/$archiver" ] || fail "/usr/libexec/kormel/$archiver is not executable"
  done
fi

TEST "the control file names the version, the dependencies and the recommendations"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kormel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
# names FIELD: the package names of a relation field, one a line.
names() { field "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep .; }
for dependency in zip unzip libc6 libstdc++6; do
  names Depends | grep -qxF "$dependency" || fail "Depends lacks $dependency: $(field Depends)"
done
for recommendation in arj jlha-utils lhasa; do
  names Recommends | grep -qxF "$recommendation" || fail "Recommends lacks $recommendation: $(field Recommends)"
  ! names Depends | grep -qxF "$recommendation" || fail "$recommendation is a hard dependency"
done

TEST "the man page renders without a warning"
man -l --warnings "$REPO/doc/kormel.1" >page.txt 2>warnings
[ ! -s warnings ] || fail "man warns: $(head -5 warnings)"
man -l --warnings "$ROOT"/usr/share/man/man1/kormel.1.gz >packaged.txt 2>warnings
[ ! -s warnings ] || fail "man warns about the packaged page: $(head -5 warnings)"
for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION FILES "ERROR LOG" DIAGNOSTICS \
  "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -qx "$section" packaged.txt || fail "the page has no section $section"
done

TEST "apt-get installs the package from the file"
if apt-get install -y "$deb" </dev/null >apt.log 2>&1; then
  installed=1
else
  fail "apt-get install failed:"; tail -20 apt.log >&2
fi
[ -x /usr/bin/kormel ] || fail "/usr/bin/kormel is not installed"
[ "$(man -w kormel 2>/dev/null)" = /usr/share/man/man1/kormel.1.gz ] ||
  fail "man kormel does not find the installed page"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/share/doc/kormel/examples/kormel.service \
    /usr/share/doc/kormel/examples/kormel.timer >verify.out 2>&1 || fail "systemd-analyze verify failed"
  [ ! -s verify.out ] || fail "systemd-analyze verify on the installed units: $(cat verify.out)"
fi
if [ "$installed" != 1 ]; then summary; exit 1; fi

# The sample configuration with its paths moved into this case's directory.
sample_node() {
  sed "s|/srv/fido/|$PWD/|g" /usr/share/doc/kormel/examples/kormel.cfg >kormel.cfg
  mkdir logs
  crlf '+ 10:00 calling 2:5020/1' '~ 10:01 session with 2:5020/1' '! 10:02 carrier lost' >ACTIVITY.LOG
  cp ACTIVITY.LOG activity.want
}

TEST "the installed kormel runs the sample configuration"
sample_node
run_kormel 1996-03-16
expect_status_zero
expect_grep screen "Compressing FDLOG.076 to           --> "
expect_grep screen "Done!"
expect_missing kormel.err
crlf '-- 03-16-1996' '! 10:02 carrier lost' | expect_content logs/FDFATAL.ERR
crlf ' ' '+ 10:00 calling 2:5020/1' | expect_content logs/FDTRANS.076

TEST "the installed kormel zips the day copy with the real zip and cleans up after it"
if [ ! -e /usr/libexec/kormel/PKZIP ]; then
  SKIP "archive check skipped: /usr/libexec/kormel/PKZIP is not installed, this build ships no archivers yet"
else
  sample_node
  # Nothing else on PATH may be the PKZIP that runs.
  if command -v PKZIP >/dev/null; then fail "a PKZIP on PATH would hide the installed one: $(command -v PKZIP)"; fi
  run_kormel 1996-03-16
  expect_status_zero
  expect_grep screen "Done!"
  expect_missing kormel.err
  expect_exists logs/FDLOG03.ZIP
  [ "$(unzip -Z1 logs/FDLOG03.ZIP 2>/dev/null)" = FDLOG.076 ] ||
    fail "FDLOG03.ZIP does not hold exactly FDLOG.076: $(unzip -Z1 logs/FDLOG03.ZIP 2>&1)"
  unzip -p logs/FDLOG03.ZIP FDLOG.076 | expect_content activity.want
  expect_missing logs/FDLOG.076
  expect_missing ACTIVITY.LOG
fi

TEST "apt-get remove takes the package away cleanly"
apt-get remove -y kormel </dev/null >remove.log 2>&1 || { fail "apt-get remove failed:"; tail -20 remove.log >&2; }
installed=0
for path in /usr/bin/kormel /usr/libexec/kormel /usr/share/man/man1/kormel.1.gz /usr/share/doc/kormel; do
  expect_missing "$path"
done
! dpkg-query -W -f='${Status}' kormel 2>/dev/null | grep -q 'ok installed' || fail "dpkg still lists kormel as installed"
! grep -qi 'warning' remove.log || fail "apt-get remove warned: $(grep -i warning remove.log)"

summary
