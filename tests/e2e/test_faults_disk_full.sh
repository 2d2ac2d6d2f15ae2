# A full disk under the destination directory: the first, a middle and the
# last write-out of each output fails. The run records 61, FDFATAL.ERR keeps
# what reached the disk, the day files of an earlier run of the same day stay
# as they were, and the mailer log stays as it was.
source "$(dirname "$0")/fault_helpers.sh"

# lines MARK COUNT: COUNT lines of exactly 64 bytes that begin with MARK.
lines() { perl -e 'printf "%s %060d\r\n", $ARGV[0], $_ for 1 .. $ARGV[1]' "$1" "$2"; }

# A mailer log of 3200 lines is 200 KiB: three full channel buffers of 64 KiB
# and a last write-out of 8 KiB at the close. Everything below is scaled to
# the build's buffer size: B KiB a buffer, F times the 64 KiB described. The
# day copy gets every line; with MARK "*" the transmission history gets them
# too, with "!" FDFATAL.ERR (after the 15 bytes of its header). An output
# channel written beside the day copy fills its buffer first, so its
# write-outs come first in each round; at the close the day copy goes first
# and takes its place, then the other. The day files of the earlier run (4.4
# KiB each, on the disk before the free space is counted) come first in the
# new ones, which need room beside them until they take their place. Where
# the disk has room for it, the day copy's room (the log's size) is set aside
# at its open. A new day file given up gives its room back, so the first
# write-out that fails is the only one.
#
# Each case is staged twice: by the fault injector, for any user, which
# makes the target's write call WRITE store half its bytes and every write
# after it fail with ENOSPC, as a disk that fills there does; and on a tmpfs
# with FREE_KIB left, for root. The day files are written by more calls than
# their write-outs (the earlier run's content first, in pieces), so WRITE is
# counted apart: the first, a middle and the last call of each.
#
# disk_full NAME MARK FATAL HISTORY TARGET OLD_BYTES FREE_KIB WRITE_OUT WRITE [NEW]
#   TARGET is the output that must fail first, at its write-out WRITE_OUT,
#   when the disk has FREE_KIB KiB free; OLD_BYTES are the bytes FDFATAL.ERR
#   holds before; NEW names the day files that took their place before the
#   failure (the others stay as they were).
disk_full() {
  local how
  for how in injected mounted; do disk_full_staged "$how" "$@"; done
}
disk_full_staged() {
  local how=$1 name=$2 mark=$3 fatal=$4 history=$5 target=$6 old=$7 free_kib=$8 write_out=$9 write=${10}
  local new=${11:-}
  # A write-out of FDFATAL.ERR is one call.
  [ "$how" = mounted ] || [ "$target" != FDFATAL.ERR ] || write_out=$write
  if [ "$how" = injected ]; then
    TEST "disk full (injected): $name"
    need_buffer_size && need_fault_injector || return
  else
    TEST "disk full: $name"
    need_buffer_size && need_tmpfs || return
  fi
  mkdir LOGS
  lines "$mark" $((3200 * F)) >ACTIVITY.LOG
  config ACTIVITY.LOG "$fatal" "$history" Y N N LOGS/ 0 end
  [ "$old" = 0 ] || lines old $((old / 64)) >LOGS/FDFATAL.ERR
  local day_files=FDLOG.$DAY f
  lines morning 64 >LOGS/FDLOG.$DAY
  if [ "$history" = Y ]; then
    lines '*morning' 64 >LOGS/FDTRANS.$DAY
    day_files+=" FDTRANS.$DAY"
  fi

  # The same run on a roomy disk (keeping its log) gives what each file would
  # hold in full.
  mkdir ref && cp -a ACTIVITY.LOG LOGS ref/
  (cd ref && config ACTIVITY.LOG "$fatal" "$history" N N N LOGS/ 0 end && run_kormel "$RUN_DATE" &&
    [ ! -e kormel.err ] && cmp -s LOGS/FDLOG.$DAY <(lines morning 64; cat ACTIVITY.LOG)) ||
    fail "the roomy run failed"

  keep ACTIVITY.LOG
  for f in $day_files; do keep "LOGS/$f"; done
  if [ "$how" = injected ]; then
    # A day file is written as its stand-in, .<name>.<unique>.tmp, until it takes its place.
    local written=$target
    [ "$target" = FDFATAL.ERR ] || written=.$target.*.tmp
    with_faults "write:LOGS/$written:$write:short;write:LOGS/$written:$((write + 1)):ENOSPC" \
      run_kormel "$RUN_DATE"
  else
    on_small_disk LOGS "$free_kib"
  fi
  expect_status_zero
  expect_errors 61
  # A day file given up at the end of the run writes nothing more.
  expect_no_fatal_report
  expect_unchanged ACTIVITY.LOG
  for f in $day_files; do
    case " $new " in
      *" $f "*) expect_same "LOGS/$f" "ref/LOGS/$f" ;;
      *) expect_unchanged "LOGS/$f" ;;
    esac
  done
  expect_no_temporaries LOGS .
  [ "$history" = Y ] || expect_missing LOGS/FDTRANS.$DAY
  if [ "$fatal" = Y ]; then
    expect_prefix LOGS/FDFATAL.ERR ref/LOGS/FDFATAL.ERR
  else
    expect_missing LOGS/FDFATAL.ERR
  fi
  if [ "$target" = FDFATAL.ERR ]; then
    [ "$(failed_write_out LOGS/FDFATAL.ERR "$old")" = "$write_out" ] ||
      fail "write-out $(failed_write_out LOGS/FDFATAL.ERR "$old") of FDFATAL.ERR failed, not $write_out"
    cmp -s LOGS/FDFATAL.ERR ref/LOGS/FDFATAL.ERR && fail "FDFATAL.ERR is complete"
  fi
}

