# The line a failure gets on standard error (what cron mails and the journal
# keeps): it names the file, what was being done to it and why it failed,
# while the screen and kormel.err stay exactly as they are without it. Where
# standard error is the screen too, the line comes after the trap's lines.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen.sh"

# run_with REDIRECTIONS [ARGS...]: kormel on 16 March 1996 with standard
# input from /dev/null, then the redirections, given as the shell writes them.
run_with() {
  local redirections=$1; shift
  eval 'timeout "$HANG_GUARD" "$AT_DATE" "1996-03-16 10:00:00" "$KORMEL" "$@" </dev/null '"$redirections"
  status=$?
}

# failing_split: good_setup with a read-only FDTRANS.076, so that the run
# fails with 75 while "Working..." stands on the screen.
failing_split() {
  good_setup
  crlf '! bad' '*sent' >MAIL/ACTIVITY.LOG
  crlf 'old' >LOGS/FDTRANS.076
  chmod a-w LOGS/FDTRANS.076
}
failing_split_line() {
  printf 'kormel: cannot create %s/LOGS/FDTRANS.076: Read-only (no write permission bit set) (error 75)' "$CASE_DIR"
}

# expect_failing_split_files: the screen and kormel.err are what they are
# with nothing on standard error.
expect_failing_split_files() {
  { summary_lines; trap_unknown_screen; } | expect_content screen
  unknown_record 03-16-1996 75 | expect_content kormel.err
}

TEST "a read-only FDTRANS: one line names its host path and why; the screen and kormel.err as before"
failing_split
run_kormel 1996-03-16
expect_status_zero
expect_failing_split_files
{ failing_split_line; printf '\n'; } | expect_content stderr
crlf 'old' | expect_content LOGS/FDTRANS.076

TEST "a rejected command line is no failure: nothing on standard error"
good_setup
mv kormel.cfg kormelAB.cfg
run_kormel 1996-03-16 AB
expect_status_zero
expect_grep screen "Invalid coomand line arguments -"
expect_grep kormel.err "Invalid command line arguments - "
expect_content stderr /dev/null

TEST "a rejected command line and no configuration file: the one line is the missing file's"
run_kormel 1996-03-16 AB
expect_failure_line 53 "kormel: cannot open $CASE_DIR/kormelAB.cfg: No such file or directory (error 53)"

TEST "2>&1 into one file: the line follows the trap's lines, on a line of its own"
failing_split
run_with '>both 2>&1'
{ summary_lines; trap_unknown_screen; failing_split_line; printf '\n'; } | expect_content both
unknown_record 03-16-1996 75 | expect_content kormel.err

TEST "2>&1 and a missing destination: the line comes after the three empty lines"
good_setup
crlf 'MAIL\ACTIVITY.LOG' N N N N N 'NOWHERE\' 0 x >kormel.cfg
: >MAIL/ACTIVITY.LOG
run_with '>both 2>&1'
{ screen_head; crlf "" "" 'Copying MAIL\ACTIVITY.LOG to NOWHERE\FDLOG.076' " "
  printf 'Working...'; three_empty
  printf 'kormel: cannot create %s/NOWHERE/FDLOG.076: No such file or directory (error 76)\n' "$CASE_DIR"
} | expect_content both

TEST "2>&1 and a fatal report: each failure's line after its own screen lines"
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
run_with '>both 2>&1'
{ screen_head; trap_missing_screen ""
  printf 'kormel: cannot open %s/kormel.cfg: No such file or directory (error 53)\n' "$CASE_DIR"
} >want
report=$'\r\nPath/File access error in line No line number in module KORMEL   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n'
tail=$(tail -c +"$(($(stat -c %s want) + 1))" both; printf x)
head -c "$(stat -c %s want)" both | cmp -s - want || fail "the file does not begin with the trap's lines and the 53 line"
[[ ${tail%x} =~ ^$report"kormel: cannot append to $CASE_DIR/kormel.err: Read-only (no write permission bit set) (error 75)"$'\n'$ ]] ||
  fail "the fatal report and its line do not follow: $(printf %q "${tail%x}")"
expect_bytes kormel.err 'old\r\n'

# long_line_setup: good_setup, but the mailer log's second line is too long
# for the splitter: the run fails with 5 while the mailer log and FDFATAL.ERR
# are open. No name depends on the date, so that the run needs no libfaketime,
# which would hold descriptors where a closed standard stream should be.
long_line_setup() {
  mkdir -p MAIL LOGS
  crlf 'MAIL\ACTIVITY.LOG' Y N N N N 'LOGS\' 0 x >kormel.cfg
  { crlf '! bad'; head -c 32767 /dev/zero | tr '\0' 'L'; crlf ''; } >MAIL/ACTIVITY.LOG
  crlf '-- 03-15-1996' '! old' >LOGS/FDFATAL.ERR
}

