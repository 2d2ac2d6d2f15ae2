# Paths every node meets sooner or later, on real files: a mailer log whose
# name begins with a dot, a mailer log that is a symbolic link, archiving in
# a working directory so deep that the archive's full name passes the
# 129 characters of the file rules, and an FDFATAL.ERR whose last line a
# killed run left unended.
source "$(dirname "$0")/fault_helpers.sh"

TEST "a mailer log named with a leading dot is read, and deleted when asked"
mkdir LOGS MAIL
crlf '!error' '*sent' plain >MAIL/.act.log
cp MAIL/.act.log read
config MAIL/.act.log Y Y Y N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors
expect_missing MAIL/.act.log
expect_same LOGS/FDLOG.$DAY read
expect_bytes LOGS/FDTRANS.$DAY '*sent\r\n'

TEST "a mailer log that is a symbolic link: the file it leads to is deleted, the link stays"
mkdir LOGS MAIL spool
crlf '!error' '*sent' plain >spool/frontdoor.log
cp spool/frontdoor.log read
ln -s ../spool/frontdoor.log MAIL/ACTIVITY.LOG
config MAIL/ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors
expect_same LOGS/FDLOG.$DAY read
[ -L MAIL/ACTIVITY.LOG ] || fail "the link is gone"
expect_missing spool/frontdoor.log
# The mail program begins its log anew where the link leads: the next run reads it.
crlf '*again' >spool/frontdoor.log
run_kormel 1996-03-17
expect_errors
expect_bytes LOGS/FDLOG.077 '*again\r\n'
expect_missing spool/frontdoor.log

TEST "a link to a log that changed after it was read: 70, and both stay"
mkdir LOGS MAIL spool bin
crlf '*sent' >spool/frontdoor.log
ln -s ../spool/frontdoor.log MAIL/ACTIVITY.LOG
# An archiver stands in for the mail program, writing while kormel waits.
printf '#!/bin/sh\nprintf "*later\\r\\n" >>%q\nexit 0\n' "$CASE_DIR/spool/frontdoor.log" >bin/PKZIP
chmod +x bin/PKZIP
: >LOGS/FDLOG03.ZIP
config MAIL/ACTIVITY.LOG N N Y Z M LOGS/ 0 end
PATH=$CASE_DIR/bin:$PATH run_kormel "$RUN_DATE"
expect_status_zero
expect_errors 70
[ -L MAIL/ACTIVITY.LOG ] || fail "the link is gone"
expect_bytes spool/frontdoor.log '*sent\r\n*later\r\n'

TEST "archiving where the archive's full name passes 129 characters but the command is short"
# The day copy's completed name C:\...\L\FDLOG.076 is exactly 129
# characters: the working directory's 115, and 14 more; the monthly
# archive's, C:\...\L\FDLOG03.ZIP, is 131. The command is 31 characters.
here=$(pwd -P)
if [ ${#here} -gt 113 ]; then
  SKIP "the scratch directory $here is too deep already"
elif need_archive_step; then
  deep=$here/$(printf 'd%.0s' $(seq $((115 - ${#here} - 1))))
  mkdir -p "$deep/L" && cd "$deep" || exit 1
  # A mailer log of a short name, whose own full name keeps to the rule.
  crlf '*sent' plain >A.LOG
  cp A.LOG "$CASE_DIR/read"
  config A.LOG N N Y Z M L/ 0 end
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_grep screen "Done!"
  expect_missing A.LOG
  expect_missing L/FDLOG.$DAY
  archive_member L/FDLOG03.ZIP FDLOG.$DAY | cmp -s - "$CASE_DIR/read" ||
    fail "FDLOG03.ZIP does not hold the day copy"
  # One character more, and the day copy itself breaks the rule: 64, nothing made.
  mkdir LL
  crlf '*sent' >A.LOG
  config A.LOG N N Y Z M LL/ 0 end
  run_kormel "$RUN_DATE"
  expect_errors 64
  expect_exists A.LOG
  [ -z "$(ls -A LL)" ] || fail "LL holds $(ls -A LL)"
fi

TEST "FDFATAL.ERR with a torn last line: the next header starts a line of its own"
mkdir LOGS
config ACTIVITY.LOG Y N N N N LOGS/ 0 end
crlf '!new' >ACTIVITY.LOG
long=$(printf 'x%.0s' $(seq 200))
# Earlier text (as printf writes it), what the run must make of it, and what
# stays behind the new text: bytes behind a mark that it does not cover.
while IFS='|' read -r before after behind; do
  printf -- "$before" >LOGS/FDFATAL.ERR
  run_kormel "$RUN_DATE"
  expect_bytes LOGS/FDFATAL.ERR "$after-- $DATE_TEXT\r\n!new\r\n$behind"
done <<EOF
!torn|!torn\r\n|
!torn\r|!torn\r\n|
!whole\r\n|!whole\r\n|
!torn\032|!torn\r\n|
!whole\r\n\032|!whole\r\n|
\032||
$long\r\n${long:0:70}\032${long:0:127}|$long\r\n${long:0:70}\r\n|${long:0:105}
EOF
rm LOGS/FDFATAL.ERR
run_kormel "$RUN_DATE"
expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n!new\r\n"
expect_errors

summary