B=${CHANNEL_BUFFER_KIB:-0}  # 0 where it is not known: the cases are skipped
F=$((B / 64))
# The day copy alone: write-outs of 64, 64, 64 and 8 KiB.
disk_full "first write-out of the day copy" x N N FDLOG.$DAY 0 $((32 * F)) 1 1
disk_full "a middle write-out of the day copy" x N N FDLOG.$DAY 0 $((96 * F)) 2 2
disk_full "last write-out of the day copy, at its close" x N N FDLOG.$DAY 0 $((196 * F)) 4 3
# The transmission history and the day copy: T1 D1 D2 T2 T3 D3, then D4 T4
# at the close. In the last case the day copy's room is set aside, and D4
# needs 4.4 KiB beyond it.
disk_full "first write-out of FDTRANS" '*' N Y FDTRANS.$DAY 0 $((32 * F)) 1 1
disk_full "a middle write-out of FDTRANS" '*' N Y FDTRANS.$DAY 0 $((3 * B + 4 * F + 12)) 2 5
disk_full "last write-out of FDTRANS, at its close" '*' N Y FDTRANS.$DAY 0 $((6 * B + 8 * F + 20)) 4 7 FDLOG.$DAY
# FDFATAL.ERR, which already holds 4 KiB of earlier runs: F1 D1 D2 F2 F3 D3,
# then D4 and F4 (8 KiB and the header's 15 bytes) at the close.
disk_full "first write-out of FDFATAL.ERR" '!' Y N FDFATAL.ERR 4096 $((32 * F)) 1 1
disk_full "a middle write-out of FDFATAL.ERR" '!' Y N FDFATAL.ERR 4096 $((3 * B + 4 * F + 2)) 2 2
disk_full "last write-out of FDFATAL.ERR, at its close" '!' Y N FDFATAL.ERR 4096 $((6 * B + 8 * F + 12)) 4 4 FDLOG.$DAY

TEST "disk full: the error log on the same full disk gives the fatal report"
if need_tmpfs; then
  mkdir node
  # FDFATAL.ERR fills the disk and keeps what it stored.
  lines '!' $((3200 * F)) >node/ACTIVITY.LOG
  crlf ACTIVITY.LOG Y N Y N N "" 0 end >node/kormel.cfg
  keep node/ACTIVITY.LOG
  RUN_IN=$CASE_DIR/node on_small_disk node $((32 * F))
  expect_status_zero
  expect_grep screen " An unknown error occurred.  Ending abnormally and cleanly!"
  expect_fatal_report "Disk full"
  expect_unchanged node/ACTIVITY.LOG
  { printf -- '-- %s\r\n' "$DATE_TEXT"; cat node/ACTIVITY.LOG; } >whole.err
  expect_prefix node/FDFATAL.ERR whole.err
  expect_missing node/FDLOG.$DAY
  expect_no_temporaries node
  [ ! -s node/kormel.err ] || fail "kormel.err got bytes on a full disk"
  expect_disk_full
fi

TEST "directory full: no entry left for FDTRANS gives 67, nothing else is touched"
if need_tmpfs; then
  mkdir LOGS
  lines '*' 100 >ACTIVITY.LOG
  lines old 4 >LOGS/FDFATAL.ERR
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  keep ACTIVITY.LOG LOGS/FDFATAL.ERR
  SMALL_DISK_FREE_INODES=0 on_small_disk LOGS 512
  expect_status_zero
  expect_errors 67
  # Named by the day file the sysop knows, not by its temporary file.
  expect_failure_line 67 "kormel: cannot create $CASE_DIR/LOGS/FDTRANS.$DAY: No space left on device"
  expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR
  expect_missing LOGS/FDTRANS.$DAY
  expect_missing LOGS/FDLOG.$DAY