TEST "a failure with standard error as usual, to compare the runs without it with"
long_line_setup
timeout "$HANG_GUARD" "$KORMEL" </dev/null >screen 2>stderr
expect_failure_line 5 "kormel: cannot read $CASE_DIR/MAIL/ACTIVITY.LOG: A line reaches 32767 bytes (error 5)"
REFERENCE=$CASE_DIR

for redirection in '2>&-' '2>/dev/full' '0<&- 2>&-' '0<&- 1>&- 2>&-'; do
  TEST "standard error $redirection: the screen, kormel.err and FDFATAL.ERR as ever"
  long_line_setup
  eval 'timeout "$HANG_GUARD" "$KORMEL" </dev/null >screen '"$redirection"
  status=$?
  expect_status_zero
  # With standard input closed as well, FDFATAL.ERR could have got the number
  # of standard error, and the failure's line with it.
  for f in kormel.err LOGS/FDFATAL.ERR; do expect_content "$f" "$REFERENCE/$f"; done
  case $redirection in
    *'1>&-'*) expect_content screen /dev/null ;;
    *) expect_content screen "$REFERENCE/screen" ;;
  esac
done

TEST "standard error on the screen's terminal: the line after the trap's lines, before the terminal is given back"
failing_split
STDERR_ON_TERMINAL=1 run_on_terminal 1996-03-16
[[ $(cat screen; printf x) == *$'\e[97mWorking...\r\n\r\n\r\n An unknown error occurred.  Ending abnormally and cleanly!\r\n'"$(failing_split_line)"$'\n\e[?25h\e[0mx' ]] ||
  fail "the line is not where it belongs: $(printf %q "$(tail -c 250 screen)")"

hint_line() {
  printf 'kormel: %s/MAIL/ACTIVITY.LOG has no CR LF line ends; kormel reads DOS text lines (man kormel, FILES)\n' "$CASE_DIR"
}

TEST "a mailer log with Unix line ends: one line after the screen says so, nothing else changes"
good_setup
printf '+ 10:00 calling\n! carrier lost\n' >MAIL/ACTIVITY.LOG
run_kormel 1996-03-16
expect_status_zero
{ summary_lines; crlf 'Done!'; } | expect_content screen
hint_line | expect_content stderr
expect_missing kormel.err
# The whole log is one line, as ever: no error line, no transfer line.
printf '+ 10:00 calling\n! carrier lost\n\r\n' | expect_content LOGS/FDLOG.076
crlf '-- 03-16-1996' | expect_content LOGS/FDFATAL.ERR
expect_content LOGS/FDTRANS.076 </dev/null
run_with '>both 2>&1'
{ summary_lines; crlf 'Done!'; hint_line; } | expect_content both

TEST "a Unix log past 32 KB fails with 5: its failure line, then the hint"
good_setup
for i in $(seq 3000); do printf '+ 10:00 line %s\n' "$i"; done >MAIL/ACTIVITY.LOG
run_kormel 1996-03-16
expect_status_zero
{ summary_lines; trap_unknown_screen; } | expect_content screen
unknown_record 03-16-1996 5 | expect_content kormel.err
{ printf 'kormel: cannot read %s/MAIL/ACTIVITY.LOG: A line reaches 32767 bytes (error 5)\n' "$CASE_DIR"
  hint_line; } | expect_content stderr

TEST "no hint for a log with one CR LF, with CRs alone, without any line end, or empty"
while IFS= read -r log; do
  rm -rf LOGS kormel.err
  good_setup
  printf -- "$log" >MAIL/ACTIVITY.LOG
  run_kormel 1996-03-16
  expect_grep screen 'Done!'
  expect_content stderr </dev/null
done <<'CASES'
! one\n* two\n+ three\r\n
! one\r* two\r
one line, no end
\032\n\n
CASES
printf '' >MAIL/ACTIVITY.LOG
run_kormel 1996-03-16
expect_content stderr </dev/null

TEST "out of memory for a text (14) gets its line too"
if [ -n "${KORMEL_SANITIZE:-}" ] || ldd "$KORMEL" | grep -q libasan; then
  SKIP "a sanitizer build reserves more address space than the limit leaves"
else
  # A 64 MB item in a 48 MB address space.
  head -c 64000000 /dev/zero | tr '\0' x >kormel.cfg
  (ulimit -v 48000; run_kormel 1996-03-16; echo "$status" >.status)
  status=$(cat .status)
  expect_status_zero
  { screen_head; trap_unknown_screen; } | expect_content screen
  unknown_record 03-16-1996 14 | expect_content kormel.err
  expect_failure_line 14 "kormel: Out of memory (error 14)"
fi

summary
