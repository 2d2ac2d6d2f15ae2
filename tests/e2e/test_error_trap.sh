# The error trap: its screen lines, its records in kormel.err, the fatal
# report when the record cannot be written, and failures while the mailer
# log is being split.
source "$(dirname "$0")/fault_helpers.sh"
source "$(dirname "$0")/screen.sh"


TEST "a missing kormel.cfg: the message on the screen, three lines in the log"
run_kormel 1996-03-05
expect_status_zero
{ screen_head; trap_missing_screen ""; } | expect_content screen
expect_bytes kormel.err '03-05-1996\r\nFile KORMEL.CFG not found in specified directoy\r\nError number - 53 \r\n'
expect_failure_line 53 "kormel: cannot open $CASE_DIR/kormel.cfg: No such file or directory (error 53)"

TEST "each record follows the last, and the number has its own width"
crlf 1 2 3 4 5 6 7 8 >kormel.cfg
run_kormel 1996-03-05
rm kormel.cfg
run_kormel 1996-12-31
{ unknown_record 03-05-1996 62; missing_record 12-31-1996 ""; } |
  expect_content kormel.err

TEST "eight items: the unknown-error line and a record with 62"
crlf 1 2 3 4 5 6 7 8 >kormel.cfg
run_kormel 1996-03-16
expect_status_zero
{ screen_head; trap_unknown_screen; } | expect_content screen
unknown_record 03-16-1996 62 | expect_content kormel.err

TEST "selector B and a missing mailer log: the configuration file's message, 53"
good_setup
mv kormel.cfg kormelB.cfg
run_kormel 1996-03-16 B
expect_status_zero
{ summary_lines B; trap_missing_screen B; } |
  expect_content screen
missing_record 03-16-1996 B | expect_content kormel.err
# Standard error names the file that is missing.
expect_failure_line 53 "kormel: cannot open $CASE_DIR/MAIL/ACTIVITY.LOG: No such file or directory (error 53)"

TEST "a missing destination directory: three empty lines, the log untouched"
good_setup
crlf 'MAIL\ACTIVITY.LOG' Y Y N N N 'NOWHERE\' 0 x >kormel.cfg
crlf 'a line' >MAIL/ACTIVITY.LOG
printf 'earlier\r\n\x1a' >kormel.err
run_kormel 1996-03-16
expect_status_zero
{ screen_head; crlf "" "" 'Copying MAIL\ACTIVITY.LOG to NOWHERE\FDLOG.076' \
    'Writing Fatal Errors to            --> NOWHERE\FDFATAL.ERR' \
    'Writing Transmission history to    --> NOWHERE\FDTRANS.076' " "
  printf 'Working...'; three_empty; } | expect_content screen
expect_bytes kormel.err 'earlier\r\n\x1a'
expect_missing NOWHERE
expect_failure_line 76 "kormel: cannot append to $CASE_DIR/NOWHERE/FDFATAL.ERR: No such file or directory (error 76)"

TEST "a log that ends in the end-of-file mark is continued over it"
printf '01-01-1996\r\nInvalid command line arguments - \r\nXY\r\n\x1a' >kormel.err
run_kormel 1996-03-05
expect_bytes kormel.err '01-01-1996\r\nInvalid command line arguments - \r\nXY\r\n03-05-1996\r\nFile KORMEL.CFG not found in specified directoy\r\nError number - 53 \r\n'

TEST "a read-only kormel.err gives the fatal report for 75 and stays unchanged"
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
run_kormel 1996-03-05
expect_status_zero
{ screen_head; trap_missing_screen ""; crlf ""; } >want
expect_screen_starts want
expect_fatal_report "Path/File access error" "$screen_rest"
expect_bytes kormel.err 'old\r\n'
expect_no_grep screen "Hit any key"

