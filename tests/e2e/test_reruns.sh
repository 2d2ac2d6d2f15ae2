# A second run on the same day, on real files: the day copy and FDTRANS keep
# the first run's lines and hold every line once, whether the mailer log was
# deleted in between or kept; the leap day that shares its day number with 1
# March; the same day number a year later; and what a rerun that cannot
# write its day files leaves behind. No archiving: items 5 and 6 are "N".
#
# The run date comes from libfaketime; file times are the file system's own,
# so "an earlier day" is made with touch.
source "$(dirname "$0")/fault_helpers.sh"

# log SEED COUNT: COUNT mailer log lines of every kind the splitter sorts,
# the same for the same seed, each with its number so that no two are alike.
log() {
  perl -e 'srand($ARGV[0]); my @kind = ("!", "*", "+", "~", "\$", "%", " ", " ", "");
    for my $n (1 .. $ARGV[1]) { my $k = $kind[rand @kind];
      printf "%s %02d:%02d line %d of log %d\r\n", $k, $n / 60 % 24, $n % 60, $n, $ARGV[0] }' "$1" "$2"
}

# history LOG, errors LOG: what FDTRANS and FDFATAL.ERR (behind its header)
# get from the lines of LOG.
history() { split_model "$1" model Y Y "$DATE_TEXT" >/dev/null && cat model/FDTRANS; }
errors() { split_model "$1" model Y Y "$DATE_TEXT" >/dev/null && tail -n +2 model/FDFATAL; }

# earlier_day FILE...: gives the files the time of yesterday noon.
earlier_day() { touch -d "$(date -d yesterday +%Y-%m-%d) 12:00" "$@"; }

TEST "two runs on one day, the log deleted in between: each day file holds both runs' lines once, in order"
if need_split_model; then
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  log 1 500 >ACTIVITY.LOG
  cp ACTIVITY.LOG morning
  run_kormel "$RUN_DATE"
  expect_missing ACTIVITY.LOG
  log 2 700 >ACTIVITY.LOG
  cp ACTIVITY.LOG evening
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_missing ACTIVITY.LOG
  expect_content LOGS/FDLOG.$DAY < <(cat morning evening)
  expect_content LOGS/FDTRANS.$DAY < <(history morning; history evening)
  expect_content LOGS/FDFATAL.ERR < <(crlf "-- $DATE_TEXT"; errors morning; crlf "-- $DATE_TEXT"; errors evening)
  expect_no_temporaries LOGS
fi

TEST "two runs on one day, the log kept (item 4 No): each day file holds the whole log once"
if need_split_model; then
  mkdir LOGS
  config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
  log 3 500 >ACTIVITY.LOG
  # The mail program is still writing its last line at the first run.
  printf '* 23:59 a line not yet' >>ACTIVITY.LOG
  run_kormel "$RUN_DATE"
  expect_content LOGS/FDLOG.$DAY < <(cat ACTIVITY.LOG; printf '\r\n')
  errors ACTIVITY.LOG >first.errors
  printf ' whole\r\n' >>ACTIVITY.LOG
  log 4 300 >>ACTIVITY.LOG
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  expect_content LOGS/FDTRANS.$DAY < <(history ACTIVITY.LOG)
  # FDFATAL.ERR is cumulative: each run adds its header and the lines it read.
  expect_content LOGS/FDFATAL.ERR < <(crlf "-- $DATE_TEXT"; cat first.errors; crlf "-- $DATE_TEXT"; errors ACTIVITY.LOG)
  expect_no_temporaries LOGS
fi

TEST "a run that kept the log with 70 (text behind its end-of-file mark), then two reruns: the log once"
if need_split_model; then
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  log 5 200 >ACTIVITY.LOG
  cp ACTIVITY.LOG read
  printf '\032garbage the mail program left' >>ACTIVITY.LOG
  run_kormel "$RUN_DATE"
  expect_errors 70
  expect_same LOGS/FDLOG.$DAY read
  run_kormel "$RUN_DATE"
  expect_errors 70 70
  expect_same LOGS/FDLOG.$DAY read
  # The mail program mends its log and goes on: the next run takes it all.
  cp read ACTIVITY.LOG
  log 6 100 >>ACTIVITY.LOG
  cp ACTIVITY.LOG whole
  run_kormel "$RUN_DATE"
  expect_errors 70 70
  expect_missing ACTIVITY.LOG
  expect_same LOGS/FDLOG.$DAY whole
  expect_content LOGS/FDTRANS.$DAY < <(history whole)
fi

TEST "29 February then 1 March 2024, the log deleted: FDLOG.060 and FDTRANS.060 hold both days"
if need_split_model; then
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  log 7 400 >ACTIVITY.LOG
  cp ACTIVITY.LOG feb29
  run_kormel 2024-02-29
  earlier_day LOGS/FDLOG.060 LOGS/FDTRANS.060
  log 8 400 >ACTIVITY.LOG
  cp ACTIVITY.LOG mar01
  run_kormel 2024-03-01
  expect_status_zero
  expect_errors
  expect_content LOGS/FDLOG.060 < <(cat feb29 mar01)
  expect_content LOGS/FDTRANS.060 < <(history feb29; history mar01)
  expect_content LOGS/FDFATAL.ERR < <(crlf "-- 02-29-2024"; errors feb29; crlf "-- 03-01-2024"; errors mar01)
fi

