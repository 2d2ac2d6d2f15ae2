#!/usr/bin/env bash
# Times kormel's split of a large mailer log against copying the log with cat
# and against the same split written in awk, and reports kormel's peak memory.
#
#   bash bench/split.sh [-k path/to/kormel] [-r rounds] [-w "WIDTHS"] [-m MIB] [-x MIB] [SIZE_MIB...]
#
# SIZE_MIB defaults to "16 256". For each size a synthetic mailer log is made
# (a mix of "!", "*", "+", "~", "$", "%", plain, blank and long lines, CR LF
# line ends). Then come logs of MIB (default 256) MiB in which every line is
# WIDTH bytes long, CR LF included (WIDTHS defaults to "16 6"; -w "" leaves
# them out): they weigh what each line costs, beyond its bytes. Their lines
# start as the lines of the synthetic log do, so the sorting sees the same
# mix of markers. The commands run in turns, one after the other in every
# round, so that a slow moment of the machine hits them alike; kormel/cat is
# taken in each round, and its median and range over the rounds printed.
# Every command reads the same log from the page cache and writes fresh files
# (the outputs are removed, and the file system synced, untimed, before each
# run). kormel runs with no archiving and no deletion of the log. The awk
# split is timed on the synthetic logs only; over the short lines it would
# take a minute a round, so there it only checks kormel's files.
#
# Last comes a synthetic log of MIB (-x, default 1024; -x 0 leaves it out) on
# an XFS file system with reflinks, on a loop device in a file under the
# temporary directory (bench/xfs_loop.sh; as root, and skipped, with the
# reason, where loop devices are refused). There kormel's day copy shares the log's blocks. It
# is timed against the same run with the log on another file system, whose
# day copy is written on XFS as on any other file system, and against a
# floor: reading the log and writing kormel's collected lines, with dd.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=11
widths="16 6"
width_mib=256
xfs_mib=1024
usage="usage: $0 [-k kormel] [-r rounds] [-w WIDTHS] [-m MIB] [-x MIB] [SIZE_MIB...]"
while getopts "k:r:w:m:x:" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    r) rounds=$OPTARG ;;
    w) widths=$OPTARG ;;
    m) width_mib=$OPTARG ;;
    x) xfs_mib=$OPTARG ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16 256)
for w in $widths; do
  [ "$w" -ge 3 ] 2>/dev/null || { echo "a line width must be 3 bytes or more: $w" >&2; exit 2; }
done
kormel=$(readlink -f "$kormel")
[ -x "$kormel" ] || { echo "no kormel at $kormel: build it first (cmake --build build)" >&2; exit 2; }

