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

# The mailer log changed after the pass and before its deletion, in one of
# the four things kormel holds it to (device, inode, size, modification
# time) and in nothing else: it is not the file that was read, and stays
# (70); the day copy holds what was read. The change is made by a command
# the fault injector runs at the flush of FDFATAL.ERR, the last file made
# safe before the deletion. Where nothing changed, the log goes.
#
# changed_before_deletion WHAT FIELD COMMAND: FIELD (device, inode, size,
# time or none) is the one stat field COMMAND changes, run in the case
# directory; the case checks that COMMAND changed that field and no other.
changed_before_deletion() {
  local what=$1 field=$2 command=$3
  TEST "the log $what before its deletion: $([ "$field" = none ] && echo "it goes" || echo "70, it stays")"
  need_fault_injector || return
  [ "$field" != device ] || need_root || return
  local log=ACTIVITY.LOG
  [ "$field" != device ] || log=MAIL/ACTIVITY.LOG
  mkdir -p LOGS
  [ "$field" = device ] || crlf '* sent a file' '! a failure' 'a plain line' >"$log"
  config "$log" Y Y Y N N LOGS/ 0 end
  cp -p "$log" read.log
  local stat='stat -L -c "%d %i %s %.9Y" '"$log"
  KORMEL_FAULTS_COMMAND="cd '$CASE_DIR' && $stat >before && { $command; } && cp -p $log changed.log && $stat >after" \
    with_faults "fsync:LOGS/FDFATAL.ERR:1:run" run_kormel "$RUN_DATE"
  expect_status_zero
  expect_same LOGS/FDLOG.$DAY read.log
  local -a before after
  read -r -a before <before 2>/dev/null
  read -r -a after <after 2>/dev/null
  local i names=(device inode size time) differs=none
  for i in 0 1 2 3; do
    [ "${before[i]:-}" = "${after[i]:-}" ] && continue
    [ "$differs" = none ] && differs=${names[i]} || differs+=" ${names[i]}"
  done
  [ "$differs" = "$field" ] || fail "the change was to $differs, not to $field alone"
  if [ "$field" = none ]; then
    expect_errors
    expect_missing "$log"
  else
    expect_errors 70
    expect_failure_line 70 "The mail program has changed it since it was read"
    expect_same "$log" changed.log
  fi
}

changed_before_deletion "touched to the time it had" none 'touch -r ACTIVITY.LOG ACTIVITY.LOG'
changed_before_deletion "given a line more, its time put back" size \
  "touch -r ACTIVITY.LOG stamp && printf '* one more\r\n' >>ACTIVITY.LOG && touch -r stamp ACTIVITY.LOG"
changed_before_deletion "touched to another time" time "touch -d '1996-03-16 11:00:00' ACTIVITY.LOG"
changed_before_deletion "rewritten in place at the same size" time \
  "printf '#' | dd of=ACTIVITY.LOG bs=1 count=1 conv=notrunc status=none"
changed_before_deletion "replaced by another file of the same size and time" inode \
  "tr '*' '#' <ACTIVITY.LOG >other && touch -r ACTIVITY.LOG other && mv other ACTIVITY.LOG"

# On another device: the log's directory is a link, turned to a second fresh
# tmpfs that holds a file of the same inode number, size and time. Two
# fresh tmpfs number their files alike.
TEST "the log's link turned to a file on another device, the same inode, size and time: 70, it stays"
if need_fault_injector && need_root; then
  mkdir A B LOGS
  ln -s A MAIL
  config MAIL/ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  unshare -m bash -c '
    mount -t tmpfs tmpfs A && mount -t tmpfs tmpfs B || exit 90
    printf "* sent a file\r\n" >A/ACTIVITY.LOG && printf "# sent a file\r\n" >B/ACTIVITY.LOG
    touch -r A/ACTIVITY.LOG B/ACTIVITY.LOG && cp -p A/ACTIVITY.LOG read.log
    [ "$(stat -c %i A/ACTIVITY.LOG)" = "$(stat -c %i B/ACTIVITY.LOG)" ] || exit 91
    stat -c "%d %i %s %.9Y" A/ACTIVITY.LOG >before && stat -c "%d %i %s %.9Y" B/ACTIVITY.LOG >after
    KORMEL_FAULTS_COMMAND="cd \"$PWD\" && ln -sfn B MAIL" \
      LD_PRELOAD=$1 KORMEL_FAULTS="fsync:LOGS/FDFATAL.ERR:1:run" KORMEL_FAULTS_LOG=$PWD/faults \
      timeout "$2" "$3" "$4 10:00:00" "$5" >screen 2>stderr </dev/null
    echo $? >status
    cp -p B/ACTIVITY.LOG changed.log; ls A B >listed
  ' device "$FAULT_INJECTOR" "$HANG_GUARD" "$AT_DATE" "$RUN_DATE" "$KORMEL"
  case $? in
    90) SKIP "cannot mount a tmpfs inside unshare -m here" ;;
    91) SKIP "two fresh tmpfs do not number their files alike here" ;;
  esac
  status=$(cat status 2>/dev/null)
  [ -s faults ] || fail "the link was never turned"
  expect_status_zero
  read -r -a before <before
  read -r -a after <after
  [ "${before[0]}" != "${after[0]}" ] && [ "${before[*]:1}" = "${after[*]:1}" ] ||
    fail "the two logs differ in more than their device: ${before[*]} / ${after[*]}"
  expect_same LOGS/FDLOG.$DAY read.log
  expect_errors 70
  expect_failure_line 70 "The mail program has changed it since it was read"
  grep -qx ACTIVITY.LOG listed || fail "a log was deleted: $(cat listed)"
fi

summary
