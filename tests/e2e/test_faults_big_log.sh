# The one big case: a mailer log of 1 GiB, every line sorted and copied; and
# a log of 1 GiB of nothing but NUL bytes, as a crash leaves a file behind.
source "$(dirname "$0")/fault_helpers.sh"

GIB=$((1024 * 1024 * 1024))

TEST "a mailer log of 1 GiB: the day copy is the log, byte for byte, and every line is sorted"
if need_split_model; then
  mkdir LOGS
  mixed_log $GIB >ACTIVITY.LOG
  [ "$(stat -c %s ACTIVITY.LOG)" = $GIB ] || fail "the log was not made"
  config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  cmp ACTIVITY.LOG LOGS/FDLOG.$DAY || fail "the day copy is not the log"
  cmp LOGS/FDFATAL.ERR < <(printf -- '-- %s\r\n' "$DATE_TEXT"; mixed_log_errors $GIB) ||
    fail "FDFATAL.ERR does not hold the log's error lines"
  cmp LOGS/FDTRANS.$DAY < <(mixed_log_history $GIB) || fail "FDTRANS.$DAY does not hold the log's transfer lines"
  rm -f ACTIVITY.LOG LOGS/*
fi

TEST "a mailer log of 1 GiB of NUL bytes gives one empty line"
mkdir LOGS
truncate -s $GIB ACTIVITY.LOG
config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors
expect_bytes LOGS/FDLOG.$DAY '\r\n'
expect_bytes LOGS/FDTRANS.$DAY ''
expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n"
[ "$(stat -c %s ACTIVITY.LOG)" = $GIB ] && [ "$(tr -d '\0' <ACTIVITY.LOG | wc -c)" = 0 ] ||
  fail "the mailer log has changed"

summary
