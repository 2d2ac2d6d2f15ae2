# The README's commands, taken from the page as a reader copies them: the
# two it starts with, the install recipe, the configuration line saved with
# Unix line ends, DOS line ends or none at all, the first try's commands run
# as they stand, the daily run's units and crontab line as the package has
# them; and its Linux-only passages marked for the Windows text made from it.
source "$(dirname "$0")/lib.sh"
README=$E2E_DIR/../../README.md

# readme_block PREFIX: the lines of the one fenced block of the README that
# has a line beginning with PREFIX; fails unless exactly one block has.
readme_block() {
  awk -v prefix="$1" '
    /^```/ {
      if (inside) { if (hit) { printf "%s", block; found++ } inside = 0 }
      else { inside = 1; block = ""; hit = 0 }
      next
    }
    inside { block = block $0 "\n"; if (index($0, prefix) == 1) hit = 1 }
    END { exit found != 1 }' "$README"
}

# A node in the case directory: the mailer log, its copy to compare with,
# and the destination directory.
mailer_node() {
  mkdir logs
  crlf '+ 10:00 calling 2:5020/1' '~ 10:01 session with 2:5020/1' '! 10:02 carrier lost' \
    '* 10:03 sent FOO.PKT' >ACTIVITY.LOG
  cp ACTIVITY.LOG activity.want
}

REPO=$E2E_DIR/../..

TEST "the README starts with the demo and the tests, and builds the package without the tests on every core"
first=$(awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$README")
[ "$(sed 's/ *#.*//' <<<"$first")" = $'bash scripts/demo.sh\nbash scripts/test.sh' ] ||
  fail "the README's first block is not the demo and the tests: $first"
for script in demo test; do [ -f "$REPO/scripts/$script.sh" ] || fail "scripts/$script.sh is missing"; done
readme_block 'cmake -S . -B build' >block || fail "the README has no single build block"
expect_grep block '^cmake -S \. -B build -DKORMEL_TESTS=OFF && cmake --build build -j"$(nproc)"$'
expect_grep block '^bash scripts/setup.sh build$'
expect_grep block '^cmake --build build --target package$'

TEST "the README's daily run is the package's: the timer of the node's instance, the crontab line"
readme_block 'systemctl enable' >block || fail "the README has no single block that enables a timer"
[ "$(cat block)" = 'systemctl enable --now kormel@$(systemd-escape --path /srv/fido).timer' ] ||
  fail "the enable command is $(cat block)"
[ -f "$REPO/packaging/systemd/kormel@.timer" ] || fail "there is no kormel@.timer to enable"
if command -v systemd-escape >/dev/null; then
  node=$(systemd-escape --path /srv/fido)
  expect_grep "$README" "kormel@$node.service"
fi
readme_block '55 23 ' >block || fail "the README has no single crontab block"
grep -v '^#' "$REPO/examples/crontab" | tr -s ' ' | cmp -s - <(tr -s ' ' <block) ||
  fail "the README's crontab line is not examples/crontab's"

TEST "the README's Linux-only passages are marked, and the markers pair up"
awk '/^<!-- linux -->$/ { if (inside) { print NR ": a passage opens inside another"; bad = 1 } inside = 1; next }
     /^<!-- \/linux -->$/ { if (!inside) { print NR ": a passage closes that never opened"; bad = 1 } inside = 0; next }
     /<!-- \/?linux -->/ { print NR ": a marker inside a line"; bad = 1 }
     !inside && NR > 5 && /systemctl|crontab|apt-get|\/usr\/|systemd|journalctl/ { print NR ": " $0; bad = 1 }
     END { if (inside) { print "a passage never closes"; bad = 1 } exit bad }' "$README" >marks ||
  fail "Linux words outside the marked passages, or markers amiss: $(cat marks)"

TEST "the README shows the configuration as one line of nine items"
readme_block '"/srv/fido/ACTIVITY.LOG",' >block || fail "the README has no single configuration block"
[ "$(wc -l <block)" = 1 ] || fail "the configuration block has $(wc -l <block) lines, not 1"
! grep -q $'\r' block || fail "the configuration block holds a CR"

# How the line may reach the file: the name | a sed script over it | "cut"
# when the final LF is lost as well.
line_ends=(
  "Unix line ends||"
  "DOS line ends|s/\$/\r/|"
  "no line end at all||cut"
)
for row in "${line_ends[@]}"; do
  IFS='|' read -r name convert cut <<<"$row"
  TEST "the README's configuration, copied with $name, runs as it describes"
  mailer_node
  readme_block '"/srv/fido/ACTIVITY.LOG",' | sed "s|/srv/fido/|$PWD/|g; $convert" >kormel.cfg
  [ -z "$cut" ] || truncate -s -1 kormel.cfg
  run_kormel 1996-03-16
  expect_status_zero
  expect_grep screen "Done!"
  expect_missing kormel.err
  expect_missing ACTIVITY.LOG
  expect_missing logs/FDLOG.076
  crlf '-- 03-16-1996' '! 10:02 carrier lost' | expect_content logs/FDFATAL.ERR
  crlf ' ' '+ 10:00 calling 2:5020/1' '* 10:03 sent FOO.PKT' | expect_content logs/FDTRANS.076
  expect_exists logs/FDLOG03.ZIP
  if [ -e logs/FDLOG03.ZIP ]; then
    7z x -so logs/FDLOG03.ZIP FDLOG.076 2>/dev/null | expect_content activity.want
  fi
done

TEST "the README's first try runs as written and leaves the node's day files alone"
node=$PWD/node try=$PWD/try
mkdir node && (cd node && mailer_node)
crlf 'the day copy of an earlier run' >node/logs/FDLOG.091
crlf '-- 03-30-1996' '! an earlier error' >node/logs/FDFATAL.ERR
printf 'touch ran\n' >node/month.bat
cp -a node node.before
readme_block 'kormel T' >block || fail "the README has no single block that runs kormel T"
# kormel as installed, on the last day of a month, when a maintenance day of
# 31 would run month.bat.
kormel() { "$AT_DATE" '1996-03-31 10:00:00' "$KORMEL" "$@"; }
export -f kormel; export KORMEL
script=$(sed "s|/srv/fido|$node|g; s|/tmp/kormel-try|$try|g" block)
(cd "$SCRATCH_ROOT" && bash -euc "$script") >screen 2>stderr </dev/null || fail "the commands failed: $(cat stderr)"
expect_grep screen "Multiple configuration option is active KORMELT.CFG selected"
expect_grep screen "Done!"
expect_missing node/kormel.err
expect_missing node/ran
for file in FDLOG.091 FDFATAL.ERR FDTRANS.091; do expect_exists "$try/$file"; done
expect_content "$try/FDLOG.091" node/activity.want
rm node/kormelT.cfg
diff -r node.before node >/dev/null || fail "the node's directory changed: $(diff -rq node.before node)"

summary
