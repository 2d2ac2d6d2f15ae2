# A destination and a node directory that other accounts may write: what
# another account plants there makes a run fail at most (75), never write,
# read or wait where it would not otherwise. The other account is nobody,
# through setpriv; the run is root's, the account with most to lose.
source "$(dirname "$0")/fault_helpers.sh"

# shared_setup: a mailer log, a destination that everyone may write (as a
# shared spool is), and nobody able to reach the case directory.
shared_setup() {
  need_root || return 1
  chmod o+x "$SCRATCH_ROOT" "$CASE_DIR"
  mkdir LOGS MAIL
  chmod 1777 LOGS
  crlf '!error' '*sent' 'plain' >MAIL/ACTIVITY.LOG
  config MAIL/ACTIVITY.LOG Y Y N N N LOGS/ 0 end
}

# expect_refused TEXT: the run failed with 75 and said why.
expect_refused() {
  expect_status_zero
  expect_errors 75
  expect_failure_line 75 "$1"
}

for name in FDLOG.$DAY FDTRANS.$DAY FDFATAL.ERR; do
  TEST "another account's link at $name: 75, the file it leads to untouched, the link kept"
  shared_setup || continue
  crlf 'precious' >victim
  keep victim MAIL/ACTIVITY.LOG
  as_nobody ln -s ../victim "LOGS/$name" || fail "nobody could not plant the link"
  run_kormel "$RUN_DATE"
  expect_refused "LOGS/$name: A symbolic link that another user owns"
  expect_unchanged victim MAIL/ACTIVITY.LOG
  [ -L "LOGS/$name" ] || fail "the link is gone"
  expect_missing LOGS/.FDLOG.*.tmp
done

TEST "another account's link at the mailer log: nothing is copied"
shared_setup && {
  crlf 'root only' >secret
  chmod 600 secret
  keep secret
  chmod 1777 MAIL
  rm MAIL/ACTIVITY.LOG
  as_nobody ln -s ../secret MAIL/ACTIVITY.LOG || fail "nobody could not plant the link"
  run_kormel "$RUN_DATE"
  expect_refused "MAIL/ACTIVITY.LOG: A symbolic link that another user owns"
  expect_unchanged secret
  [ -L MAIL/ACTIVITY.LOG ] || fail "the link is gone"
  expect_missing LOGS/FDLOG.$DAY
  expect_missing LOGS/FDTRANS.$DAY
}

TEST "another account's link at month.bat: 75, the script it leads to never runs"
shared_setup && {
  config MAIL/ACTIVITY.LOG Y Y N N N LOGS/ 16 end
  mkdir tools
  printf 'echo ran >"%s/marker"\n' "$CASE_DIR" >tools/cleanup.sh
  chmod 1777 "$CASE_DIR"
  as_nobody ln -s tools/cleanup.sh month.bat || fail "nobody could not plant the link"
  run_kormel "$RUN_DATE"
  expect_refused "month.bat: A symbolic link that another user owns"
  expect_missing marker
  [ -L month.bat ] || fail "the link is gone"
}

TEST "the node's own link at a day file is written through, and stays a link"
shared_setup && {
  mkdir real
  ln -s ../real/day LOGS/FDLOG.$DAY
  crlf 'morning' >real/day
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  [ -L LOGS/FDLOG.$DAY ] || fail "the link is gone"
  expect_content real/day < <(crlf 'morning' '!error' '*sent' 'plain')
}

# A FIFO is never opened for reading or writing in a way that waits: the
# run's guard (run_kormel's timeout) would end a run that waits for a writer.
for name in LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY LOGS/FDFATAL.ERR MAIL/ACTIVITY.LOG; do
  TEST "a FIFO at $name: 75 at once"
  shared_setup || continue
  rm -f "$name"
  mkfifo "$name"
  run_kormel "$RUN_DATE"
  [ "$status" != 124 ] || fail "the run waited on the FIFO"
  expect_refused "$name: Not a regular file"
  [ -p "$name" ] || fail "the FIFO is gone"
done

TEST "a FIFO at the configuration: the run goes the way of an unreadable one, without waiting"
shared_setup && {
  rm kormel.cfg
  mkfifo kormel.cfg
  run_kormel "$RUN_DATE"
  [ "$status" != 124 ] || fail "the run waited on the FIFO"
  expect_status_zero
  expect_errors 75
  expect_failure_line 75 "kormel.cfg: Not a regular file"
}

