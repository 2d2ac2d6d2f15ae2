# The day copy on a file system whose files can share blocks (XFS with
# reflinks, on a loop device): as long as its lines are the mailer log's own
# bytes it shares the log's blocks, and from the first line that is not, its
# bytes are written. Whatever the log holds, and where it breaks the plain
# lines, the three files hold what the rules give (the byte-by-byte model
# of tests/model), a rerun on the same day does what it does elsewhere, and a
# log on another file system is copied as before.
#
# The suite runs in a mount namespace of its own, so that the file system it
# mounts goes with it, and its loop device with that (mount -o loop frees it
# at the unmount). Every case is skipped, with the reason, where no loop
# device or no mount namespace can be had, or mkfs.xfs is missing.
own_namespace=--in-own-mount-namespace
if [ "${2:-}" != "$own_namespace" ] && unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private bash "$0" "$1" "$own_namespace"
fi
source "$(dirname "$0")/fault_helpers.sh"

XFS=$SCRATCH_ROOT/xfs
no_xfs=""
if [ "${2:-}" != "$own_namespace" ]; then
  no_xfs="cannot make a mount namespace here (unshare -m), so no file system is mounted"
elif ! command -v mkfs.xfs >/dev/null; then
  no_xfs="mkfs.xfs is not installed (Debian package xfsprogs)"
elif ! command -v filefrag >/dev/null; then
  no_xfs="filefrag, which tells shared blocks, is not installed (Debian package e2fsprogs)"
else
  mkdir "$XFS"
  truncate -s 512M "$SCRATCH_ROOT/xfs.img"
  if ! out=$(mkfs.xfs -q -m reflink=1 "$SCRATCH_ROOT/xfs.img" 2>&1); then
    no_xfs="mkfs.xfs failed: $out"
  elif ! out=$(mount -o loop "$SCRATCH_ROOT/xfs.img" "$XFS" 2>&1); then
    no_xfs="loop devices are refused here: $out"
  else
    trap 'umount "$XFS"; chmod -R u+w "$SCRATCH_ROOT" 2>/dev/null; rm -rf "$SCRATCH_ROOT"' EXIT
  fi
fi

# xfs_case: the case's directory on the XFS file system; skips the case when
# there is none. The run's files are there, the case's other files (the
# model's) in the case directory.
xfs_case() {
  if [ -n "$no_xfs" ]; then SKIP "$no_xfs"; return 1; fi
  HERE=$XFS/${CASE_DIR##*/}
  mkdir -p "$HERE/LOGS" "$CASE_DIR/model"
}

# run_here [LOG]: kormel in $HERE on the run date, both switches on, the log
# (ACTIVITY.LOG there unless named) kept. The screen, standard error and
# kormel.err come to the working directory.
run_here() {
  rm -f kormel.err
  config "${1:-ACTIVITY.LOG}" Y Y N N N LOGS/ 0 end
  mv kormel.cfg "$HERE/"
  local back=$PWD
  cd "$HERE" && run_kormel "$RUN_DATE"
  cd "$back" || return
  mv "$HERE/screen" "$HERE/stderr" .
  [ ! -e "$HERE/kormel.err" ] || mv "$HERE/kormel.err" .
}

# shared_bytes FILE: how many of FILE's bytes lie in blocks it shares.
shared_bytes() {
  filefrag -v -b1 "$1" | awk '/shared/ { sub(/:$/, "", $6); n += $6 } END { print n + 0 }'
}

# expect_model: the day copy, FDTRANS and FDFATAL.ERR are what the model
# makes of the log.
expect_model() {
  need_split_model || return
  split_model "$HERE/ACTIVITY.LOG" "$CASE_DIR/model" Y Y "$DATE_TEXT" >/dev/null
  expect_same "$HERE/LOGS/FDLOG.$DAY" "$CASE_DIR/model/FDLOG"
  expect_same "$HERE/LOGS/FDTRANS.$DAY" "$CASE_DIR/model/FDTRANS"
  expect_same "$HERE/LOGS/FDFATAL.ERR" "$CASE_DIR/model/FDFATAL"
}

# lines COUNT: COUNT mailer log lines of every kind, 40 bytes each with CR LF,
# numbered so that no two are alike.
lines() {
  perl -e 'my @kind = ("!", "*", "+", "~", "\$", "%", " ", " ", "=");
    printf "%s %05d line of a plain mailer log...\r\n", $kind[$_ % @kind], $_ for 1 .. $ARGV[0]' "$1"
}

# The logs: plain lines with, at a byte offset, something put in. Each row:
# the name, the bytes put in (printf format), where (bytes from the start, -1
# at the end), and which of the log's blocks the day copy must share: "all"
# its whole blocks, "before" the whole blocks in front of the line the bytes
# are put into, or "none". 80000 lines are 3,120,000 bytes, three reads and
# a bit of the reader.
while IFS='|' read -r name insert at least; do
  TEST "on XFS, $name"
  xfs_case || continue
  lines 80000 >log
  if [ "$at" = -1 ]; then
    { cat log; printf -- "$insert"; } >"$HERE/ACTIVITY.LOG"
  else
    { head -c "$at" log; printf -- "$insert"; tail -c +$((at + 1)) log; } >"$HERE/ACTIVITY.LOG"
  fi
  cp "$HERE/ACTIVITY.LOG" kept.log
  run_here
  expect_status_zero
  expect_errors
  expect_model
  expect_same "$HERE/ACTIVITY.LOG" kept.log
  block=$(stat -f -c %S "$XFS")
  case $least in
    all) least=$(($(stat -c %s "$HERE/ACTIVITY.LOG") / block * block)) ;;
    before) least=$(((at - 39) / block * block)) ;;
    none) least=0 ;;
  esac
  shared=$(shared_bytes "$HERE/LOGS/FDLOG.$DAY")
  [ "$shared" -ge "$least" ] || fail "the day copy shares $shared bytes with the log, not $least or more"
  [ "$least" != 0 ] || [ "$shared" = 0 ] || fail "the day copy shares $shared bytes with the log"
  expect_no_grep stderr .
  expect_no_temporaries "$HERE/LOGS"
