#!/usr/bin/env bash
# The part of scripts/package-test.sh that runs as root inside a throwaway
# root, never on a real machine:
#   package-test-root.sh DEB with-recommends|without-recommends
# It purges the archivers and any kormel, installs DEB with apt-get (with or
# without its recommendations) and then runs the installed /usr/bin/kormel as
# an ordinary user on the packaged sample configuration, with monthly ZIP,
# LZH and ARJ archiving, reading each archive back.
set -uo pipefail
deb=${1:?usage: package-test-root.sh DEB with-recommends|without-recommends}
mode=${2:?}
if [ "$(uname -n)" != kormel-test ] || [ ! -e /usr/sbin/policy-rc.d ]; then
  echo "package-test-root: runs only inside package-test.sh's throwaway root" >&2
  exit 1
fi
source "$(dirname "$0")/tests/e2e/lib.sh" /usr/bin/kormel
export DEBIAN_FRONTEND=noninteractive
# The archivers and their readers, and what nothing should bring any more.
archiver_packages=(zip unzip arj jlha-utils lhasa p7zip-full p7zip 7zip)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

TEST "($mode) the root starts without the archivers and without kormel"
present=()
for package in "${archiver_packages[@]}" kormel; do
  if installed "$package"; then present+=("$package"); fi
done
if [ ${#present[@]} -gt 0 ] && ! apt-get purge -y -q "${present[@]}" </dev/null >purge.log 2>&1; then
  fail "apt-get purge ${present[*]} failed:"; tail -20 purge.log >&2
fi
for tool in zip 7z arj jlha unzip lha kormel; do
  if command -v "$tool" >/dev/null; then fail "$tool is still installed: $(command -v "$tool")"; fi
done
# A Java runtime the machine had before (the tests' jlha brings one) is no
# sign of what the package brings: only one that comes with it counts.
java_before=$(command -v java || true)

TEST "($mode) apt-get installs the package from the file, with what it needs"
options=(-y -q)
[ "$mode" = with-recommends ] || options+=(--no-install-recommends)
# The machine's package lists may be older than its mirror; then fetch them.
if ! apt-get install "${options[@]}" "$deb" </dev/null >install.log 2>&1; then
  apt-get update -q </dev/null >>install.log 2>&1
  apt-get install "${options[@]}" "$deb" </dev/null >>install.log 2>&1 ||
    { fail "apt-get install failed:"; tail -20 install.log >&2; }
fi
if ! installed kormel; then summary; exit 1; fi
installed p7zip-full || fail "apt-get did not bring p7zip-full"
# kormel writes ZIP itself: nothing it installs calls zip or unzip.
for package in zip unzip; do
  ! installed "$package" || fail "apt-get brought $package, which nothing calls"
done
for package in arj; do
  if [ "$mode" = with-recommends ]; then
    installed "$package" || fail "apt-get did not bring the recommended $package"
  else
    ! installed "$package" || fail "--no-install-recommends brought $package"
  fi
done
# Nothing installed calls lhasa or jlha, and no Java comes.
! installed lhasa || fail "apt-get brought lhasa, which nothing calls"
! installed jlha-utils || fail "apt-get brought jlha-utils, which nothing calls"
[ -n "$java_before" ] || ! command -v java >/dev/null || fail "apt-get brought a Java runtime: $(command -v java)"
[ "$(man -w kormel 2>/dev/null)" = /usr/share/man/man1/kormel.1.gz ] ||
  fail "man kormel does not find the installed page"

# The ordinary user the node runs as, and a node directory of its own per case.
user=fido
id -u "$user" >/dev/null 2>&1 || useradd --create-home --user-group --shell /bin/bash "$user"
chmod 755 "$SCRATCH_ROOT"
# run_as_user DATE: runs the installed kormel as the user on that date.
run_as_user() {
  timeout 120 setpriv --reuid="$user" --regid="$user" --init-groups --reset-env \
    "$AT_DATE" "$1 10:00:00" /usr/bin/kormel >screen 2>stderr </dev/null
  status=$?
}
# user_node ARCHIVER: the packaged sample configuration with its paths moved
# into the case directory and item 5 set to ARCHIVER; a three-line mailer log.
user_node() {
  chown "$user:" "$CASE_DIR"
  sed "s|/srv/fido/|$CASE_DIR/|g; 5s/^ZIP\r\$/$1\r/" /usr/share/doc/kormel/examples/kormel.cfg >kormel.cfg
  [ "$(sed -n 5p kormel.cfg)" = "$1"$'\r' ] || fail "item 5 of the sample is not ZIP"
  crlf '+ 10:00 calling 2:5020/1' '~ 10:01 session with 2:5020/1' '! 10:02 carrier lost' >ACTIVITY.LOG
  cp ACTIVITY.LOG activity.want
  chown "$user:" kormel.cfg ACTIVITY.LOG
  setpriv --reuid="$user" --regid="$user" --init-groups mkdir logs
}
# expect_archive_holds ARCHIVE: it holds exactly the day copy FDLOG.076, with
# the mailer log's bytes, read back with 7z (ZIP, LZH) or arj (ARJ).
expect_archive_holds() {
  expect_exists "$1"
  [ -e "$1" ] || return 0
  [ "$(stat -c %U "$1")" = "$user" ] || fail "$1 belongs to $(stat -c %U "$1"), not $user"
  mkdir out
  case $1 in
    *.ARJ)
      arj l -y "$1" >listing 2>&1
      expect_grep listing '^FDLOG\.076 '
      arj e -y "$1" out/ >/dev/null 2>&1 || fail "arj cannot extract $1"
      ;;
    *)
      7z l -slt "$1" >listing 2>&1
      [ "$(sed -n 's/^Path = //p' listing | tail -n +2)" = FDLOG.076 ] ||
        fail "$1 does not hold exactly FDLOG.076: $(sed -n 's/^Path = //p' listing | tr '\n' ' ')"
      7z x -y -oout "$1" >/dev/null 2>&1 || fail "7z cannot extract $1"
      ;;
  esac
  [ "$(ls out)" = FDLOG.076 ] || fail "$1 unpacks to '$(ls out | tr '\n' ' ')', not FDLOG.076"
  [ -e out/FDLOG.076 ] && expect_content out/FDLOG.076 <activity.want
}