TEST "a run that starts before midnight (23:59:30) and writes after it follows its own day's files of 23:55"
if need_split_model; then
  # The run's clock starts yesterday just before midnight; the file system's
  # clock, which dates the files it writes, is already on today. Half a
  # minute before midnight rather than one second, so that a slow start on a
  # busy machine still reads yesterday's date.
  day=$(date -d yesterday +%Y-%m-%d)
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  log 9 300 >ACTIVITY.LOG
  cp ACTIVITY.LOG earlier
  run_kormel "$day"
  trans=$(ls LOGS/FDTRANS.*) copy=$(ls LOGS/FDLOG.*)
  touch -d "$day 23:55" "$trans" "$copy"
  log 10 300 >ACTIVITY.LOG
  cp ACTIVITY.LOG later
  timeout "$HANG_GUARD" "$AT_DATE" "$day 23:59:30" "$KORMEL" >screen 2>stderr </dev/null
  status=$?
  expect_status_zero
  expect_errors
  [ "$(stat -c %Y "$trans")" -ge "$(date -d "$day + 1 day 00:00" +%s)" ] ||
    fail "$trans was not written after midnight"
  expect_content "$trans" < <(history earlier; history later)
  expect_content "$copy" < <(cat earlier later)
  expect_no_temporaries LOGS
fi

TEST "day files dated tomorrow (a clock set back) are followed, not replaced"
if need_split_model; then
  today=$(date +%Y-%m-%d)
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  log 11 300 >ACTIVITY.LOG
  cp ACTIVITY.LOG earlier
  run_kormel "$today"
  trans=$(ls LOGS/FDTRANS.*) copy=$(ls LOGS/FDLOG.*)
  touch -d "$(date -d tomorrow +%Y-%m-%d) 12:00" "$trans" "$copy"
  log 12 300 >ACTIVITY.LOG
  cp ACTIVITY.LOG later
  run_kormel "$today"
  expect_status_zero
  expect_errors
  expect_content "$trans" < <(history earlier; history later)
  expect_content "$copy" < <(cat earlier later)
fi

TEST "day files of an earlier day are replaced: a year before, or the day before when that has another number"
mkdir LOGS
config ACTIVITY.LOG N Y Y N N LOGS/ 0 end
# Run date, its day number (2024 is off the leap list), when the old files changed.
for when in "2024-03-01 060 1 year ago" "1996-03-16 076 yesterday" "2024-03-02 061 yesterday" \
  "2024-03-01 060 2 days ago"; do
  read -r date day changed <<<"$when"
  crlf '*old' >"LOGS/FDLOG.$day"
  crlf '*old' >"LOGS/FDTRANS.$day"
  touch -d "$(date -d "$changed" +%Y-%m-%d) 12:00" "LOGS/FDLOG.$day" "LOGS/FDTRANS.$day"
  crlf '*new' >ACTIVITY.LOG
  run_kormel "$date"
  expect_bytes "LOGS/FDLOG.$day" '*new\r\n'
  expect_bytes "LOGS/FDTRANS.$day" '*new\r\n'
  rm "LOGS/FDLOG.$day" "LOGS/FDTRANS.$day"
done
expect_errors

TEST "a day file kept its permission bits, and a link to it stays a link"
mkdir LOGS real
config ACTIVITY.LOG N Y Y N N LOGS/ 0 end
crlf '*morning' >real/history
chmod 640 real/history
ln -s ../real/history LOGS/FDTRANS.$DAY
crlf '*morning' >LOGS/FDLOG.$DAY
chmod 604 LOGS/FDLOG.$DAY
crlf '*evening' >ACTIVITY.LOG
run_kormel "$RUN_DATE"
expect_errors
[ -L LOGS/FDTRANS.$DAY ] || fail "FDTRANS.$DAY is no link any more"
expect_bytes real/history '*morning\r\n*evening\r\n'
expect_bytes LOGS/FDLOG.$DAY '*morning\r\n*evening\r\n'
[ "$(stat -c %a real/history LOGS/FDLOG.$DAY | tr '\n' ' ')" = "640 604 " ] ||
  fail "the permission bits are $(stat -c %a real/history LOGS/FDLOG.$DAY | tr '\n' ' ')"
expect_no_temporaries LOGS
[ -z "$(find real -name '.*')" ] || fail "left behind in real/: $(find real -name '.*')"

TEST "stand-ins a killed run left behind are removed by the next run, whatever its day"
mkdir LOGS
config ACTIVITY.LOG N Y N N N LOGS/ 0 end
printf 'half a day cop' >LOGS/.FDLOG.076.0123456789abcdef.tmp
printf '*half a histo' >LOGS/.FDTRANS.076.0123456789abcdef.tmp
crlf '*new day' >ACTIVITY.LOG
run_kormel 1996-03-17
expect_errors
expect_bytes LOGS/FDLOG.077 '*new day\r\n'
expect_bytes LOGS/FDTRANS.077 '*new day\r\n'
expect_no_temporaries LOGS

# What a rerun that cannot write its day files leaves: the number an open of
# the day file raises, and nothing written anywhere.
cannot_rerun() {
  local what=$1 number=$2
  TEST "$what, run as nobody: $number, and nothing is written"
  need_nobody || return
  mkdir LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  crlf '!new' '*new' >ACTIVITY.LOG
  crlf '-- 03-15-1996' '!old' >LOGS/FDFATAL.ERR
  crlf '*morning' >LOGS/FDTRANS.$DAY
  crlf '*morning' >LOGS/FDLOG.$DAY
  chown -R "$NOBODY:$NOGROUP" .
  case $what in
    "an old day copy nobody may not read") chmod 200 LOGS/FDLOG.$DAY ;;
    "a destination nobody may not create files in") chown root LOGS ;;
  esac
  keep ACTIVITY.LOG LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
  run_kormel_as_nobody "$RUN_DATE"
  chmod 644 LOGS/FDLOG.$DAY
  expect_status_zero
  expect_errors "$number"
  expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
  expect_no_temporaries LOGS
}
cannot_rerun "an old day copy nobody may not read" 75
cannot_rerun "a destination nobody may not create files in" 75

summary
