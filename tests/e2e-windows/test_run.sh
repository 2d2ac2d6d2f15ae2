# kormel.exe's run as a whole under wine: the road of one run with names on
# two drives, the split of the bundled sample log against the Linux build's,
# and the failures that stop a run before its files (53, 64, 68, a device's name).
source "$(dirname "$0")/lib.sh"
source "$WINDOWS_E2E_DIR/../e2e/screen.sh"
SAMPLES=$WINDOWS_E2E_DIR/../../samples

windows_test "the road of one run: a full C:\\ name, a drive-relative D: name, monthly ZIP, no month.bat on the 16th"
if with_7zip; then
  map_drive_d d
  mkdir -p MAIL d/LOGS
  crlf '+ sending FDLOG.ZIP' '~ done' '! carrier lost' '  quiet line' >MAIL/ACTIVITY.LOG
  cp MAIL/ACTIVITY.LOG want.log
  mail=$(windows_name MAIL)\\ACTIVITY.LOG
  crlf "$mail" Y Y Y Z M 'D:LOGS\' 31 end >kormel2.cfg
  printf '@echo off\r\necho ran>month.ran\r\n' >month.bat
  run_exe 1996-03-16 2
  expect_status_zero
  {
    screen_head
    crlf "" "Multiple configuration option is active KORMEL2.CFG selected" "" \
      "Copying $mail to D:LOGS\\FDLOG.076" \
      'Writing Fatal Errors to            --> D:LOGS\FDFATAL.ERR' \
      'Writing Transmission history to    --> D:LOGS\FDTRANS.076' \
      'Compressing FDLOG.076 to           --> D:LOGS\FDLOG03.ZIP' " "
    printf 'Working...'
  } >want
  expect_screen_starts want
  [[ $screen_rest == *$'Done!\r\n' ]] || fail "no Done! at the end: $(printf %q "$screen_rest" | head -c 600)"
  expect_content d/LOGS/FDFATAL.ERR < <(crlf '-- 03-16-1996' '! carrier lost')
  expect_content d/LOGS/FDTRANS.076 < <(crlf ' ' '+ sending FDLOG.ZIP')
  expect_content <(zip_entry d/LOGS/FDLOG03.ZIP FDLOG.076) want.log
  expect_missing d/LOGS/FDLOG.076
  expect_missing MAIL/ACTIVITY.LOG
  expect_missing month.ran
  expect_missing kormel.err
  [ ! -s stderr ] || fail "standard error: $(head -c 300 stderr)"
  ls -a d/LOGS | grep -q kormel && fail "a work folder is left: $(ls -a d/LOGS)"
fi

windows_test "the bundled sample splits byte for byte as on Linux: screen, day copy, FDFATAL.ERR, FDTRANS"
linux=${KORMEL_LINUX_PROGRAM:-}
if [ -z "$linux" ] || [ ! -x "$linux" ]; then
  SKIP "no Linux build to compare with (KORMEL_LINUX_PROGRAM=${linux:-unset}): build it in build/ first"
elif with_7zip; then
  for side in windows linux; do
    mkdir -p "$side/LOGS"
    cp "$SAMPLES/ACTIVITY.LOG" "$SAMPLES/kormel.cfg" "$side/"
  done
  (cd windows && run_exe 1996-03-16)
  (cd linux && timeout "$HANG_GUARD" "$AT_DATE" "1996-03-16 10:00:00" "$linux" >screen 2>stderr </dev/null)
  for file in screen LOGS/FDFATAL.ERR LOGS/FDTRANS.076; do
    if ! cmp -s linux/$file windows/$file; then
      fail "$file differs from the Linux build's"
      diff <(od -c linux/$file) <(od -c windows/$file) | head -10 >&2
    fi
  done
  expect_content <(zip_entry windows/LOGS/FDLOG03.ZIP FDLOG.076) "$SAMPLES/ACTIVITY.LOG"
  expect_content <(zip_entry linux/LOGS/FDLOG03.ZIP FDLOG.076) "$SAMPLES/ACTIVITY.LOG"
  expect_grep windows/screen 'Done!'
  for side in windows linux; do
    [ ! -s $side/stderr ] || fail "$side: standard error: $(head -c 300 $side/stderr)"
  done
fi

