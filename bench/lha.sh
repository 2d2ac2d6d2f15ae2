#!/usr/bin/env bash
# LHA (kormel-archiver writing LZH) on real files:
#
#   add: a day copy added to a month archive of DAYS (24) days of DAY_MIB
#     (16) MiB, day 25, against the same day copy starting a new archive,
#     day 1: the time, and the bytes the archiver writes (write_bytes of
#     /proc/PID/io, what it sent towards the disk, and wchar, what it handed
#     to write calls; both read while it runs, so the last few kilobytes of
#     a run may be missed). A change in place writes the new member alone.
#   jlha: the whole `LHA A ARCHIVE FILE` on a day copy of MIB (64) MiB
#     against `jlha aq` of the same file, and the archives' sizes.
#
#   bash bench/lha.sh [-k path/to/kormel] [-r rounds] [-m DAY_MIB] [-n DAYS] [-j MIB]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=5
day_mib=16
days=24
mib=64
while getopts "k:r:m:n:j:" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    r) rounds=$OPTARG ;;
    m) day_mib=$OPTARG ;;
    n) days=$OPTARG ;;
    j) mib=$OPTARG ;;
    *) echo "usage: $0 [-k kormel] [-r rounds] [-m DAY_MIB] [-n DAYS] [-j MIB]" >&2; exit 2 ;;
  esac
done
kormel=$(readlink -f "$kormel")
lha=$(dirname "$kormel")/libexec/kormel/LHA
[ -x "$lha" ] || { echo "no LHA beside $kormel: build it first (cmake --build build)" >&2; exit 2; }
command -v jlha >/dev/null || { echo "jlha is not installed (Debian package jlha-utils)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir out
source "$here/mailer_log.sh"
source "$here/timing.sh"

ratio_line() {
  read -r mid low high <<<"$(ratios "$2" "$3")"
  awk -v c="$1" -v a="$(median "times.$2")" -v b="$(median "times.$3")" -v m="$mid" -v l="$low" -v h="$high" \
    -v t="${4:-}" 'BEGIN { printf "%-44s %9.3f %9.3f %8.2f  %5.2f-%-5.2f %s\n", c, a, b, m, l, h, t }'
}
# written COMMAND...: runs it and prints "write_bytes wchar" of its process.
written() {
  "$@" &
  local pid=$! wrote="0 0" now
  while kill -0 "$pid" 2>/dev/null; do
    if now=$(awk '/^write_bytes:/ { w = $2 } /^wchar:/ { c = $2 } END { if (c != "") print w, c }' \
      "/proc/$pid/io" 2>/dev/null) && [ -n "$now" ]; then
      wrote=$now
    fi
    sleep 0.005
  done
  wait "$pid"
  echo "$wrote"
}

make_log "$day_mib" FDLOG.day
for ((d = 1; d <= days; d++)); do
  name=FDLOG.$(printf '%03d' "$d")
  ln -f FDLOG.day "$name"
  touch -d '2020-01-01' "$name"    # other days' members
  "$lha" A MONTH.LZH "$name"
  rm "$name"
done
today=FDLOG.100
cp FDLOG.day "$today"

prepare_first() { rm -f out/A.LZH; }
run_first() { "$lha" A out/A.LZH "$today"; }
prepare_later() { cp MONTH.LZH out/A.LZH; }
run_later() { "$lha" A out/A.LZH "$today"; }
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in first later; do time_one "$c"; done
done
prepare_first; sync -f .
read -r disk_first calls_first <<<"$(written "$lha" A out/A.LZH "$today")"
prepare_later; sync -f .
read -r disk_later calls_later <<<"$(written "$lha" A out/A.LZH "$today")"
7z t out/A.LZH >/dev/null || { echo "7-Zip finds errors in the month archive" >&2; exit 1; }

printf '%-44s %9s %9s %8s  %-11s %s\n' "case" "A s" "B s" "A/B" "lowest-high" "target"
ratio_line "LZH day $((days + 1)) / day 1, time" later first
awk -v a="$disk_later" -v b="$disk_first" -v c="$calls_later" -v d="$calls_first" -v n=$((days + 1)) 'BEGIN {
  printf "LZH day %d / day 1, bytes written: write_bytes %d / %d = %.3f, wchar %d / %d = %.3f (target <= 1.2)\n",
    n, a, b, (b ? a / b : 0), c, d, (d ? c / d : 0) }'

make_log "$mib" FDLOG.076
clear_outputs() { rm -f out/K.LZH out/J.LZH; }
BENCH_PREPARE=clear_outputs
run_kormel() { "$lha" A out/K.LZH FDLOG.076; }
run_jlha() { jlha aq out/J.LZH FDLOG.076 >/dev/null; }
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in kormel jlha; do time_one "$c"; done
done
"$lha" A out/K.LZH FDLOG.076 && jlha aq out/J.LZH FDLOG.076 >/dev/null
ratio_line "$mib MiB: LHA A / jlha aq ($(nproc) cores)" kormel jlha "<= 0.33"
awk -v k="$(stat -c %s out/K.LZH)" -v j="$(stat -c %s out/J.LZH)" \
  'BEGIN { printf "archive: LHA %d bytes, jlha -lh5- %d bytes (%+.2f%%, target within 3%%)\n", k, j, (k / j - 1) * 100 }'
echo "($rounds rounds, medians)"
