#!/usr/bin/env bash
# Times kormel's split of a large mailer log against copying the log with cat
# and against the same split written in awk, and reports kormel's peak memory.
#
#   bash bench/split.sh [-k path/to/kormel] [-r rounds] [SIZE_MIB...]
#
# SIZE_MIB defaults to "16 256". For each size a synthetic mailer log is made
# (a mix of "!", "*", "+", "~", "$", "%", plain, blank and long lines, CR LF
# line ends), then the three commands run in turns, one after the other in
# every round, so that a slow moment of the machine hits all three alike.
# Every command reads the same log from the page cache and writes fresh files
# (the outputs are removed, and the file system synced, untimed, before each
# run). kormel runs with no archiving and no deletion of the log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
kormel="$here/../build/kormel"
rounds=11
while getopts "k:r:" opt; do
  case $opt in
    k) kormel=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) echo "usage: $0 [-k kormel] [-r rounds] [SIZE_MIB...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16 256)
kormel=$(readlink -f "$kormel")
[ -x "$kormel" ] || { echo "no kormel at $kormel: build it first (cmake --build build)" >&2; exit 2; }

# GNU time gives the peak memory of each run; it is only needed here.
if [ ! -x /usr/bin/time ]; then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq time </dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
cd "$work"

source "$here/mailer_log.sh"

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

printf '%-8s %10s %10s %10s %12s %12s %14s\n' "log" "kormel s" "cat s" "awk s" "kormel/cat" "awk/kormel" "kormel max RSS"
for mib in "${sizes[@]}"; do
  make_log "$mib" mailer.log
  printf '%s\r\n' "$work/mailer.log" Y Y N N N "$work/out/" 0 end >kormelB.cfg

  # A first run of each, untimed, fills the page cache, takes kormel's peak
  # memory and checks that kormel's split and the awk split agree.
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

  rm -f times.*
  for ((r = 0; r < rounds; r++)); do
    for c in kormel cat awk; do time_one "$c"; done
  done
  tk=$(median times.kormel); tc=$(median times.cat); ta=$(median times.awk)
  awk -v m="$mib MiB" -v k="$tk" -v c="$tc" -v a="$ta" -v rss="$(cat rss.kormel)" \
    'BEGIN { printf "%-8s %10.3f %10.3f %10.3f %12.2f %12.2f %11.1f MiB\n", m, k, c, a, k / c, a / k, rss / 1024 }'
  rm -f mailer.log out/*
done
echo "($rounds rounds, medians; awk is $(readlink -f "$(command -v awk)"))"
