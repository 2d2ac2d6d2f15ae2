#!/usr/bin/env bash
# Runs every benchmark of kormel in one go and prints each case as a ratio
# against its floor, with the median and the range over interleaved rounds:
#
#   archive  (bench/archive.sh) the whole daily run with ZIP against
#            `pigz -K -6` of the same day copy alone; a day added to a month
#            archive against the daily run
#   archiver (bench/archiver.sh) a same-day rerun against a first run, PKZIP
#            on two processors against all of them, its peak memory and the
#            bytes it writes
#   lha      (bench/lha.sh) LHA adding day 25 to a month archive against
#            day 1 (time, bytes written); the whole `LHA A` on a day copy
#            against `jlha aq`, and the sizes
#   arj      (bench/arj.sh) ARJ adding day 25 to a month archive: the bytes
#            written beyond day 1's against the 24-day archive
#   split    (bench/split.sh) the split against cat on synthetic logs and,
#            where bench/split.sh has them, on logs of 16- and 6-byte lines
#   xfs      (bench/split.sh again) the same split on XFS, on a loop device
#            (bench/xfs_loop.sh); skipped with its reason where that is refused
#
#   bash bench/run_all.sh [-k path/to/kormel] [-r rounds] [-s] [-x]
#
# -s: small sizes, a quick look; the default sizes take a few minutes. -x
# leaves out the XFS case.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=7
small=0
xfs=1
while getopts "k:r:sx" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    r) rounds=$OPTARG ;;
    s) small=1 ;;
    x) xfs=0 ;;
    *) echo "usage: $0 [-k kormel] [-r rounds] [-s] [-x]" >&2; exit 2 ;;
  esac
done
if [ "$small" = 1 ]; then
  daily_mib=64 day_mib=16 days=24 split_mib=64 width_mib=32 xfs_mib=64
else
  daily_mib=256 day_mib=64 days=24 split_mib=256 width_mib=128 xfs_mib=256
fi

failed=0
section() { printf '\n== %s\n' "$*"; }
# run_case COMMAND...: runs a benchmark; a failure is noted and the rest goes on.
run_case() { "$@" || { echo "** failed: $*"; failed=1; }; }

# What this bench/split.sh can do: logs of fixed line widths (-w), a case of
# its own on XFS (-x), which gets the size of the XFS case here.
split_widths=0
grep -q -- '-w WIDTHS' "$here/split.sh" && split_widths=1
split_xfs=()
if grep -q -- '-x MIB' "$here/split.sh"; then
  split_xfs=(-x "$xfs_mib")
  [ "$xfs" = 1 ] || split_xfs=(-x 0)
fi

section "archive step: whole runs with ZIP against pigz -K -6; a month archive's day against the daily run"
run_case bash "$here/archive.sh" -k "$kormel" -r "$rounds" -d "$daily_mib" -m "$day_mib" -n "$days"

section "the archiver: a same-day rerun against a first run, two processors against all, peak memory"
run_case bash "$here/archiver.sh" -k "$kormel" -r "$rounds" -m "$day_mib" -n "$days"

section "LHA: day 25 against day 1, bytes written; the whole LHA A against jlha aq"
run_case bash "$here/lha.sh" -k "$kormel" -r "$rounds" -m "$day_mib" -n "$days" -j "$day_mib"
section "ARJ: day 25 added to a month archive, bytes written beyond day 1's against the 24-day archive"
run_case bash "$here/arj.sh" -a "$(dirname "$kormel")/libexec/kormel/ARJ" -r "$rounds" -m "$day_mib"

section "split against cat"
if [ "$split_widths" = 1 ]; then
  run_case bash "$here/split.sh" -k "$kormel" -r "$rounds" -w "16 6" -m "$width_mib" "${split_xfs[@]}" "$split_mib"
else
  run_case bash "$here/split.sh" -k "$kormel" -r "$rounds" "$split_mib"
  echo "skipped: 16- and 6-byte lines: this bench/split.sh has no fixed line widths (-w)"
fi

section "split against cat on XFS (loop device, reflinks on)"
if [ "$xfs" = 0 ]; then
  echo "skipped: -x"
elif grep -q xfs_loop "$here/split.sh"; then
  echo "in the split section: bench/split.sh has its own case on XFS"
else
  # GNU cat hands the copy to the kernel (copy_file_range), which on XFS
  # shares the blocks instead of writing them: there cat is no floor for a
  # program that writes its day copy, only the kernel's own best.
  echo "(cat shares the log's blocks on XFS; a floor for the split's own XFS case is bench/split.sh's to give)"
  source "$here/xfs_loop.sh"
  trap xfs_loop_down EXIT
  if xfs_loop_up $((xfs_mib * 3 + 400)); then
    if [ "$split_widths" = 1 ]; then
      TMPDIR=$XFS_DIR run_case bash "$here/split.sh" -k "$kormel" -r "$rounds" -w "" "$xfs_mib"
    else
      TMPDIR=$XFS_DIR run_case bash "$here/split.sh" -k "$kormel" -r "$rounds" "$xfs_mib"
    fi
    xfs_loop_down
  else
    echo "skipped: XFS on a loop device: $XFS_SKIPPED"
  fi
fi
exit "$failed"
