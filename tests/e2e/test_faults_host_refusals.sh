# The host refuses one call of a run: a device error at a write or a flush,
# a rename refused, a file that cannot be made, a short write. Each is staged
# by the fault injector at the call the platform layer makes, so every user
# runs these. A refusal records its number, leaves the mailer log and the day
# files of the earlier run of the day as they were (or, once a day file has
# taken its place, as a whole run makes it), and no stand-in behind; a short
# write that the next call completes is no refusal at all.
source "$(dirname "$0")/fault_helpers.sh"

# lines MARK COUNT: COUNT lines of exactly 64 bytes that begin with MARK.
lines() { perl -e 'printf "%s %060d\r\n", $ARGV[0], $_ for 1 .. $ARGV[1]' "$1" "$2"; }

# seed DELETE: a mailer log of errors, transfers and other lines, 1.2 MiB,
# and the files of an earlier run of the same day, with the log to be
# deleted when DELETE is Y.
seed() {
  mkdir LOGS
  for n in 1 2 3 4 5 6; do lines '!' 1000; lines '*' 1000; lines ' ' 1000; done >ACTIVITY.LOG
  lines morning 64 >LOGS/FDLOG.$DAY
  lines '*morning' 64 >LOGS/FDTRANS.$DAY
  { printf -- '-- 03-15-1996\r\n'; lines '!old' 64; } >LOGS/FDFATAL.ERR
  config ACTIVITY.LOG Y Y "$1" N N LOGS/ 0 end
  # The same run without faults gives what each file holds in full.
  mkdir ref && cp -a ACTIVITY.LOG LOGS ref/
  (cd ref && config ACTIVITY.LOG Y Y N N N LOGS/ 0 end && run_kormel "$RUN_DATE" && [ ! -e kormel.err ]) ||
    fail "the run without faults failed"
  keep ACTIVITY.LOG LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY LOGS/FDFATAL.ERR
}

# refused NAME PLAN DELETE NUMBER [NEW...]: with the faults of PLAN the run
# records NUMBER, and names it on standard error; the day files NEW are
# whole, the other day files as they were; FDFATAL.ERR holds the start of
# what it would hold.
refused() {
  local name=$1 plan=$2 delete=$3 number=$4 f; shift 4
  TEST "$name: $number, and nothing is lost"
  need_fault_injector || return
  seed "$delete"
  with_faults "$plan" run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors "$number"
  expect_failure_line "$number"
  expect_unchanged ACTIVITY.LOG
  for f in FDLOG.$DAY FDTRANS.$DAY; do
    case " $* " in
      *" $f "*) expect_same "LOGS/$f" "ref/LOGS/$f" ;;
      *) expect_unchanged "LOGS/$f" ;;
    esac
  done
  expect_prefix LOGS/FDFATAL.ERR ref/LOGS/FDFATAL.ERR
  [ -z "$(ls -A LOGS | grep '\.TMP$')" ] || fail "stand-ins left behind: $(ls -A LOGS)"
}

refused "an I/O error at a middle write of the day copy" "write:LOGS/.FDLOG.TMP:2:EIO" Y 57
refused "an I/O error at a middle write of FDTRANS" "write:LOGS/.FDTRANS.TMP:3:EIO" Y 57
refused "an I/O error at a write of FDFATAL.ERR" "write:LOGS/FDFATAL.ERR:1:EIO" Y 57
refused "an I/O error flushing the day copy before it takes the earlier one's place" \
  "fsync:LOGS/.FDLOG.TMP:1:EIO" Y 57
refused "an I/O error flushing FDTRANS before the mailer log is deleted" \
  "fsync:LOGS/FDTRANS.$DAY:1:EIO" Y 57 FDLOG.$DAY FDTRANS.$DAY
refused "the day copy refused its place" "rename:LOGS/FDLOG.$DAY:1:EACCES" Y 75
refused "no entry left in the directory for FDTRANS" "open:LOGS/.FDTRANS.TMP:1:ENOSPC" Y 67
refused "FDFATAL.ERR on a file system mounted read-only" "open:LOGS/FDFATAL.ERR:1:EROFS" Y 70
refused "the mailer log refused its deletion" "unlink:ACTIVITY.LOG:1:EACCES" Y 75 FDLOG.$DAY FDTRANS.$DAY

TEST "a full disk for FDFATAL.ERR and kormel.err alike: the fatal report, and nothing is lost"
if need_fault_injector; then
  for n in 1 2 3 4 5 6; do lines '!' 1000; lines ' ' 1000; done >ACTIVITY.LOG
  config ACTIVITY.LOG Y N Y N N "" 0 end
  keep ACTIVITY.LOG
  with_faults "write:/FDFATAL.ERR:1:short;write:/FDFATAL.ERR:2:ENOSPC;write:/kormel.err:1:ENOSPC" \
    run_kormel "$RUN_DATE"
  expect_status_zero
  expect_grep screen " An unknown error occurred.  Ending abnormally and cleanly!"
  expect_fatal_report "Disk full"
  expect_unchanged ACTIVITY.LOG
  { printf -- '-- %s\r\n' "$DATE_TEXT"; grep -a '^!' ACTIVITY.LOG; } >whole.err
  expect_prefix FDFATAL.ERR whole.err
  cmp -s FDFATAL.ERR whole.err && fail "FDFATAL.ERR is whole: the disk was never full"
  expect_missing FDLOG.$DAY
  expect_missing .FDLOG.TMP
  [ ! -s kormel.err ] || fail "kormel.err got bytes on a full disk"
fi

# A write that stores part of its bytes is followed by one for the rest.
for file in .FDLOG.TMP:2 .FDTRANS.TMP:4 FDFATAL.ERR:1; do
  TEST "a short write to ${file%:*}: the rest follows, and the run is whole"
  need_fault_injector || continue
  seed Y
  with_faults "write:LOGS/$file:short" run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_missing ACTIVITY.LOG
  for f in FDLOG.$DAY FDTRANS.$DAY FDFATAL.ERR; do expect_same "LOGS/$f" "ref/LOGS/$f"; done
done

summary
