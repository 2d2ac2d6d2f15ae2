# The mail program goes on writing its log while kormel reads it. Every line
# it wrote must be somewhere afterwards: in the day copy, or still in the log
# when the log changed after the pass had read to its end.
source "$(dirname "$0")/fault_helpers.sh"

# The mail program: appends numbered "!" and "*" lines to LOG, each in two
# writes with a pause between (so a line may be caught half written), opening
# and closing the log for each, until STOP exists; WRITTEN gets the same lines.
start_mailer() {
  perl -e 'use Fcntl; use Time::HiRes qw(sleep);
    my ($log, $written, $stop) = @ARGV; my $n = 0;
    open(my $copy, ">:raw", $written) or die; $copy->autoflush(1);
    until (-e $stop) {
      my $line = sprintf("%s appended line %06d, sent to 2:5020/52\r\n", $n % 2 ? "!" : "*", $n++);
      my $half = int(length($line) / 2);
      for my $part (substr($line, 0, $half), substr($line, $half)) {
        sysopen(my $fh, $log, O_WRONLY | O_APPEND | O_CREAT) or die;
        syswrite($fh, $part); close $fh; sleep 0.0002;
      }
      print $copy $line;
    }' "$1" "$2" "$3" &
  mailer=$!
}
stop_mailer() { touch "$1"; wait "$mailer"; }


grows_during_run() {
  local delete=$1
  mkdir LOGS
  yes $'* 10:00:00 Sent file FDLOG03.ZIP to 2:5020/52, 12345 bytes, cps 3000\r' | head -c $((100 * 1024 * 1024)) >ACTIVITY.LOG
  cp ACTIVITY.LOG original
  config ACTIVITY.LOG Y Y "$delete" N N LOGS/ 0 end
  start_mailer ACTIVITY.LOG written stop
  sleep 0.05
  run_kormel "$RUN_DATE"
  stop_mailer stop
  expect_status_zero
  [ -s written ] || fail "the mail program wrote nothing"
  local copy=LOGS/FDLOG.$DAY size
  size=$(stat -c %s "$copy")
  # The day copy holds the log as it was read: the first bytes of the log,
  # its last line perhaps cut where the mail program was writing.
  [ "$size" -gt "$(stat -c %s original)" ] || fail "the pass read none of the new lines"
  if [ -e ACTIVITY.LOG ] && cmp -s -n "$(stat -c %s original)" original ACTIVITY.LOG; then
    expect_content ACTIVITY.LOG < <(cat original written)
    head -c $((size - 2)) "$copy" | cmp -s - <(head -c $((size - 2)) ACTIVITY.LOG) ||
      fail "the day copy is not what the log held when it was read"
    if [ "$delete" = Y ]; then expect_errors 70; else expect_errors; expect_grep screen "Done!"; fi
  else
    # Deleted: the day copy, and a log the mail program began anew, hold it all.
    expect_errors
    expect_grep screen "Done!"
    comm -23 <(cat original written | tr -d '\r' | sort) <(cat "$copy" ACTIVITY.LOG 2>/dev/null | tr -d '\r' | sort) |
      head -3 >lost
    [ ! -s lost ] || fail "lines lost: $(head -c 200 lost)"
  fi
  # Every "!" line the pass read went into FDFATAL.ERR, in order.
  expect_content LOGS/FDFATAL.ERR < <(printf -- '-- %s\r\n' "$DATE_TEXT"; grep -a '^!' "$copy")
}

TEST "the mail program appends to its log during the pass"
grows_during_run N

TEST "the mail program appends during the pass, deletion asked: the log is kept (70)"
need_archive_step && grows_during_run Y

summary
