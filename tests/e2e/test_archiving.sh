# Archiving the day copy and the maintenance batch, with kormel's own PKZIP,
# LHA and ARJ over the real archivers, the real shell and libfaketime.
source "$(dirname "$0")/archiving_helpers.sh"

for kind in "Z ZIP" "L LZH" "A ARJ"; do
  set -- $kind
  letter=$1 ext=$2

  TEST "$ext monthly: two days' copies in FDLOG03.$ext under their bare names"
  mkdir LOGS
  archiving_config Y "$letter" M LOGS/ 0
  mailer_log "* 16 March" "! a fatal line" "plain $ext"
  run_kormel 1996-03-16
  cp want.log want.076
  mailer_log "* 17 March" "plain again"
  run_kormel 1996-03-17
  expect_status_zero
  expect_entries "LOGS/FDLOG03.$ext" FDLOG.076 FDLOG.077
  expect_entry "LOGS/FDLOG03.$ext" FDLOG.076 want.076
  expect_entry "LOGS/FDLOG03.$ext" FDLOG.077 want.log
  expect_missing LOGS/FDLOG.076
  expect_missing LOGS/FDLOG.077
  expect_missing ACTIVITY.LOG
  expect_missing kormel.err
  [ -z "$(ls -A LOGS | grep -v -e '^FDLOG03\.' -e '^FDTRANS\.07[67]$' -e '^FDFATAL\.ERR$')" ] ||
    fail "LOGS holds more: $(ls -A LOGS)"
  expect_tail screen 'Working...Done!\r\n'

  TEST "$ext daily: each day its own FDLOG<day number>.$ext"
  mkdir LOGS
  archiving_config Y "$letter" D LOGS/ 0
  mailer_log "* 16 March"
  run_kormel 1996-03-16
  cp want.log want.076
  mailer_log "* 17 March"
  run_kormel 1996-03-17
  expect_entries "LOGS/FDLOG076.$ext" FDLOG.076
  expect_entries "LOGS/FDLOG077.$ext" FDLOG.077
  expect_entry "LOGS/FDLOG076.$ext" FDLOG.076 want.076
  expect_entry "LOGS/FDLOG077.$ext" FDLOG.077 want.log
  expect_missing kormel.err

  TEST "$ext: a second run on the same day replaces the entry with the fuller copy"
  mkdir LOGS
  archiving_config N "$letter" M LOGS/ 0
  mailer_log "* morning"
  run_kormel 1996-03-16
  mailer_log "* morning" "* afternoon" "plain evening"
  run_kormel 1996-03-16
  expect_entries "LOGS/FDLOG03.$ext" FDLOG.076
  expect_entry "LOGS/FDLOG03.$ext" FDLOG.076 want.log
  expect_exists ACTIVITY.LOG
  expect_missing kormel.err
done

TEST "the typical run: selector 2 on 16 March 1996"
mkdir MAIL LOGS
crlf 'MAIL\ACTIVITY.LOG' Y Y Y Z M 'LOGS\' 31 "the ninth item" >kormel2.cfg
crlf "! modem gave up" "* sent 1234 bytes" "an ordinary line" >MAIL/ACTIVITY.LOG
cp MAIL/ACTIVITY.LOG want.log
run_kormel 1996-03-16 2
expect_status_zero
sed -n '/^Options Selected :/,$p' screen >screen.tail
crlf "Options Selected :" "" "Multiple configuration option is active KORMEL2.CFG selected" "" \
  'Copying MAIL\ACTIVITY.LOG to LOGS\FDLOG.076' \
  'Writing Fatal Errors to            --> LOGS\FDFATAL.ERR' \
  'Writing Transmission history to    --> LOGS\FDTRANS.076' \
  'Compressing FDLOG.076 to           --> LOGS\FDLOG03.ZIP' \
  " " "Working...Done!" | expect_content screen.tail
crlf "-- 03-16-1996" "! modem gave up" | expect_content LOGS/FDFATAL.ERR
crlf "* sent 1234 bytes" | expect_content LOGS/FDTRANS.076
expect_entries LOGS/FDLOG03.ZIP FDLOG.076
expect_entry LOGS/FDLOG03.ZIP FDLOG.076 want.log
expect_missing LOGS/FDLOG.076
expect_missing MAIL/ACTIVITY.LOG
expect_missing kormel.err

