# kormel killed outright (SIGKILL) at points all over a large split, and
# over the archiving step, then run again; and a screen nobody reads any more.
# At every point the mailer log is intact, or a complete day copy or archive
# holds all of its lines: never are both missing.
source "$(dirname "$0")/fault_helpers.sh"

RANDOM=1996    # the same points on every run of the suite

# kill_after SECONDS: runs kormel on the run date and kills it (SIGKILL)
# that long after its start, unless it has ended by then. timeout, kormel's
# parent, sends the signal, so it never reaches a process that merely got
# kormel's pid later, nor what kormel started (an archiver goes on by
# itself); those hold kormel's standard output, so the pipe to cat ends only
# when they have all ended too. at_date becomes kormel itself (exec), so
# timeout keeps real time and kills kormel, nothing in between.
kill_after() {
  timeout --foreground -s KILL "$1" "$AT_DATE" "$RUN_DATE 10:00:00" \
    "$KORMEL" 2>>stderr </dev/null | cat >>screen
}
# milliseconds_of_run DIR: how long one whole run takes in DIR.
milliseconds_of_run() {
  local start end
  start=$(date +%s%N)
  (cd "$1" && run_kormel "$RUN_DATE")
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000))"
}
# points MILLISECONDS COUNT: COUNT random delays, in seconds, up to a fifth
# beyond MILLISECONDS.
points() {
  local i ms
  for ((i = 0; i < $2; i++)); do
    ms=$((1 + RANDOM * $1 * 12 / 10 / 32768))    # never 0, which timeout takes for none
    printf '%d.%03d\n' $((ms / 1000)) $((ms % 1000))
  done
}
# expect_records_only NUMBER...: kormel.err holds trap records of these numbers only.
expect_records_only() {
  [ -e kormel.err ] || return 0
  local n
  n=$(grep -a -c '^Error number - ' kormel.err)
  [ "$(grep -a -c -E "^Error number - ($(IFS='|'; echo "$*")) " kormel.err)" = "$n" ] ||
    fail "kormel.err: $(tr '\r\n' ' |' <kormel.err | head -c 300)"
}

# kill_at_points COUNT: times one whole run (on a link to ACTIVITY.LOG, in a
# directory of its own), then kills COUNT runs at random points of that time.
# After each, no line of the mailer log (kept as "original") may be lost. The
# only record a killed run may leave is 53, of a run after one that finished
# and deleted the log.
kill_at_points() {
  local ms delay
  mkdir ref && cp kormel.cfg ref/ && ln ACTIVITY.LOG ref/ && mkdir ref/LOGS
  ms=$(milliseconds_of_run ref)
  rm -rf ref
  for delay in $(points "$ms" "$1"); do
    kill_after "$delay"
    expect_no_line_lost original ACTIVITY.LOG LOGS/
  done
  expect_records_only 53
}

TEST "SIGKILL at points all over the split of a 200 MiB log, then a whole run"
if need_split_model; then
  mkdir LOGS
  mixed_log $((200 * 1024 * 1024)) >ACTIVITY.LOG
  cp ACTIVITY.LOG original
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  kill_at_points 8
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_no_line_lost original ACTIVITY.LOG LOGS/
  expect_same LOGS/FDLOG.$DAY original
  expect_content LOGS/FDTRANS.$DAY < <(mixed_log_history $((200 * 1024 * 1024)))
  # The killed runs each left a header and some of the "!" lines; the last
  # run's part, at the end, is whole.
  section=$(mktemp)
  { printf -- '-- %s\r\n' "$DATE_TEXT"; mixed_log_errors $((200 * 1024 * 1024)); } >"$section"
  tail -c "$(stat -c %s "$section")" LOGS/FDFATAL.ERR | cmp -s - "$section" ||
    fail "FDFATAL.ERR does not end with the whole run's lines"
  head -c 15 LOGS/FDFATAL.ERR | cmp -s - <(printf -- '-- %s\r\n' "$DATE_TEXT") ||
    fail "FDFATAL.ERR does not begin with a header"
  rm -f "$section"
fi