# ZIP and LZH need nothing beyond the package's own dependencies.
archive_cases=("ZIP ZIP" "LZH LZH")
[ "$mode" = with-recommends ] && archive_cases+=("ARJ ARJ")
for row in "${archive_cases[@]}"; do
  read -r item extension <<<"$row"
  TEST "($mode) as $user, the installed kormel archives monthly with $item"
  user_node "$item"
  run_as_user 1996-03-16
  expect_status_zero
  expect_grep screen "Compressing FDLOG.076 to           --> "
  expect_grep screen "Done!"
  expect_missing kormel.err
  [ -e kormel.err ] && tr -d '\r' <kormel.err >&2 && cat stderr >&2
  expect_archive_holds "logs/FDLOG03.$extension"
  expect_missing logs/FDLOG.076
  expect_missing ACTIVITY.LOG
  crlf ' ' '+ 10:00 calling 2:5020/1' | expect_content logs/FDTRANS.076
done

if [ "$mode" = without-recommends ]; then
  for row in "ARJ arj arj"; do
    read -r item tool package <<<"$row"
    TEST "($mode) as $user, $item archiving names the package to install and keeps the day copy"
    user_node "$item"
    run_as_user 1996-03-16
    expect_status_zero
    expect_grep stderr "$tool is not installed (Debian package $package)"
    expect_no_grep screen "Done!"
    expect_grep kormel.err "Error number - 5 "
    expect_content logs/FDLOG.076 <activity.want
    expect_content ACTIVITY.LOG <activity.want
  done
else
  # Two nodes, as the README enables them: one command each, and a drop-in
  # of one line for the second's selector, which verify reads with the unit.
  TEST "($mode) the units come disabled; a node's timer is enabled with one command and passes systemd-analyze verify"
  [ -z "$(find /etc/systemd/system -name 'kormel@*')" ] ||
    fail "the package enabled something: $(find /etc/systemd/system -name 'kormel@*')"
  nodes=()
  for dir in /srv/fido "/srv/fido net/2"; do
    mkdir -p "$dir"
    node=$(systemd-escape --path "$dir")
    nodes+=("$node")
    systemctl enable "kormel@$node.timer" >enable.log 2>&1 || fail "systemctl enable failed: $(cat enable.log)"
    [ -L "/etc/systemd/system/timers.target.wants/kormel@$node.timer" ] || fail "kormel@$node.timer is not enabled"
  done
  mkdir "/etc/systemd/system/kormel@${nodes[1]}.service.d"
  printf '[Service]\nEnvironment=KORMEL_SELECTOR=2\n' >"/etc/systemd/system/kormel@${nodes[1]}.service.d/override.conf"
  for node in "${nodes[@]}"; do
    systemd-analyze verify --man=no "kormel@$node.service" "kormel@$node.timer" >verify.out 2>&1 ||
      fail "systemd-analyze verify kormel@$node failed: $(cat verify.out)"
    [ ! -s verify.out ] || fail "systemd-analyze verify kormel@$node complained: $(cat verify.out)"
  done
  [ "$(systemd-escape --unescape --path "${nodes[1]}")" = "/srv/fido net/2" ] || fail "the instance does not name its node"
  mkdir -p /var/lib/systemd/timers
  : >"/var/lib/systemd/timers/stamp-kormel@${nodes[0]}.timer"

  TEST "($mode) apt-get remove disables the enabled timers; the sysop's drop-in stays until purge"
  apt-get remove -y kormel </dev/null >remove.log 2>&1 || { fail "apt-get remove failed:"; tail -20 remove.log >&2; }
  [ -z "$(find /etc/systemd/system -name 'kormel@*.timer')" ] ||
    fail "timers are still enabled: $(find /etc/systemd/system -name 'kormel@*.timer')"
  expect_missing /usr/lib/systemd/system/kormel@.service
  expect_exists "/etc/systemd/system/kormel@${nodes[1]}.service.d/override.conf"
  ! grep -qi 'warning' remove.log || fail "apt-get remove warned: $(grep -i warning remove.log)"

  TEST "($mode) apt-get purge takes the package away cleanly"
  apt-get purge -y kormel </dev/null >remove.log 2>&1 || { fail "apt-get purge failed:"; tail -20 remove.log >&2; }
  for path in /usr/bin/kormel /usr/libexec/kormel /usr/share/man/man1/kormel.1.gz /usr/share/doc/kormel \
    /usr/share/lintian/overrides/kormel "/var/lib/systemd/timers/stamp-kormel@${nodes[0]}.timer"; do
    expect_missing "$path"
  done
  [ -z "$(find /etc/systemd /usr/lib/systemd -name 'kormel@*')" ] ||
    fail "purge left $(find /etc/systemd /usr/lib/systemd -name 'kormel@*')"
  ! installed kormel || fail "dpkg still lists kormel as installed"
  ! grep -qi 'warning' remove.log || fail "apt-get purge warned: $(grep -i warning remove.log)"
fi

summary