TEST "on a terminal the archiver runs in light grey with the cursor shown"
mkdir LOGS
archiving_config N Z M LOGS/ 0
mailer_log "* one line"
fake PKZIP <<'EOF'
echo "(PKZIP ran)"
exec "$REAL/PKZIP" "$@"
EOF
with_fakes "$AT_DATE" '1996-03-16 10:00:00' script -qec "$KORMEL" /dev/null </dev/null >typescript
grep -qF $'Working...\e[37m\e[?25h(PKZIP ran)' typescript || fail "cursor not shown before the archiver"
grep -qF $'\e[?25l\e[97mDone!' typescript || fail "cursor not hidden again for Done!"
expect_entries LOGS/FDLOG03.ZIP FDLOG.076

TEST "the shell is given the host paths, each one word: blanks, quotes and \$(...) stay names"
dest="it's a \$(touch PWNED) \`touch PWNED2\` dir/"
mkdir "$dest"
archiving_config Y Z M "$dest" 0
mailer_log "* one line"
fake PKZIP <<'EOF'
printf '%s\n' "$#" "$@" >args
exec "$REAL/PKZIP" "$@"
EOF
with_fakes run_kormel 1996-03-16
here=$(pwd -P)
printf '%s\n' 2 "$here/${dest}FDLOG03.ZIP" "$here/${dest}FDLOG.076" | expect_content args
expect_entries "${dest}FDLOG03.ZIP" FDLOG.076
expect_entry "${dest}FDLOG03.ZIP" FDLOG.076 want.log
[ -z "$(find "$SCRATCH_ROOT" -name 'PWNED*')" ] || fail "the shell ran a command from the destination"
expect_missing ACTIVITY.LOG
expect_missing kormel.err

TEST "the archiver and month.bat are told the run's date, in place of one kormel inherited"
archiving_config Y Z M LOGS/ 16
mkdir LOGS
mailer_log "* one line"
fake PKZIP <<'EOF'
env >pkzip.env
exec "$REAL/PKZIP" "$@"
EOF
printf 'env >batch.env\n' >month.bat
KORMEL_RUN_DATE=2000-01-01 with_fakes run_kormel 1996-03-16
expect_status_zero
for recorded in pkzip.env batch.env; do
  grep '^KORMEL_RUN_DATE=' "$recorded" >"$recorded.date"
  expect_content "$recorded.date" <<<"KORMEL_RUN_DATE=1996-03-16"
done
expect_entries LOGS/FDLOG03.ZIP FDLOG.076

TEST "a destination of 48 characters still runs, one of 49 raises 5 before anything runs"
for length in 48 49; do
  dest=$(printf 'd%.0s' $(seq 2 "$length"))/
  mkdir -p "run$length/$dest"
  (
    cd "run$length" && CASE_DIR=$PWD || exit 1
    archiving_config Y Z D "$dest" 0
    mailer_log "* one line"
    fake PKZIP <<'EOF'
touch ran
exec "$REAL/PKZIP" "$@"
EOF
    with_fakes run_kormel 1996-03-16
    if [ "$length" = 48 ]; then
      expect_exists ran
      expect_entries "${dest}FDLOG076.ZIP" FDLOG.076
      expect_missing ACTIVITY.LOG
      expect_missing kormel.err
    else
      expect_missing ran
      expect_missing "${dest}FDLOG076.ZIP"
      expect_content "${dest}FDLOG.076" want.log
      expect_content ACTIVITY.LOG want.log
      expect_record 5 1996-03-16
      expect_failed_screen
    fi
    exit "$case_failed"
  ) || case_failed=1
done

