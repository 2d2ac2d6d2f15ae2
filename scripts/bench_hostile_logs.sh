#!/usr/bin/env bash
# How fast the pass goes over hostile mailer logs beside an ordinary one:
# NUL runs (what a crash leaves in a file), NULs between every byte, and
# dense line ends. Each log is SIZE MiB (default 256); prints MiB/s each.
#   bash scripts/bench_hostile_logs.sh [path/to/kormel] [SIZE_MIB]
set -eu
kormel=$(readlink -f "${1:-build/kormel}")
mib=${2:-256}
work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir LOGS
printf 'ACTIVITY.LOG\r\nY\r\nY\r\nN\r\nN\r\nN\r\nLOGS/\r\n0\r\nend\r\n' >kormel.cfg

measure() {
  local name=$1 start end
  rm -f LOGS/*
  start=$(date +%s.%N)
  "$kormel" >/dev/null </dev/null
  end=$(date +%s.%N)
  [ ! -s kormel.err ] || { echo "$name: the run failed"; cat kormel.err; exit 1; }
  printf '%-28s %8.0f MiB/s\n' "$name" "$(echo "$mib / ($end - $start)" | bc -l)"
}

bytes=$((mib * 1024 * 1024))
yes $'* 10:00:00 Sent file FDLOG03.ZIP to 2:5020/52, 12345 bytes, cps 3000\r' | head -c $bytes >ACTIVITY.LOG
measure "lines of text"
truncate -s 0 ACTIVITY.LOG && truncate -s $bytes ACTIVITY.LOG
measure "NUL bytes only"
perl -e 'print "a\0" x 31, "\r\n" while 1' | head -c $bytes >ACTIVITY.LOG
measure "a NUL after every byte"
yes $'\r\n\n\r!\r*\r+\r~\r$\r%' | head -c $bytes >ACTIVITY.LOG
measure "dense line ends and marks"