# The failures that end a run before it writes anything, each with its
# record in kormel.err and its one line on standard error.
windows_test "no kormel.cfg: 53, and nothing else happens"
run_exe 1996-03-05
expect_status_zero
{ screen_head; trap_missing_screen ""; } | expect_content screen
expect_record 53 1996-03-05
expect_failure_line 53

windows_test "names the run refuses: a drive letter that names no drive is 68, a share 64, before any file"
crlf 'a line' >ACTIVITY.LOG
while IFS='|' read -r number dest why; do
  rm -f kormel.err stderr
  crlf ACTIVITY.LOG Y Y Y Z M "$dest" 0 end >kormel.cfg
  run_exe 1996-03-16
  expect_status_zero
  grep -qa "Error number - $number " kormel.err 2>/dev/null ||
    fail "$why ($dest): no record of $number: $(tr '\r\n' ' |' <kormel.err 2>/dev/null | head -c 200)"
  expect_failure_line "$number"
  [ -e ACTIVITY.LOG ] || fail "$why: the mailer log is gone"
done <<'CASES'
68|Q:\LOGS\|drive Q: is not mapped
64|\\server\share\LOGS\|a network share
64|//server/share/LOGS/|a network share with slashes
CASES
[ "$(ls)" = "$(printf '%s\n' ACTIVITY.LOG kormel.cfg kormel.err screen stderr)" ] ||
  fail "files beside the run's own: $(ls | tr '\n' ' ')"

windows_test "a mailer log with a device's name (NUL.LOG, aux.txt, COM1, conout\$) is 68: nothing opened or waited on"
mkdir LOGS
for log in NUL.LOG aux.txt COM1 'conout$' lpt9.x; do
  rm -f kormel.err stderr
  crlf "$log" Y Y N N N 'LOGS\' 0 end >kormel.cfg
  run_exe 1996-03-16
  expect_status_zero
  grep -qa "Error number - 68 " kormel.err 2>/dev/null ||
    fail "$log: no record of 68: $(tr '\r\n' ' |' <kormel.err 2>/dev/null | head -c 200)"
  expect_failure_line 68 "$log"
  [ -z "$(ls LOGS)" ] || fail "$log: the destination holds $(ls LOGS)"
done

windows_test "a % in a name of the archive command is 64 before cmd.exe runs: day files kept, no archive"
recording_standin PKZIP 1
for dest in 'LOGS%PATH%' 'LOGS%'; do
  rm -rf ./* && recording_standin PKZIP 1
  mkdir "$dest"
  crlf 'a line' >ACTIVITY.LOG
  crlf ACTIVITY.LOG Y Y Y Z M "$dest\\" 0 end >kormel.cfg
  run_exe 1996-03-16
  expect_status_zero
  expect_record 64 1996-03-16
  expect_failure_line 64
  expect_missing calls.PKZIP
  expect_content "$dest/FDLOG.076" < <(crlf 'a line')
  expect_missing "$dest/FDLOG03.ZIP"
  expect_exists ACTIVITY.LOG
done

windows_test "a mailer log that is not there: 53 on its name, the destination untouched"
mkdir LOGS
crlf "$(windows_name .)\\NOLOG.LOG" Y Y N N N 'LOGS\' 0 end >kormel.cfg
run_exe 1996-03-16
expect_status_zero
expect_failure_line 53 'NOLOG.LOG'
[ -z "$(ls LOGS)" ] || fail "the destination holds $(ls LOGS)"

windows_test "--help and --version: the answer in CR LF lines, naming KORMEL.TXT; nothing read or written"
run_exe 1996-03-05 --version
expect_bytes screen 'kormel 2.30\r\n'
run_exe 1996-03-05 --help
expect_grep screen $'^The manual: KORMEL.TXT\r$'
expect_content stderr </dev/null
expect_missing kormel.err

windows_test "a mailer log with Unix line ends: the line after the screen names KORMEL.TXT"
mkdir LOGS
crlf 'ACTIVITY.LOG' Y Y N N N 'LOGS\' 0 x >kormel.cfg
printf '+ calling\n! carrier lost\n' >ACTIVITY.LOG
run_exe 1996-03-05
expect_grep screen 'Done!'
expect_missing kormel.err
[[ $(cat stderr) == "kormel: "*'\ACTIVITY.LOG has no CR LF line ends; kormel reads DOS text lines (KORMEL.TXT)'$'\r' ]] ||
  fail "standard error: $(od -c stderr | head -5)"

summary