TEST "an archiver that exits 1 keeps the day copy and the mailer log, and raises 5"
mkdir LOGS
archiving_config Y Z M LOGS/ 0
mailer_log "* 16 March"
run_kormel 1996-03-16
mailer_log "* 17 March" "! a fatal one"
fake PKZIP <<<'exit 1'
with_fakes run_kormel 1996-03-17
expect_status_zero
expect_content LOGS/FDLOG.077 want.log
expect_content ACTIVITY.LOG want.log
expect_entries LOGS/FDLOG03.ZIP FDLOG.076
expect_record 5 1996-03-17
expect_failed_screen

TEST "an archiver that exits 0 but leaves no archive raises 5"
mkdir LOGS
archiving_config Y A M LOGS/ 0
mailer_log "* one line"
fake ARJ <<<'exit 0'
with_fakes run_kormel 1996-03-16
expect_content LOGS/FDLOG.076 want.log
expect_exists ACTIVITY.LOG
expect_record 5 1996-03-16

TEST "LHA does not take its own word: a 7-Zip that does not list the new member fails the run with 5"
mkdir LOGS
archiving_config Y L M LOGS/ 0
mailer_log "* one line"
fake 7z <<<'exit 0'
with_fakes run_kormel 1996-03-16
expect_missing LOGS/FDLOG03.LZH
expect_content LOGS/FDLOG.076 want.log
expect_exists ACTIVITY.LOG
expect_record 5 1996-03-16
expect_grep stderr "LHA: "

TEST "kormel without its archivers beside it: PKZIP is not found, 5"
mkdir LOGS alone
cp "$KORMEL" alone/kormel
archiving_config Y Z M LOGS/ 0
mailer_log "* one line"
KORMEL=$CASE_DIR/alone/kormel run_kormel 1996-03-16
expect_grep stderr "PKZIP"
expect_content LOGS/FDLOG.076 want.log
expect_exists ACTIVITY.LOG
expect_record 5 1996-03-16

TEST "installed, kormel finds its archivers in its own libexec directory"
build_dir=$(dirname "$KORMEL")
if [ ! -f "$build_dir/cmake_install.cmake" ]; then
  SKIP "$KORMEL is not in a build tree"
else
  cmake --install "$build_dir" --prefix "$CASE_DIR/prefix" >/dev/null || fail "install failed"
  for file in bin/kormel libexec/kormel/PKZIP libexec/kormel/LHA libexec/kormel/ARJ; do
    [ -x "prefix/$file" ] || fail "prefix/$file is not installed"
  done
  mkdir LOGS
  archiving_config Y A M LOGS/ 0
  mailer_log "* one line"
  KORMEL=$CASE_DIR/prefix/bin/kormel run_kormel 1996-03-16
  expect_entry LOGS/FDLOG03.ARJ FDLOG.076 want.log
  expect_missing kormel.err
fi

TEST "a missing tool is named in one line on stderr and the archiver exits non-zero"
printf 'x\r\n' >FDLOG.076
for call in "PKZIP A.ZIP FDLOG.076" "LHA A A.LZH FDLOG.076" "ARJ A A.ARJ FDLOG.076"; do
  set -- $call
  # PKZIP, LHA and ARJ are one program: no shell runs them.
  shell=
  PATH=/nonexistent $shell "$ARCHIVERS/$1" "${@:2}" 2>err && fail "$1 exited 0 without its tool"
  [ "$(wc -l <err)" = 1 ] && grep -q "^$1: .* is not installed" err || fail "$1 said: $(cat err)"
done
[ -z "$(ls -A | grep -v -e '^FDLOG.076$' -e '^err$')" ] || fail "left behind: $(ls -A)"

TEST "COMSPEC naming a missing interpreter raises 5; another shell serves"
mkdir LOGS
archiving_config Y Z M LOGS/ 0
mailer_log "* one line"
COMSPEC=$CASE_DIR/no-such-shell run_kormel 1996-03-16
expect_content LOGS/FDLOG.076 want.log
expect_exists ACTIVITY.LOG
expect_record 5 1996-03-16
rm kormel.err
COMSPEC=/bin/bash run_kormel 1996-03-16
expect_entries LOGS/FDLOG03.ZIP FDLOG.076
expect_missing ACTIVITY.LOG
expect_missing kormel.err