# The archiving step: the day copy archived, then deleted, then the log.
kill_while_archiving() {
  local letter=$1 extension=$2
  TEST "SIGKILL at points all over a run that archives with $extension, then a whole run"
  need_archive_step || return
  mkdir LOGS
  random_lines 1996 16384 >chunk
  for i in $(seq 24); do cat chunk; done >ACTIVITY.LOG
  rm chunk
  cp ACTIVITY.LOG original
  config ACTIVITY.LOG N N Y "$letter" M LOGS/ 0 end
  kill_at_points 6
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_no_line_lost original ACTIVITY.LOG LOGS/
  expect_missing ACTIVITY.LOG
  expect_missing LOGS/FDLOG.$DAY
  archive_member "LOGS/FDLOG03.$extension" FDLOG.$DAY | cmp -s - original ||
    fail "FDLOG03.$extension does not hold the whole day copy"
}
kill_while_archiving Z ZIP
kill_while_archiving L LZH
kill_while_archiving A ARJ

# A rerun on the same day, after the morning's run deleted its log: killed at
# points all over it, it leaves each day file as the morning's run left it or
# as the rerun makes it, never a torn one; a log it did not get to delete
# stays whole. The stand-ins a killed run leaves are removed by the next run.
TEST "SIGKILL at points all over a rerun on the same day: the old day files or the new ones, never a torn one"
mkdir LOGS old new
config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
mixed_log $((32 * 1024 * 1024)) >ACTIVITY.LOG
run_kormel "$RUN_DATE"
[ ! -e ACTIVITY.LOG ] && [ ! -e kormel.err ] || fail "the morning's run failed"
{ crlf '  the evening log begins'; mixed_log $((96 * 1024 * 1024)); } >evening
cp -p LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY LOGS/FDFATAL.ERR old/
# The whole rerun gives the new files, and how long it takes.
mkdir ref && cp -p kormel.cfg ref/ && cp -p -r old ref/LOGS && cp evening ref/ACTIVITY.LOG
ms=$(milliseconds_of_run ref)
cp ref/LOGS/FDLOG.$DAY ref/LOGS/FDTRANS.$DAY new/
cmp -s new/FDLOG.$DAY <(cat old/FDLOG.$DAY evening) || fail "the whole rerun did not add the evening's lines"
rm -rf ref
kept_old=0 took_new=0
RANDOM=2024
for delay in $(points "$ms" 12); do
  # The day as the morning's run left it; a stand-in a killed run left stays.
  cp -p old/* LOGS/ && cp evening ACTIVITY.LOG
  kill_after "$delay"
  for f in FDLOG.$DAY FDTRANS.$DAY; do
    cmp -s "LOGS/$f" "old/$f" || cmp -s "LOGS/$f" "new/$f" || fail "$f is torn after a kill at $delay s"
  done
  # Each day file takes its place in turn; the log goes only after both.
  if [ -e ACTIVITY.LOG ]; then
    cmp -s ACTIVITY.LOG evening || fail "at $delay s the log is no longer whole"
  else
    cmp -s LOGS/FDLOG.$DAY new/FDLOG.$DAY && cmp -s LOGS/FDTRANS.$DAY new/FDTRANS.$DAY ||
      fail "lines lost at $delay s: the log is gone, and an old day file stayed"
  fi
  if cmp -s LOGS/FDLOG.$DAY old/FDLOG.$DAY; then kept_old=$((kept_old + 1)); else took_new=$((took_new + 1)); fi
  expect_prefix old/FDFATAL.ERR LOGS/FDFATAL.ERR
done
echo "  (a whole rerun took $ms ms; kills that left the old day copy: $kept_old, the new one: $took_new)"
expect_records_only
cp -p old/* LOGS/ && cp evening ACTIVITY.LOG
run_kormel "$RUN_DATE"
expect_status_zero
expect_missing ACTIVITY.LOG
expect_same LOGS/FDLOG.$DAY new/FDLOG.$DAY
expect_same LOGS/FDTRANS.$DAY new/FDTRANS.$DAY
expect_no_temporaries LOGS

TEST "the screen's reader goes away at once: the run still does its work"
mkdir LOGS
crlf '!error' '*sent' 'plain' >ACTIVITY.LOG
config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
keep ACTIVITY.LOG
"$AT_DATE" "$RUN_DATE 10:00:00" "$KORMEL" 2>stderr </dev/null | true
status=${PIPESTATUS[0]}
expect_status_zero
expect_errors
expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n!error\r\n"
expect_bytes LOGS/FDTRANS.$DAY '*sent\r\n'
expect_unchanged ACTIVITY.LOG

summary