# GNU time gives the peak memory of each run, xfsprogs the XFS file system;
# they are only needed here.
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
[ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq time </dev/null
if [ "$xfs_mib" -gt 0 ] && ! command -v mkfs.xfs >/dev/null; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq xfsprogs </dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
source "$here/xfs_loop.sh"
# The XFS file system and its loop device go with the benchmark.
trap 'xfs_loop_down; rm -rf "$work"' EXIT
mkdir -p "$work/out"
cd "$work"

source "$here/mailer_log.sh"

# make_width_log WIDTH MIB FILE: a log of MIB MiB (to the last whole line)
# whose lines are WIDTH bytes with their CR LF, each starting with the
# first byte of the synthetic log's line in the same place (a blank line
# becomes a plain one), then a blank and a time cut to fit: "+ 12:00:07 xxx"
# at 16 bytes, "+ 07" at 6.
make_width_log() {
  local width=$1 mib=$2 file=$3
  [ -f block ] || make_block 60000 >block
  awk -v text=$((width - 2)) '
    BEGIN { RS = "\r\n"; ORS = "\r\n" }
    {
      c = substr($0, 1, 1)
      if (c == "") c = " "
      s = NR % 86400
      tail = sprintf("%02d:%02d:%02d xxxxxxxx", int(s / 3600), int(s / 60) % 60, s % 60)
      if (text <= 10) tail = sprintf("%02d%s", s % 60, tail)
      print substr(c " " tail, 1, text)
    }' block >"block.$width"
  local lines=$((mib * 1024 * 1024 / width)) block_lines
  block_lines=$(wc -l <"block.$width")
  {
    for ((i = 0; i < lines / block_lines; i++)); do cat "block.$width"; done
    head -n $((lines % block_lines)) "block.$width"
  } >"$file"
}

# The split as a sysop would write it in awk.
awk_split='
BEGIN { RS = "\r\n"; ORS = "\r\n"; print "-- " date >> fatal }
{ c = substr($0, 1, 1) }
c == "!" { print >> fatal }
c == "*" || c == "%" { print > trans }
c == "~" && substr(prev, 1, 1) == "+" { print " " > trans; print prev > trans }
c == "$" { print > trans; print " " > trans }
{ print > day; prev = $0 }
'

today=$(date +%m-%d-%Y)

run_kormel() { "$kormel" B >/dev/null </dev/null; }
run_cat() { cat "$work/mailer.log" >out/copy; }
run_awk() {
  awk -v fatal=out/FDFATAL.ERR -v trans=out/FDTRANS.AWK -v day=out/FDLOG.AWK -v date="$today" \
    "$awk_split" "$work/mailer.log"
}

source "$here/timing.sh"
clear_outputs() { rm -f out/*; }
BENCH_PREPARE=clear_outputs

# The ratio of kormel's times to cat's round by round: "median (min-max)".
ratio_spread() {
  ratios kormel cat | awk '{ printf "%.2f (%.2f-%.2f)", $1, $2, $3 }'
}

# check_split AWK_TOO: a first run of each command, untimed, which fills the
# page cache, takes kormel's peak memory and checks kormel's files: the day
# copy must be the log, FDFATAL.ERR must hold its "!" lines and FDTRANS the
# awk split's history.
check_split() {
  rm -f out/*
  run_cat
  /usr/bin/time -f %M -o rss.kormel "$kormel" B >/dev/null </dev/null
  tail -n +2 out/FDFATAL.ERR | cmp -s - <(grep -a '^!' mailer.log) ||
    { echo "FDFATAL.ERR does not hold the log's \"!\" lines" >&2; exit 1; }
  rm out/FDFATAL.ERR
  run_awk
  cmp -s mailer.log out/FDLOG.[0-9]* || { echo "the day copy differs from the log" >&2; exit 1; }
  cmp -s out/FDLOG.AWK out/FDLOG.[0-9]* || { echo "kormel and awk day copies differ" >&2; exit 1; }
  cmp -s out/FDTRANS.AWK out/FDTRANS.[0-9]* || { echo "kormel and awk histories differ" >&2; exit 1; }
}

# bench_log LABEL COMMANDS...: times the commands (kormel and cat first) on
# mailer.log in turns and prints a row of the table.
bench_log() {
  local label=$1
  shift
  printf '%s\r\n' "$work/mailer.log" Y Y N N N "$work/out/" 0 end >kormelB.cfg
  check_split
  rm -f times.*
  for ((r = 0; r < rounds; r++)); do
    for c in "$@"; do time_one "$c"; done
  done
  local tk tc ta=- awk_ratio=-
  tk=$(median times.kormel)
  tc=$(median times.cat)
  if [ -f times.awk ]; then
    ta=$(median times.awk | awk '{ printf "%.3f", $1 }')
    awk_ratio=$(awk -v a="$ta" -v k="$tk" 'BEGIN { printf "%.1f", a / k }')
  fi
  awk -v m="$label" -v k="$tk" -v c="$tc" -v a="$ta" -v r="$(ratio_spread)" \
    -v ar="$awk_ratio" -v rss="$(cat rss.kormel)" \
    'BEGIN { printf "%-18s %9.3f %9.3f %9s  %-18s %10s %11.1f MiB\n", m, k, c, a, r, ar, rss / 1024 }'
  rm -f mailer.log out/*
}

printf '%-18s %9s %9s %9s  %-18s %10s %15s\n' "log" "kormel s" "cat s" "awk s" "kormel/cat" "awk/kormel" "kormel max RSS"
for mib in "${sizes[@]}"; do
  make_log "$mib" mailer.log
  bench_log "$mib MiB" kormel cat awk
done
for width in $widths; do
  make_width_log "$width" "$width_mib" mailer.log
  bench_log "$width_mib MiB, $width B lines" kormel cat
done
echo "($rounds rounds; times are medians, kormel/cat the median and range of each round's ratio;"
echo " lines are counted with their CR LF; awk is $(readlink -f "$(command -v awk)"))"

bench_xfs() {
  # Room for the log, a day copy written and the collected lines.
  if ! xfs_loop_up $((3 * xfs_mib + 512)); then
    echo
    echo "$xfs_mib MiB on XFS: skipped: $XFS_SKIPPED"
    return
  fi
  local xfs=$XFS_DIR
  make_log "$xfs_mib" mailer.log
  mkdir -p "$xfs/out" "$xfs/shared" "$xfs/written"
  cp mailer.log "$xfs/mailer.log"
  printf '%s\r\n' "$xfs/mailer.log" Y Y N N N "$xfs/out/" 0 end >"$xfs/shared/kormelB.cfg"
  printf '%s\r\n' "$work/mailer.log" Y Y N N N "$xfs/out/" 0 end >"$xfs/written/kormelB.cfg"
  run_shared() { (cd "$xfs/shared" && "$kormel" B >/dev/null </dev/null); }
  run_written() { (cd "$xfs/written" && "$kormel" B >/dev/null </dev/null); }
  # The floor: the log read and the collected lines written, by dd, which
  # neither shares nor copies in the kernel.
  run_floor() {
    dd if="$xfs/mailer.log" of=/dev/null bs=1M status=none
    dd if="$work/collected" of="$xfs/out/collected" bs=1M status=none
  }
  clear_xfs() { rm -f "$xfs/out/"*; sync -f "$xfs"; }
  BENCH_PREPARE=clear_xfs
  # Untimed: fills the page cache and checks the day copy of either kind.
  for c in shared written; do
    clear_xfs
    "run_$c"
    cmp -s mailer.log "$xfs/out/"FDLOG.[0-9]* || { echo "the $c day copy differs from the log" >&2; exit 1; }
  done
  cat "$xfs/out/FDFATAL.ERR" "$xfs/out/"FDTRANS.[0-9]* >collected
  cat mailer.log >/dev/null
  rm -f times.* ratios.*
  for ((r = 0; r < rounds; r++)); do
    for c in shared written floor; do time_one "$c"; done
  done
  printf '\n%-18s %9s %9s %9s  %-18s %-18s\n' "on XFS" "shared s" "written s" "floor s" "shared/written" "shared/floor"
  local a b
  a=$(ratios shared written)
  b=$(ratios shared floor)
  awk -v m="$xfs_mib MiB" -v s="$(median times.shared)" -v w="$(median times.written)" \
    -v c="$(median times.floor)" -v a="$a" -v b="$b" 'BEGIN {
      split(a, x, " "); split(b, y, " ")
      printf "%-18s %9.3f %9.3f %9.3f  %-18s %-18s\n", m, s, w, c,
        sprintf("%.2f (%.2f-%.2f)", x[1], x[2], x[3]), sprintf("%.2f (%.2f-%.2f)", y[1], y[2], y[3]) }'
  echo "(shared: the log on XFS, its day copy sharing the log's blocks; written: the log on"
  echo " $(df --output=fstype "$work" | tail -1), the day copy on XFS written; floor: the log read and"
  echo " kormel's FDTRANS and FDFATAL.ERR written, by dd)"
  BENCH_PREPARE=clear_outputs
  rm -f mailer.log collected
  xfs_loop_down
}
[ "$xfs_mib" = 0 ] || bench_xfs
