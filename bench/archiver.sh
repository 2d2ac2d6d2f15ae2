#!/usr/bin/env bash
# The archiver's own figures: the same-day rerun against a first run, the
# daily archive on two processors (taskset -c 0,1) against all of them, the
# peak memory of each, and the bytes each writes.
#
#   bash bench/archiver.sh [-k path/to/kormel] [-b path/to/other/kormel] [-r rounds] [-m DAY_MIB] [-n DAYS]
#
# -b: another build (an older one, say) timed in the same rounds, its rerun
#   and first run beside this one's, for a before and after on a busy machine.
#
# rerun: a month archive of DAYS (24) days of DAY_MIB (64) MiB and today's
#   entry; the log kept and grown by a fifth since, so that its new day copy
#   begins with the entry and replaces it in place. Against a first run: the
#   same grown day copy added to the month archive without today's entry.
# two processors: PKZIP storing the day copy in a new archive under
#   taskset -c 0,1, against the same on every processor.
# Peak memory is the largest resident set (/usr/bin/time); bytes written are
# what the archiver handed to write calls (wchar of /proc/PID/io, read while
# it runs: the last few kilobytes of a run may be missed).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=7
day_mib=64
days=24
base=""
while getopts "k:b:r:m:n:" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    b) base=$OPTARG ;;
    r) rounds=$OPTARG ;;
    m) day_mib=$OPTARG ;;
    n) days=$OPTARG ;;
    *) echo "usage: $0 [-k kormel] [-b other-kormel] [-r rounds] [-m DAY_MIB] [-n DAYS]" >&2; exit 2 ;;
  esac
done
kormel=$(readlink -f "$kormel")
pkzip=$(dirname "$kormel")/libexec/kormel/PKZIP
[ -x "$pkzip" ] || { echo "no PKZIP beside $kormel: build it first (cmake --build build)" >&2; exit 2; }
if [ -n "$base" ]; then
  base_pkzip=$(dirname "$(readlink -f "$base")")/libexec/kormel/PKZIP
  [ -x "$base_pkzip" ] || { echo "no PKZIP beside $base" >&2; exit 2; }
fi
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (Debian package time)" >&2; exit 2; }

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

# measured COMMAND...: runs it, and prints its peak resident set (KiB) and
# the bytes it handed to write calls.
measured() {
  /usr/bin/time -f %M -o rss "$@" &
  local pid=$! child="" wrote=0 now
  while kill -0 "$pid" 2>/dev/null; do
    # (time may not have started it yet on a busy machine)
    [ -n "$child" ] || child=$(pgrep -P "$pid" | head -1 || true)
    if [ -n "$child" ] && now=$(awk '/^wchar:/ { print $2 }' "/proc/$child/io" 2>/dev/null) && [ -n "$now" ]; then
      wrote=$now
    fi
    sleep 0.01
  done
  wait "$pid"
  echo "$(cat rss) $wrote"
}

make_log "$day_mib" FDLOG.day
# The grown log: today's copy, then a fifth more of new lines.
make_log $((day_mib / 5 + 1)) more
cat FDLOG.day more >grown
today=FDLOG.100
ln -f FDLOG.day "$today"
for ((d = 1; d <= days; d++)); do
  name=FDLOG.$(printf '%03d' "$d")
  ln -f FDLOG.day "$name"
  touch -d '2020-01-01' "$name"    # other days' entries
  "$pkzip" MONTH.ZIP "$name"
  rm "$name"
done
cp MONTH.ZIP WITHOUT.ZIP
"$pkzip" MONTH.ZIP "$today"           # the morning's run
cp MONTH.ZIP WITH.ZIP
rm "$today"
cp grown "$today"

printf '%-44s %9s %9s %8s  %-11s %s\n' "case" "A s" "B s" "A/B" "lowest-high" "target"
prepare_first() { cp WITHOUT.ZIP out/A.ZIP; }
run_first() { "$pkzip" out/A.ZIP "$today"; }
prepare_rerun() { cp WITH.ZIP out/A.ZIP; }
run_rerun() { "$pkzip" out/A.ZIP "$today"; }
prepare_two() { rm -f out/N.ZIP; }
run_two() { taskset -c 0,1 "$pkzip" out/N.ZIP "$today"; }
prepare_all() { rm -f out/N.ZIP; }
run_all() { "$pkzip" out/N.ZIP "$today"; }
prepare_base_first() { cp WITHOUT.ZIP out/A.ZIP; }
run_base_first() { "$base_pkzip" out/A.ZIP "$today"; }
prepare_base_rerun() { cp WITH.ZIP out/A.ZIP; }
run_base_rerun() { "$base_pkzip" out/A.ZIP "$today"; }
cases="first rerun two all"
[ -z "$base" ] || cases="$cases base_first base_rerun"
for ((r = 0; r < rounds; r++)); do
  for c in $cases; do time_one "$c"; done
done
ratio_line "same-day rerun / first run, day $((days + 1))" rerun first "<= 1.3"
[ -z "$base" ] || ratio_line "the other build: rerun / first run" base_rerun base_first
[ -z "$base" ] || ratio_line "rerun: this build / the other" rerun base_rerun
ratio_line "new archive: taskset -c 0,1 / every core" two all

prepare_first
read -r rss_first wrote_first <<<"$(measured "$pkzip" out/A.ZIP "$today")"
prepare_rerun
read -r rss_rerun wrote_rerun <<<"$(measured "$pkzip" out/A.ZIP "$today")"
prepare_two
read -r rss_two wrote_two <<<"$(measured taskset -c 0,1 "$pkzip" out/N.ZIP "$today")"
prepare_all
read -r rss_all wrote_all <<<"$(measured "$pkzip" out/N.ZIP "$today")"
awk -v a="$wrote_rerun" -v b="$wrote_first" \
  'BEGIN { printf "bytes written: rerun %d, first run %d (%.2f, target <= 1.5)\n", a, b, a / b }'
if [ -n "$base" ]; then
  prepare_base_first
  read -r _ base_wrote_first <<<"$(measured "$base_pkzip" out/A.ZIP "$today")"
  prepare_base_rerun
  read -r _ base_wrote_rerun <<<"$(measured "$base_pkzip" out/A.ZIP "$today")"
  awk -v a="$base_wrote_rerun" -v b="$base_wrote_first" \
    'BEGIN { printf "the other build: bytes written: rerun %d, first run %d (%.2f)\n", a, b, a / b }'
fi
printf 'peak RSS: taskset -c 0,1 %d KiB (target <= 16384), every core (%d) %d KiB (target <= 24576)\n' \
  "$rss_two" "$(nproc)" "$rss_all"
printf 'peak RSS: first run %d KiB, rerun %d KiB\n' "$rss_first" "$rss_rerun"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