TEST "names planted where the run's temporary files go never stop it"
shared_setup && {
  crlf 'morning' >LOGS/FDLOG.$DAY
  as_nobody sh -c "echo planted >LOGS/.FDLOG.TMP; echo planted >LOGS/.FDTRANS.TMP"
  # nobody's file of the form the run's own take, and a dead one of the
  # run's own user, such as a killed run leaves.
  as_nobody sh -c "echo planted >LOGS/.FDLOG.$DAY.0123456789abcdef.tmp"
  echo left >LOGS/.FDLOG.075.fedcba9876543210.tmp
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_content LOGS/FDLOG.$DAY < <(crlf 'morning' '!error' '*sent' 'plain')
  expect_content LOGS/.FDLOG.TMP <<<planted
  expect_content LOGS/.FDLOG.$DAY.0123456789abcdef.tmp <<<planted
  expect_missing LOGS/.FDLOG.075.fedcba9876543210.tmp
  [ "$(ls -A LOGS | wc -l)" = 6 ] || fail "LOGS holds: $(ls -A LOGS | tr '\n' ' ')"
}

TEST "no temporary file is ever readable by others: created 0600, its mode given only when complete"
shared_setup && {
  crlf 'morning' >LOGS/FDLOG.$DAY
  chmod 644 LOGS/FDLOG.$DAY
  timeout 120 strace -f -qq -o trace -e trace=openat,write,fchmod,rename \
    "$AT_DATE" "$RUN_DATE 10:00:00" "$KORMEL" >screen 2>stderr </dev/null
  status=$?
  expect_status_zero
  expect_errors
  created=$(grep -c 'openat(.*\.tmp", O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0600) = ' trace)
  [ "$created" = 2 ] || fail "not two temporary files made 0600: $(grep '\.tmp' trace | head -5)"
  # Nothing is written to a temporary file after it was made readable.
  awk '/fchmod\(/ { split($2, a, /[(,]/); open[a[2]] = 1; next }
       /write\(/ { split($2, a, /[(,]/); if (open[a[2]]) bad = 1 }
       /rename\(/ { delete open }
       END { exit bad }' trace || fail "a temporary file was written to after it was made readable"
  [ "$(stat -c %a LOGS/FDLOG.$DAY)" = 644 ] || fail "the day copy did not get its old mode"
}

TEST "an ordinary user's run that would take another user's day file from them: 75, the file kept"
if need_nobody; then
  mkdir LOGS MAIL
  crlf '*sent' >MAIL/ACTIVITY.LOG
  config MAIL/ACTIVITY.LOG N N N N N LOGS/ 0 end
  chown -R "$NOBODY:$NOGROUP" .
  # root's day file, which nobody may write but could not give back to root.
  crlf 'morning' >LOGS/FDLOG.$DAY
  chmod 666 LOGS/FDLOG.$DAY
  keep LOGS/FDLOG.$DAY
  run_kormel_as_nobody "$RUN_DATE"
  expect_refused "LOGS/FDLOG.$DAY: Operation not permitted"
  expect_unchanged LOGS/FDLOG.$DAY
  [ "$(stat -c %U LOGS/FDLOG.$DAY)" = root ] || fail "the day file is no longer root's"
  expect_missing LOGS/.FDLOG.*.tmp
fi

TEST "a day copy whose name has 129 characters is written"
shared_setup && {
  # C: and the host path: 129 characters with FDLOG.076.
  long=$CASE_DIR/
  pad=$((129 - 2 - ${#long} - 1 - 9))
  if [ "$pad" -lt 1 ]; then
    SKIP "the case directory's path is too long for the case"
  else
    long=$long$(printf '%*s' "$pad" '' | tr ' ' 'D')/
    mkdir "$long"
    # FDFATAL.ERR and FDTRANS.076 would be longer: only the day copy is written.
    config MAIL/ACTIVITY.LOG N N N N N "$long" 0 end
    [ "$(printf 'C:%sFDLOG.%s' "$long" "$DAY" | wc -c)" = 129 ] || fail "the name is not 129 characters long"
    run_kormel "$RUN_DATE"
    expect_status_zero
    expect_errors
    expect_content "${long}FDLOG.$DAY" MAIL/ACTIVITY.LOG
  fi
}

summary
