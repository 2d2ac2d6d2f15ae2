#!/usr/bin/env bash
# What kormel's ARJ writes to add day 25 to a month archive of 24 days,
# beyond what it writes for day 1 (the day copy's own work: arj's entry and
# the check's extraction). arj rewrites the whole archive on every add; only
# that one rewrite may come on top (the target: at most 1.05 times the
# 24-day archive), never another copy of it. Bytes written are write_bytes of
# /proc/PID/io of a shell that has run the archiver, which holds the whole
# process tree's once its children are reaped. Also the time of each.
#
#   bash bench/arj.sh [-a path/to/ARJ] [-r rounds] [-m MIB]
#
# MIB (16) is the size of each day copy.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
arj_cmd="$here/../build/libexec/kormel/ARJ"
rounds=3
mib=16
while getopts "a:r:m:" opt; do
  case $opt in
    a) arj_cmd=$OPTARG ;;
    r) rounds=$OPTARG ;;
    m) mib=$OPTARG ;;
    *) echo "usage: $0 [-a ARJ] [-r rounds] [-m MIB]" >&2; exit 2 ;;
  esac
done
arj_cmd="$(cd "$(dirname "$arj_cmd")" && pwd)/$(basename "$arj_cmd")"  # the name it runs under tells it ARJ
[ -x "$arj_cmd" ] || { echo "no $arj_cmd: build it first" >&2; exit 2; }
command -v arj >/dev/null || { echo "arj is not installed (Debian package arj)" >&2; exit 2; }

# On the disk of the build tree, not a tmpfs: write_bytes counts what goes to storage.
work=$(mktemp -d "${BENCH_DIR:-$here/../build}/kormel-bench-arj.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$here/mailer_log.sh"

make_log "$mib" base.log
day() {  # day N: the day copy FDLOG.0NN, of its own first line and the common log
  local name; name=$(printf 'FDLOG.%03d' "$1")
  { printf 'day %d\r\n' "$1"; cat base.log; } >"$name"
  touch -d "2026-03-$(printf %02d "$1") 10:00" "$name"
  echo "$name"
}
for n in $(seq 1 24); do
  arj a -y -i -e MONTH.ARJ "$(day "$n")" >/dev/null
done
rm -f FDLOG.*
month=$(stat -c %s MONTH.ARJ)
cp MONTH.ARJ MONTH24.ARJ
first_day=$(day 1)
last_day=$(day 25)

# written COMMAND...: runs it in a shell of its own; the bytes that shell's
# tree wrote, and the seconds it took.
written() {
  sync
  bash -c 'start=$(date +%s.%N); "$@" >/dev/null 2>err.out </dev/null || { cat err.out >&2; exit 1; }; end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" "/^write_bytes:/ { print \$2, e - s }" /proc/$$/io' - "$@"
}
printf '%-8s %14s %14s %10s %9s %9s\n' round "day 1 bytes" "day 25 bytes" "beyond" "archive" "ratio"
ratios=()
for r in $(seq 1 "$rounds"); do
  rm -f NEW.ARJ
  read -r one t1 <<<"$(written "$arj_cmd" A NEW.ARJ "$first_day")"
  cp MONTH24.ARJ MONTH.ARJ
  sync
  read -r many t25 <<<"$(written "$arj_cmd" A MONTH.ARJ "$last_day")"
  ratio=$(awk -v a="$many" -v b="$one" -v m="$month" 'BEGIN { printf "%.3f", (a - b) / m }')
  ratios+=("$ratio")
  printf '%-8s %14d %14d %10d %9d %9s  (%.2f s, %.2f s)\n' "$r" "$one" "$many" $((many - one)) "$month" "$ratio" "$t1" "$t25"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'ARJ, add day 25: bytes written beyond day 1 / the 24-day archive: median %s (target <= 1.05)\n' "$median"