TEST "a mailer log written to while the archiver runs is kept, with 70"
mkdir LOGS
archiving_config Y Z M LOGS/ 0
mailer_log "* one line"
fake PKZIP <<'EOF'
printf '* written meanwhile\r\n' >>ACTIVITY.LOG
exec "$REAL/PKZIP" "$@"
EOF
with_fakes run_kormel 1996-03-16
expect_entry LOGS/FDLOG03.ZIP FDLOG.076 want.log
expect_missing LOGS/FDLOG.076
crlf "* one line" "* written meanwhile" | expect_content ACTIVITY.LOG
expect_record 70 1996-03-16
expect_failed_screen

TEST "a read-only mailer log that is to be deleted raises 75 after all else is done"
mkdir LOGS
archiving_config Y Z M LOGS/ 0
mailer_log "* one line"
chmod a-w ACTIVITY.LOG
run_kormel 1996-03-16
expect_entry LOGS/FDLOG03.ZIP FDLOG.076 want.log
expect_missing LOGS/FDLOG.076
crlf "* one line" | expect_content LOGS/FDTRANS.076
expect_content ACTIVITY.LOG want.log
expect_record 75 1996-03-16
expect_failed_screen

TEST "a mailer log gone before its deletion gives the configuration-file message (53)"
mkdir LOGS
archiving_config Y Z M LOGS/ 0
mailer_log "* one line"
fake PKZIP <<'EOF'
rm ACTIVITY.LOG
exec "$REAL/PKZIP" "$@"
EOF
with_fakes run_kormel 1996-03-16
expect_entry LOGS/FDLOG03.ZIP FDLOG.076 want.log
expect_grep screen "File KORMEL.CFG not found in specified directory!"
crlf "03-16-1996" "File KORMEL.CFG not found in specified directoy" "Error number - 53 " |
  expect_content kormel.err

TEST "no archiver, or no archive period: nothing runs, the day copy stays, the log goes"
for pair in "N M" "Z N"; do
  set -- $pair
  rm -rf LOGS bin
  mkdir LOGS
  archiving_config Y "$1" "$2" LOGS/ 0
  mailer_log "* one line"
  fake PKZIP <<<'touch ran; exit 1'
  with_fakes run_kormel 1996-03-16
  expect_missing ran
  expect_content LOGS/FDLOG.076 want.log
  expect_missing ACTIVITY.LOG
  [ -z "$(ls LOGS | grep FDLOG03)" ] || fail "an archive was made for '$pair'"
  expect_missing kormel.err
  expect_tail screen 'Working...Done!\r\n'
done

TEST "the maintenance day: month.bat in any case, as a script, on its own line"
archiving_config N N N "" 15
mailer_log "* one line"
printf 'echo "batch ran in $PWD" >marker\necho "batch says hi"\n' >Month.Bat
chmod a-x Month.Bat
run_kormel 1996-03-15
expect_content marker <<<"batch ran in $(pwd -P)"
expect_tail screen \
  'Working...\r\nExecuting monthly maintenance batch...\r\nbatch says hi\nDone!\r\n'
rm marker
run_kormel 1996-03-16
expect_missing marker

TEST "the month-end rule decides the maintenance day"
printf 'echo ran >>marker\n' >month.bat
for run in "2012-02-29 31 yes" "2016-02-29 31 no" "2016-02-28 31 yes" "1996-04-30 31 yes" \
  "1996-03-30 31 no" "2012-02-29 30 no" "2013-02-28 29 no" "1996-03-16 0 no" "1996-03-16 -16 no"; do
  set -- $run
  rm -f marker
  archiving_config N N N "" "$2"
  mailer_log "* one line"
  run_kormel "$1"
  if [ "$3" = yes ]; then expect_exists marker; else expect_missing marker; fi
  [ "$case_failed" = 0 ] || { fail "on $1 with maintenance day $2"; break; }
done

TEST "a missing month.bat gives only the shell's message and the run is done"
archiving_config N N N "" 16
mailer_log "* one line"
run_kormel 1996-03-16
expect_grep stderr "month.bat"
expect_grep screen "Executing monthly maintenance batch..."
expect_tail screen 'Done!\r\n'
expect_missing kormel.err

summary