TEST "a read-only kormel.err and a missing directory: the run ends quietly"
good_setup
crlf 'MAIL\ACTIVITY.LOG' N N N N N 'NOWHERE\' 0 x >kormel.cfg
: >MAIL/ACTIVITY.LOG
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
run_kormel 1996-03-05
{ screen_head; crlf "" "" 'Copying MAIL\ACTIVITY.LOG to NOWHERE\FDLOG.065' " "
  printf 'Working...'; three_empty; } | expect_content screen
expect_bytes kormel.err 'old\r\n'

TEST "a line too long for the splitter: the trap ends the Working... line, FDFATAL.ERR keeps what came before"
good_setup
crlf 'MAIL\ACTIVITY.LOG' Y Y Y N N 'LOGS\' 0 x >kormel.cfg
{ crlf '! first' '+ second'; head -c 32767 /dev/zero | tr '\0' 'L'; crlf ''; crlf 'after'; } >MAIL/ACTIVITY.LOG
run_kormel 1996-03-16
expect_status_zero
{ summary_lines; trap_unknown_screen; } | expect_content screen
unknown_record 03-16-1996 5 | expect_content kormel.err
expect_failure_line 5 "kormel: cannot read $CASE_DIR/MAIL/ACTIVITY.LOG: A line reaches 32767 bytes (error 5)"
expect_missing LOGS/FDLOG.076
crlf '-- 03-16-1996' '! first' | expect_content LOGS/FDFATAL.ERR
expect_exists MAIL/ACTIVITY.LOG

TEST "on a terminal the trap's lines keep the colour of the moment, then the terminal is given back"
good_setup
{ crlf 'first'; head -c 40000 /dev/zero | tr '\0' 'L'; } >MAIL/ACTIVITY.LOG
run_on_terminal 1996-03-16
expect_status_zero
[[ $(cat screen; printf x) == *$'\e[97mWorking...\r\n\r\n\r\n An unknown error occurred.  Ending abnormally and cleanly!\r\n\e[?25h\e[0mx' ]] ||
  fail "the trap's lines are not in bright white: $(printf %q "$(tail -c 120 screen)")"

TEST "a line of 32,766 bytes is still copied"
good_setup
{ head -c 32766 /dev/zero | tr '\0' 'L'; crlf ''; } >MAIL/ACTIVITY.LOG
run_kormel 1996-03-16
expect_grep screen "Working...Done!"
cmp -s MAIL/ACTIVITY.LOG LOGS/FDLOG.076 || fail "the day copy differs from the log"

TEST "the day copy's write-out fails with a full disk: 61"
good_setup
crlf 'a line' >MAIL/ACTIVITY.LOG
# FDFATAL.ERR's header fits in the room its old text left in its block.
crlf '-- 03-15-1996' '! old' >LOGS/FDFATAL.ERR
if need_tmpfs; then
  on_small_disk LOGS 0
  expect_status_zero
  { summary_lines; trap_unknown_screen; } | expect_content screen
  unknown_record 03-16-1996 61 | expect_content kormel.err
  expect_failure_line 61 "kormel: cannot write to $CASE_DIR/LOGS/FDLOG.076: No space left on device (error 61)"
fi

TEST "a failure while the run ends its files: the fatal report, and the others are still closed"
good_setup
{ crlf '+ sent' '~ ok' '! bad'; head -c 40000 /dev/zero | tr '\0' 'L'; } >MAIL/ACTIVITY.LOG
if need_tmpfs; then
  # A line too long stops the pass (5) before anything is written out;
  # FDFATAL.ERR, no day file that the end of the run gives up, then finds
  # the disk full as the end of the run closes it. A block of it is taken,
  # since a tmpfs of no size would have none.
  head -c 4096 /dev/zero >LOGS/filler
  on_small_disk LOGS 0
  expect_status_zero
  { summary_lines; trap_unknown_screen; printf '\r\n'; } >want
  expect_screen_starts want
  expect_fatal_report "Disk full" "$screen_rest"
  unknown_record 03-16-1996 5 | expect_content kormel.err
  expect_missing LOGS/FDLOG.076
  expect_missing LOGS/FDTRANS.076
  expect_content LOGS/FDFATAL.ERR </dev/null
fi

summary
