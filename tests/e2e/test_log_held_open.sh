# The mailer log is deleted only while no other program holds it open: a mail
# program that keeps writing into a deleted log loses every later line. Real
# processes hold the log; a preloaded library stops the run at the rename
# that takes the log away, for the program that opens the log just then and
# for the run killed there.
source "$(dirname "$0")/fault_helpers.sh"

PAUSE_LIBRARY=$(dirname "$KORMEL")/kormel_pause_deletion.so
LOG_LINES=$'* 10:00:00 Sent file FDLOG03.ZIP to 2:5020/52\r\n! 10:00:01 Session aborted\r\n'

# A node whose kormel.cfg deletes ACTIVITY.LOG after copying it into LOGS/.
make_node() {
  mkdir LOGS
  printf '%s' "$LOG_LINES" >ACTIVITY.LOG
  cp ACTIVITY.LOG original
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
}

# hold HOW: a process that holds ACTIVITY.LOG open, in $holder once it has.
hold() {
  case $1 in
    writing) sleep 300 3>>ACTIVITY.LOG & ;;
    reading) sleep 300 3<ACTIVITY.LOG & ;;
    tail) tail -f ACTIVITY.LOG >/dev/null & ;;
  esac
  holder=$!
  local tries=0
  until ls -l "/proc/$holder/fd" 2>/dev/null | grep -q "$PWD/ACTIVITY.LOG"; do
    tries=$((tries + 1))
    [ "$tries" -lt 500 ] || { fail "the holder never opened the log"; return 1; }
    sleep 0.01
  done
}
release() { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }

# expect_held: the run kept the log as it was, with 70, and said why.
expect_held() {
  expect_status_zero
  expect_errors 70
  expect_failure_line 70 "cannot delete $PWD/ACTIVITY.LOG: Another program has it open"
  expect_same ACTIVITY.LOG original
  expect_same LOGS/FDLOG.$DAY original
}

# expect_deleted: the run went through and the log is gone.
expect_deleted() {
  expect_status_zero
  expect_errors
  expect_grep screen "Done!"
  expect_missing ACTIVITY.LOG
  expect_same LOGS/FDLOG.$DAY original
}

# A second run of the day, as the node would make it: its own error log.
rerun() { rm -f kormel.err; run_kormel "$RUN_DATE"; }

for how in writing reading tail; do
  TEST "a log held open for $how is kept with 70, and deleted once it is let go"
  make_node
  if hold "$how"; then
    run_kormel "$RUN_DATE"
    expect_held
    release
    rerun
    expect_deleted
  fi
done

# pause_run WHERE: starts a run that stops at the rename of the deletion
# (before or after it); $run is the run, which has stopped once paused exists.
pause_run() {
  rm -f paused go
  PAUSE_DELETION=$1 PAUSE_DELETION_DIR=$PWD LD_PRELOAD=$PAUSE_LIBRARY run_kormel "$RUN_DATE" &
  run=$!
  local tries=0
  until [ -e paused ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] || { fail "the run never came to the deletion"; return 1; }
    sleep 0.01
  done
}
# The mail program's next line, appended as it appends them: open, write, close.
append_line() { printf '* 10:05:00 Connected to 2:5020/52\r\n' >>ACTIVITY.LOG; }
finish_run() { touch go; wait "$run"; status=$?; }

TEST "a program that opens the log before kormel renames it waits, and its line stays in the log"
make_node
if pause_run before; then
  inode=$(stat -c %i ACTIVITY.LOG)
  append_line &
  opener=$!
  # The open waits for kormel's lease to break: then the rename goes ahead.
  tries=0
  until grep -q "LEASE  BREAKING .*:$inode " /proc/locks; do
    tries=$((tries + 1))
    [ "$tries" -lt 1000 ] || { fail "the open never waited for the lease"; break; }
    sleep 0.01
  done
  finish_run
  wait "$opener"
  expect_status_zero
  expect_errors 70
  expect_failure_line 70 "Another program has it open"
  expect_content ACTIVITY.LOG < <(cat original; printf '* 10:05:00 Connected to 2:5020/52\r\n')
  expect_same LOGS/FDLOG.$DAY original
  [ -z "$(ls -A | grep kormel-)" ] || fail "a renamed log was left: $(ls -A | grep kormel-)"
fi

TEST "a program that opens the log after kormel has renamed it begins a new log, and kormel deletes the old"
make_node
if pause_run after; then
  append_line
  finish_run
  expect_status_zero
  expect_errors
  expect_grep screen "Done!"
  expect_same LOGS/FDLOG.$DAY original
  expect_bytes ACTIVITY.LOG '* 10:05:00 Connected to 2:5020/52\r\n'
  [ -z "$(ls -A | grep kormel-)" ] || fail "a renamed log was left: $(ls -A | grep kormel-)"
fi

TEST "another user's log that a reader holds: root keeps it with 70, a user without the lease right deletes it by size and time"
if need_nobody; then
  make_node
  chown -R "$NOBODY:$NOGROUP" LOGS
  chown 4242:4242 ACTIVITY.LOG
  chmod 666 ACTIVITY.LOG
  if hold reading; then
    # root may take a lease on any file.
    run_kormel "$RUN_DATE"
    expect_held
    rm -f kormel.err LOGS/*
    # nobody may not (EACCES): what the splitter saw alone decides.
    run_kormel_as_nobody "$RUN_DATE"
    expect_deleted
    release
  fi
fi

TEST "the log of a run killed between its rename and its unlink keeps the next runs from deleting a log until it is dealt with"
make_node
{ PAUSE_DELETION=die LD_PRELOAD=$PAUSE_LIBRARY run_kormel "$RUN_DATE"; } 2>/dev/null
[ "$status" = 137 ] || fail "the run was not killed at the deletion: status $status"
leftover=$(ls -A | grep '^\.ACTIVITY\.LOG\.kormel-' | head -1)
if [ -z "$leftover" ]; then
  fail "the killed run left no renamed log: $(ls -A | tr '\n' ' ')"
else
  expect_missing ACTIVITY.LOG
  expect_same "$leftover" original
  # The mail program begins a new log; the next run copies it and keeps it.
  append_line
  cp ACTIVITY.LOG new-log
  rm -f kormel.err
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors 75
  expect_failure_line 75 "cannot delete $PWD/ACTIVITY.LOG: A run stopped while it deleted the log left $PWD/$leftover"
  expect_same ACTIVITY.LOG new-log
  expect_same "$leftover" original
  # The sysop puts the lines back where they belong; the runs go on.
  cat "$leftover" ACTIVITY.LOG >joined && cat joined >ACTIVITY.LOG && rm "$leftover"
  rerun
  expect_status_zero
  expect_errors
  expect_missing ACTIVITY.LOG
fi

TEST "a file of another account under a renamed log's name does not stop the deletion"
if need_root; then
  make_node
  printf 'planted\r\n' >.ACTIVITY.LOG.kormel-0000000000000000
  chown 4242:4242 .ACTIVITY.LOG.kormel-0000000000000000
  run_kormel "$RUN_DATE"
  expect_deleted
  expect_bytes .ACTIVITY.LOG.kormel-0000000000000000 'planted\r\n'
fi

summary
