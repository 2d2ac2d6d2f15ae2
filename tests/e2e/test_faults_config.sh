# Hostile configuration files: 10 MB of them, an item that never ends, and
# item 8 on every edge of the number reader. A bad configuration ends the
# run before any output is touched; the mailer log is only ever read.
source "$(dirname "$0")/fault_helpers.sh"

TEN_MB=$((10 * 1000 * 1000))

# A small mailer log and its destination, for the runs that get that far.
log_and_dest() {
  mkdir LOGS
  crlf '!error' '*sent' 'plain' >ACTIVITY.LOG
  keep ACTIVITY.LOG
}

# expect_failed_before_split NUMBER: the run recorded NUMBER and touched nothing.
expect_failed_before_split() {
  expect_status_zero
  expect_errors "$1"
  expect_grep screen " An unknown error occurred.  Ending abnormally and cleanly!"
  expect_no_grep screen "Working..."
  expect_unchanged ACTIVITY.LOG kormel.cfg
  expect_no_outputs LOGS/
}

# expect_good_run: the day's files are made and nothing is recorded.
expect_good_run() {
  expect_status_zero
  expect_errors
  expect_grep screen "Done!"
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n!error\r\n"
  expect_bytes LOGS/FDTRANS.$DAY '*sent\r\n'
  expect_unchanged ACTIVITY.LOG kormel.cfg
}

TEST "a configuration of 10 MB: the nine items are read, the rest never looked at"
log_and_dest
{ crlf ACTIVITY.LOG Y Y N N N LOGS/ 0 end; perl -e 'srand(9); print map { chr(int rand 256) } 1 .. $ARGV[0]' $TEN_MB; } >kormel.cfg
keep kormel.cfg
run_kormel "$RUN_DATE"
expect_good_run

TEST "one endless quoted item of 10 MB is item 1; item 2 is past the end: 62"
log_and_dest
{ printf '"ACTIVITY.LOG\r\n'; yes 'Y,Y,N,N,N,LOGS/,0,end' | head -c $TEN_MB; } >kormel.cfg
keep kormel.cfg
run_kormel "$RUN_DATE"
expect_failed_before_split 62

TEST "an unquoted item of 10 MB that never meets a comma or a CR: 62"
log_and_dest
{ printf 'ACTIVITY.LOG'; yes 'Y Y N N N LOGS/ 0 end' | head -c $TEN_MB; } >kormel.cfg
keep kormel.cfg
run_kormel "$RUN_DATE"
expect_failed_before_split 62

TEST "a destination of 10 MB: the first output name is refused with 64"
log_and_dest
{ crlf ACTIVITY.LOG Y Y N N N; printf '"'; head -c $TEN_MB /dev/zero | tr '\0' d; printf '"\r\n'; crlf 0 end; } >kormel.cfg
keep kormel.cfg
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors 64
expect_unchanged ACTIVITY.LOG kormel.cfg
expect_no_outputs LOGS/
expect_no_outputs ""

TEST "item 8 of ten million digits is too large for a double: 6"
log_and_dest
{ crlf ACTIVITY.LOG Y Y N N N LOGS/; head -c $TEN_MB /dev/zero | tr '\0' 7; printf '\r\n'; crlf end; } >kormel.cfg
keep kormel.cfg
run_kormel "$RUN_DATE"
expect_failed_before_split 6

# item8 VALUE RESULT: item 8 written as VALUE gives a good run ("ok") or the
# error number RESULT before anything is written.
item8() {
  TEST "item 8 of $1: ${2/ok/a good run}"
  log_and_dest
  config ACTIVITY.LOG Y Y N N N LOGS/ "$1" end
  keep kormel.cfg
  run_kormel "$RUN_DATE"
  if [ "$2" = ok ]; then expect_good_run; else expect_failed_before_split "$2"; fi
}
item8 32767 ok
item8 32767.5 6          # halfway goes to the even 32768
item8 32766.5 ok         # and here to the even 32766
item8 32768 6
item8 -32768 ok
item8 -32768.5 ok        # the even neighbour is -32768 itself
item8 -32769 6
item8 -32769.5 6
item8 '&H7FFF' ok
item8 '&H8000' ok        # -32768 as a 16-bit number
item8 '&HFFFF' ok        # -1
item8 '&HFFFF&' 6        # 65535 as a 32-bit number
item8 '&O77777' ok
item8 '&O177777&' 6
item8 1E308 6
item8 1E309 6            # too large for a double
item8 1E-400 ok          # too small: 0
item8 1D4 ok             # 10000
item8 99999999999999999999 6
item8 15.5% 13
item8 15.5 ok            # 16
item8 2E1% 13
item8 '15%' ok

summary