done <<'ROWS'
plain lines from start to end: the day copy shares every whole block of the log||-1|all
a NUL in the middle: the blocks before it are shared, the rest is written|\0|1600005|before
a CR alone in the middle ends a line there|X\rY|1600010|before
an LF and a CR inside a line, which stay as they are: all is shared|A\n\rB|1600020|all
the last line without a line end gets one|no line end at the end|-1|all
an end-of-file mark in the middle: nothing behind it is read|\032more text\r\n|1600030|before
a NUL in a line that the reader's first read cuts short|\0|1114100|before
a NUL in the first block: nothing is shared|\0|100|none
a CR alone as the very first byte|\r|0|none
ROWS

TEST "on XFS, a log shorter than a block: nothing to share, the day copy is written"
if xfs_case; then
  crlf "+ 10:00 call" "~ 10:01 connect" "! 10:02 error" >"$HERE/ACTIVITY.LOG"
  run_here
  expect_status_zero
  expect_model
  [ "$(shared_bytes "$HERE/LOGS/FDLOG.$DAY")" = 0 ] || fail "the day copy shares blocks"
fi

TEST "on XFS, a line that reaches 32767 bytes after shared blocks: 5, and no day file is left"
if xfs_case; then
  { lines 80000; perl -e 'print "x" x 40000, "\r\n"'; } >"$HERE/ACTIVITY.LOG"
  run_here
  expect_status_zero
  expect_errors 5
  expect_missing "$HERE/LOGS/FDLOG.$DAY"
  expect_no_temporaries "$HERE/LOGS"
fi

# Two runs on one day on XFS and the same two in the case directory, whose
# file system copies: the day files must come out the same. Each row: the
# name, then how the second run's log is made from the first's ($1).
while IFS='|' read -r name second; do
  TEST "on XFS, a second run on the same day: $name"
  xfs_case || continue
  lines 80000 >first.log
  bash -c "$second" second "$CASE_DIR/first.log" >second.log
  on_xfs=$HERE
  for HERE in "$on_xfs" "$CASE_DIR/copied"; do
    mkdir -p "$HERE/LOGS"
    for log in first.log second.log; do
      cp "$log" "$HERE/ACTIVITY.LOG"
      run_here
      expect_status_zero
      expect_errors
    done
  done
  for f in FDLOG.$DAY FDTRANS.$DAY FDFATAL.ERR; do expect_same "$on_xfs/LOGS/$f" "copied/LOGS/$f"; done
  expect_no_temporaries "$on_xfs/LOGS"
done <<'ROWS'
the kept log read again replaces the first day copy|cat "$1"
the kept log grown since replaces it|cat "$1"; perl -e 'printf "* %05d grown\r\n", $_ for 1 .. 5000'
another log follows the first day copy|perl -e 'printf "%% %05d another log of the day\r\n", $_ for 1 .. 90000'
ROWS

TEST "a log on another file system than the destination on XFS: the day copy is written"
if xfs_case; then
  lines 80000 >ACTIVITY.LOG
  run_here "$CASE_DIR/ACTIVITY.LOG"
  expect_status_zero
  expect_errors
  expect_same "$HERE/LOGS/FDLOG.$DAY" ACTIVITY.LOG
  [ "$(shared_bytes "$HERE/LOGS/FDLOG.$DAY")" = 0 ] || fail "the day copy shares blocks"
fi

summary
