#!/usr/bin/env bash
# Times the ZIP archiver: the daily archive against pigz alone, and a day added
# to a month archive against the same day into an empty one.
#
#   bash bench/archive.sh [-k path/to/kormel] [-r rounds] [-d DAILY_MIB] [-m DAY_MIB] [-n DAYS]
#
# daily: PKZIP stores a synthetic mailer log of DAILY_MIB (256) MiB in a
#   new archive, against `pigz -K -6` writing the same zip entry, alone; and
#   kormel's whole daily run with ZIP archiving on the same log (the split, then
#   PKZIP as kormel runs it), against the same pigz.
# month: PKZIP adds day DAYS+1 (DAY_MIB, 64 MiB) to a month archive of DAYS
#   (24) such days, made once, untimed, and copied afresh before every round,
#   against the same day into an empty archive; and kormel's whole monthly run
#   adding that day to the month archive, against its whole daily run on the
#   same log (a new archive).
#
# The commands of a case run in turns, one after the other in every round, so
# that a slow moment of the machine hits them alike; each reads its input from
# the page cache, and the file system is synced, untimed, before each run.
# Every ratio is taken round by round: the median and the lowest and highest.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=11
daily_mib=256
day_mib=64
days=24
while getopts "k:r:d:m:n:" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    r) rounds=$OPTARG ;;
    d) daily_mib=$OPTARG ;;
    m) day_mib=$OPTARG ;;
    n) days=$OPTARG ;;
    *) echo "usage: $0 [-k kormel] [-r rounds] [-d DAILY_MIB] [-m DAY_MIB] [-n DAYS]" >&2; exit 2 ;;
  esac
done
kormel=$(readlink -f "$kormel")
libexec=""
for dir in "$(dirname "$kormel")/libexec/kormel" "$(dirname "$kormel")/../libexec/kormel"; do
  [ -x "$dir/PKZIP" ] && { libexec=$(readlink -f "$dir"); break; }
done
[ -x "$kormel" ] && [ -n "$libexec" ] ||
  { echo "no kormel and PKZIP at $kormel: build them first (cmake --build build)" >&2; exit 2; }