fi

TEST "a destination on a file system mounted read-only: 70, nothing is touched"
if need_tmpfs; then
  mkdir LOGS
  lines '!' 100 >ACTIVITY.LOG
  lines old 4 >LOGS/FDFATAL.ERR
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  keep ACTIVITY.LOG LOGS/FDFATAL.ERR
  SMALL_DISK_READ_ONLY=1 on_small_disk LOGS 512
  expect_status_zero
  expect_errors 70
  expect_unchanged ACTIVITY.LOG LOGS/FDFATAL.ERR
  expect_missing LOGS/FDTRANS.$DAY
  expect_missing LOGS/FDLOG.$DAY
fi

# Archiving on a full disk: the archive of day 076 cannot be written. The day
# copy and the mailer log stay, the step records 5, and the monthly archive
# still holds the day that was already in it.
# (These cases need the archiving step; they skip while it is not there.)
archive_on_full_disk() {
  local letter=$1 extension=$2
  TEST "disk full while $extension archives the day copy: 5, and nothing is lost"
  need_tmpfs && need_archive_step || return
  mkdir LOGS
  random_lines 75 4000 >ACTIVITY.LOG
  cp ACTIVITY.LOG day075
  config ACTIVITY.LOG N N Y "$letter" M LOGS/ 0 end
  run_kormel 1996-03-15
  [ ! -e kormel.err ] && [ ! -e ACTIVITY.LOG ] || fail "the roomy run on day 075 failed"
  archive_member "LOGS/FDLOG03.$extension" FDLOG.075 | cmp -s - day075 || fail "day 075 is not archived"

  random_lines 76 8000 >ACTIVITY.LOG
  keep ACTIVITY.LOG "LOGS/FDLOG03.$extension"
  # Room for the day copy of 500 KiB and a little more, not for a new archive.
  on_small_disk LOGS $((500 + 64))
  expect_status_zero
  expect_errors 5
  expect_unchanged ACTIVITY.LOG
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  archive_member "LOGS/FDLOG03.$extension" FDLOG.075 | cmp -s - day075 ||
    fail "the monthly archive lost day 075"
  expect_no_line_lost "$(kept ACTIVITY.LOG)" ACTIVITY.LOG LOGS/
}
archive_on_full_disk Z ZIP
archive_on_full_disk L LZH
archive_on_full_disk A ARJ

# A second run on the same day, the log deleted between: the archiver needs
# room for today's entry read back and joined with the new day copy. On a
# full disk the morning's entry stays as it was, and the next run with room
# stores both runs' lines.
rerun_on_full_disk() {
  local letter=$1 extension=$2 room=$3 said=$4
  TEST "disk full while $extension joins a second run's copy to today's entry: 5, and nothing is lost"
  need_tmpfs && need_archive_step || return
  mkdir LOGS
  random_lines 760 4000 >ACTIVITY.LOG
  cp ACTIVITY.LOG morning
  config ACTIVITY.LOG N N Y "$letter" M LOGS/ 0 end
  run_kormel "$RUN_DATE"
  [ ! -e kormel.err ] && [ ! -e ACTIVITY.LOG ] || fail "the morning's roomy run failed"

  random_lines 761 4000 >ACTIVITY.LOG
  keep ACTIVITY.LOG "LOGS/FDLOG03.$extension"
  # Room for the day copy of 250 KiB and the archive (190 KiB), and less
  # than what joining needs beyond them: for ARJ the archiver's copy of the
  # archive and the entry read back, for ZIP and LZH the journal of the
  # entry it replaces in place and the joined entry.
  on_small_disk LOGS "$room"
  expect_status_zero
  expect_errors 5
  expect_grep stderr "$said"
  expect_unchanged ACTIVITY.LOG "LOGS/FDLOG03.$extension"
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  [ -z "$(ls -A LOGS | grep '^\.kormel-archive\|kormel-journal\|\.tmp$')" ] || fail "work left behind: $(ls -A LOGS)"

  rm kormel.err
  run_kormel "$RUN_DATE"
  expect_errors
  archive_member "LOGS/FDLOG03.$extension" FDLOG.$DAY | cmp -s - <(cat morning "$(kept ACTIVITY.LOG)") ||
    fail "FDLOG03.$extension does not hold the morning's lines and then the afternoon's"
}
rerun_on_full_disk Z ZIP $((250 + 350)) "No space left on device"
rerun_on_full_disk L LZH $((250 + 350)) "No space left on device"
rerun_on_full_disk A ARJ $((250 + 600)) "No space left on device"

summary
