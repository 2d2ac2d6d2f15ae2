# Directories that are missing, are files, or cannot be read: the
# destination, the mailer log's, and the current directory itself. The run
# fails where the first name meets it, and writes nothing anywhere else.
source "$(dirname "$0")/fault_helpers.sh"

# setup DEST LOG: a mailer log at LOG (its directory made), kormel.cfg naming
# DEST, and an FDFATAL.ERR of earlier runs in LOGS/.
setup() {
  mkdir -p LOGS "$(dirname "$2")"
  crlf '!error' '*sent' 'plain' >"$2"
  crlf '-- 03-15-1996' '!old' >LOGS/FDFATAL.ERR
  config "$2" Y Y Y N N "$1" 0 end
  keep "$2" LOGS/FDFATAL.ERR kormel.cfg
}

# expect_quiet_76: the three empty lines of 76 and nothing else, no record.
expect_quiet_76() {
  expect_status_zero
  expect_errors
  expect_no_grep screen "error occurred"
  expect_no_grep screen "not found"
  expect_no_fatal_report
  [ "$(tail -c 16 screen | od -An -c | tr -d ' \n')" = 'Working...\r\n\r\n\r\n' ] ||
    fail "the screen does not end in the three line ends: $(tail -c 40 screen | od -An -c)"
}

TEST "a missing destination directory: 76, quietly; nothing is created"
setup NOPE/ ACTIVITY.LOG
run_kormel "$RUN_DATE"
expect_quiet_76
expect_missing NOPE
expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR

TEST "a destination directory that is a file: 76; the file is not touched"
setup LOGS/FDFATAL.ERR/ ACTIVITY.LOG
run_kormel "$RUN_DATE"
expect_quiet_76
expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR
expect_no_outputs ""
expect_failure_line 76 "kormel: cannot append to $CASE_DIR/LOGS/FDFATAL.ERR/FDFATAL.ERR: No such file or directory (error 76)"

TEST "a missing mailer log directory: 76 before any output is touched"
setup LOGS/ ACTIVITY.LOG
config MAIL/ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_quiet_76
expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR
expect_missing LOGS/FDLOG.$DAY
expect_missing LOGS/FDTRANS.$DAY

TEST "a missing mailer log in its directory: 53 with the configuration's message"
setup LOGS/ MAIL/ACTIVITY.LOG
rm MAIL/ACTIVITY.LOG
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors 53
expect_grep screen "File KORMEL.CFG not found in specified directory!"
expect_unchanged LOGS/FDFATAL.ERR
expect_missing LOGS/FDLOG.$DAY
expect_missing LOGS/FDTRANS.$DAY

# closed_directory TITLE DIRECTORY MODE LOG: run as nobody with DIRECTORY
# (LOGS/ or the mailer log's) in MODE: 75, and nothing in LOGS/ changes.
closed_directory() {
  local title=$1 dir=$2 mode=$3 log=$4
  TEST "$title, run as nobody: 75"
  need_nobody || return
  setup LOGS/ "$log"
  chown -R "$NOBODY:$NOGROUP" . && chmod "$mode" "$dir"
  run_kormel_as_nobody "$RUN_DATE"
  chmod 755 "$dir"
  expect_status_zero
  expect_errors 75
  expect_unchanged "$log" LOGS/FDFATAL.ERR
  expect_missing LOGS/FDTRANS.$DAY
  expect_missing LOGS/FDLOG.$DAY
}
closed_directory "a destination directory nobody may not enter (000)" LOGS 000 ACTIVITY.LOG
closed_directory "a destination directory nobody may not write (555)" LOGS 555 ACTIVITY.LOG
closed_directory "a mailer log directory nobody may not enter (000)" MAIL 000 MAIL/ACTIVITY.LOG

TEST "a mailer log directory nobody may enter but not list (311): the exact name is still found"
if need_nobody; then
  setup LOGS/ MAIL/ACTIVITY.LOG
  chown -R "$NOBODY:$NOGROUP" LOGS && chmod 311 MAIL
  run_kormel_as_nobody "$RUN_DATE"
  chmod 755 MAIL
  expect_status_zero
  # The log is found and copied; deleting it in a directory nobody may not
  # write to is refused.
  expect_errors 75
  expect_same LOGS/FDLOG.$DAY MAIL/ACTIVITY.LOG
  expect_unchanged MAIL/ACTIVITY.LOG
fi

# The current directory removed under the run. kormel must not fall back on
# another directory: run as nobody where it can, who could not write to / at
# all, so that no mistake here leaves files in the root of this machine.
TEST "the current directory removed: 76, and no file is read or made anywhere else"
mkdir -p node/LOGS
crlf '!error' >node/LOGS/ACTIVITY.LOG
crlf "$CASE_DIR/node/LOGS/ACTIVITY.LOG" Y Y Y N N "$CASE_DIR/node/LOGS/" 0 end >node/kormel.cfg
cp node/kormel.cfg node/LOGS/kormel.cfg
keep node/LOGS/ACTIVITY.LOG
runner=()
if [ "$(id -u)" = 0 ] && need_nobody; then runner=(as_nobody); chown -R "$NOBODY:$NOGROUP" node; fi
if [ "$case_failed" != skip ]; then
  root_before=$(ls -a / | md5sum)
  # The clock is set before the directory goes: a shell started in a removed
  # directory would say so on standard error, which must hold kormel's line only.
  "${runner[@]}" "$AT_DATE" "$RUN_DATE 10:00:00" \
    bash -c 'mkdir gone && cd gone && rmdir ../gone && exec "$@"' _ "$KORMEL" >screen 2>stderr </dev/null
  status=$?
  expect_status_zero
  expect_no_grep screen "error occurred"
  expect_no_grep screen "Working..."
  expect_no_fatal_report
  [ "$(ls -a / | md5sum)" = "$root_before" ] || fail "the root directory has changed"
  expect_missing kormel.err
  expect_missing node/kormel.err
  expect_unchanged node/LOGS/ACTIVITY.LOG
  expect_no_outputs node/LOGS/
  expect_failure_line 76 "kormel: cannot find the current directory: No such file or directory (error 76)"
fi

TEST "a current directory nobody may not enter (000), run as nobody: the fatal report, nothing written"
if need_nobody; then
  setup LOGS/ ACTIVITY.LOG
  chown -R "$NOBODY:$NOGROUP" . && chmod 000 .
  run_kormel_as_nobody "$RUN_DATE"
  chmod 755 .
  expect_status_zero
  expect_grep screen " An unknown error occurred.  Ending abnormally and cleanly!"
  expect_fatal_report "Path/File access error"
  expect_missing kormel.err
  expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR
  expect_no_outputs ""
fi

summary