kzip=$libexec/PKZIP
command -v pigz >/dev/null || { echo "pigz is not installed (Debian package pigz)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
cd "$work"
source "$here/mailer_log.sh"
source "$here/timing.sh"

# ratio_line CASE A B [TARGET]: one line of the table, for times.A against times.B.
ratio_line() {
  read -r mid low high <<<"$(ratios "$2" "$3")"
  awk -v c="$1" -v a="$(median "times.$2")" -v b="$(median "times.$3")" -v m="$mid" -v l="$low" -v h="$high" \
    -v t="${4:-}" 'BEGIN { printf "%-40s %9.3f %9.3f %8.2f  %5.2f-%-5.2f %s\n", c, a, b, m, l, h, t }'
}
# The entry an archive holds, as 7-Zip lists it: name, size, CRC.
entry_of() { 7z l -slt -- "$1" | awk '/^Path = / { p = substr($0, 8) } /^Size = / { s = $3 } /^CRC = / { print p, s, $3 }' | tail -1; }

printf '%-40s %9s %9s %8s  %-11s %s\n' "case" "A s" "B s" "A/B" "lowest-high" "target"

# The daily archive.
make_log "$daily_mib" FDLOG.076
printf '%s\r\n' "$work/mailer.log" Y Y N Z D "$work/out/" 0 end >kormelB.cfg
run_kzip_daily() { "$kzip" out/DAY.ZIP FDLOG.076; }
run_pigz() { pigz -K -6 -c FDLOG.076 >out/PIGZ.ZIP; }
prepare_kormel_daily() { cp FDLOG.076 mailer.log; }
run_kormel_daily() { "$kormel" B >/dev/null </dev/null; }
clear_outputs() { rm -f out/*; }
BENCH_PREPARE=clear_outputs
# A first run of each, untimed, fills the page cache and checks the results.
run_kzip_daily
run_pigz
[ "$(entry_of out/DAY.ZIP)" = "$(entry_of out/PIGZ.ZIP | sed 's/^[^ ]*/FDLOG.076/')" ] ||
  { echo "PKZIP and pigz store different entries" >&2; exit 1; }
packed_kzip=$(stat -c %s out/DAY.ZIP) packed_pigz=$(stat -c %s out/PIGZ.ZIP)
clear_outputs
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in kzip_daily pigz kormel_daily; do time_one "$c"; done
done
ratio_line "daily $daily_mib MiB: PKZIP / pigz" kzip_daily pigz
ratio_line "daily $daily_mib MiB: kormel run / pigz" kormel_daily pigz "<= 2"
BENCH_PREPARE=""

# The month archive: DAYS days made once, copied before each round. Its days
# and the one PKZIP adds are numbered around today's, which kormel's own
# run adds.
make_log "$day_mib" FDLOG.day
today=$(date +%j) month=$(date +%m)
numbers=()
for ((d = 1; ${#numbers[@]} <= days; d++)); do [ "$d" = $((10#$today)) ] || numbers+=("$(printf '%03d' "$d")"); done
# PKZIP stores a file under its own name: each day is a hard link of the one log.
for ((d = 0; d < days; d++)); do ln -f FDLOG.day "FDLOG.${numbers[d]}"; "$kzip" MONTH.ZIP "FDLOG.${numbers[d]}"; rm "FDLOG.${numbers[d]}"; done
next=FDLOG.${numbers[days]}
ln -f FDLOG.day "$next"
prepare_kzip_empty() { rm -f out/EMPTY.ZIP; }
run_kzip_empty() { "$kzip" out/EMPTY.ZIP "$next"; }
prepare_kzip_month() { cp MONTH.ZIP out/MONTH.ZIP; }
run_kzip_month() { "$kzip" out/MONTH.ZIP "$next"; }
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in kzip_empty kzip_month; do time_one "$c"; done
done
[ "$(7z l -slt out/MONTH.ZIP | grep -c '^Path = FDLOG')" = $((days + 1)) ] ||
  { echo "the month archive does not hold $((days + 1)) days" >&2; exit 1; }
ratio_line "day $((days + 1)) of $day_mib MiB: month / empty" kzip_month kzip_empty

# kormel's whole run adding the day to the month archive, against its whole
# daily run on the same log.
mkdir -p run
use_config() { printf '%s\r\n' "$work/mailer.log" Y Y N Z "$1" "$work/run/" 0 end >kormelB.cfg; }
prepare_kormel_month() { rm -f run/*; cp MONTH.ZIP "run/FDLOG$month.ZIP"; cp FDLOG.day mailer.log; use_config M; }
run_kormel_month() { "$kormel" B >/dev/null </dev/null; }
prepare_kormel_day() { rm -f run/*; cp FDLOG.day mailer.log; use_config D; }
run_kormel_day() { "$kormel" B >/dev/null </dev/null; }
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in kormel_day kormel_month; do time_one "$c"; done
done
[ "$(7z l -slt "run/FDLOG$month.ZIP" 2>/dev/null | grep -c '^Path = FDLOG')" = $((days + 1)) ] ||
  { echo "kormel's run left no month archive of $((days + 1)) days" >&2; exit 1; }
[ ! -e kormel.err ] || { echo "kormel failed: $(cat kormel.err)" >&2; exit 1; }
ratio_line "day $((days + 1)) of $day_mib MiB: kormel month / daily" kormel_month kormel_day "<= 1.15"

echo
awk -v k="$packed_kzip" -v p="$packed_pigz" \
  'BEGIN { printf "daily archive: PKZIP %d bytes, pigz -K -6 %d bytes (%+.2f%%)\n", k, p, (k / p - 1) * 100 }'
echo "month archive of $days days: $(stat -c %s MONTH.ZIP) bytes"
echo "($rounds rounds, medians; $(nproc) cores; kormel runs $(command -v PKZIP || echo "its own PKZIP from $libexec"))"
