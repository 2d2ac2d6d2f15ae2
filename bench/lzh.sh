#!/usr/bin/env bash
# Times kormel's LZH packing against jlha's: a synthetic mailer log of MIB
# (64) MiB added to a new archive as -lh5-, by the tests' driver of kormel's
# LZH code (kormel_lzh_tool, which packs on worker threads and unpacks every
# chunk again to check it) and by `jlha aq`. Once on every core, once under
# `taskset -c 0,1` (the driver given 2 threads). Also the sizes, and the peak
# RSS of each.
#
#   bash bench/lzh.sh [-t path/to/kormel_lzh_tool] [-r rounds] [-m MIB]
#
# The commands of a case run in turns, one after the other in every round;
# ratios are taken round by round (median, lowest, highest).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tool="$here/../build/kormel_lzh_tool"
rounds=5
mib=64
while getopts "t:r:m:" opt; do
  case $opt in
    t) tool=$OPTARG ;;
    r) rounds=$OPTARG ;;
    m) mib=$OPTARG ;;
    *) echo "usage: $0 [-t kormel_lzh_tool] [-r rounds] [-m MIB]" >&2; exit 2 ;;
  esac
done
tool=$(readlink -f "$tool")
[ -x "$tool" ] || { echo "no $tool: build it first (cmake --build build --target kormel_lzh_tool)" >&2; exit 2; }
command -v jlha >/dev/null || { echo "jlha is not installed (Debian package jlha-utils)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kormel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$here/mailer_log.sh"
source "$here/timing.sh"

make_log "$mib" FDLOG.076
cores=$(nproc)
clear_outputs() { rm -f K.LZH J.LZH; }
BENCH_PREPARE=clear_outputs
run_kormel() { "$tool" add "-t$cores" K.LZH FDLOG.076 FDLOG.076 1766700000; }
run_jlha() { jlha aq J.LZH FDLOG.076 >/dev/null; }
run_kormel2() { taskset -c 0,1 "$tool" add -t2 K.LZH FDLOG.076 FDLOG.076 1766700000; }
run_jlha2() { taskset -c 0,1 jlha aq J.LZH FDLOG.076 >/dev/null; }

# An untimed first run of each checks the results and measures sizes and RSS.
rss() { /usr/bin/time -f %M -o rss.out "$@" >/dev/null && cat rss.out; }
rss_kormel=$(rss "$tool" add "-t$cores" K.LZH FDLOG.076 FDLOG.076 1766700000)
rss_jlha=$(rss jlha aq J.LZH FDLOG.076)
lhasa -pq K.LZH FDLOG.076 | cmp -s - FDLOG.076 || { echo "lhasa unpacks other bytes from kormel's archive" >&2; exit 1; }
size_kormel=$(stat -c %s K.LZH) size_jlha=$(stat -c %s J.LZH)
clear_outputs
rss_kormel2=$(rss taskset -c 0,1 "$tool" add -t2 K.LZH FDLOG.076 FDLOG.076 1766700000)
clear_outputs

ratio_line() {
  read -r mid low high <<<"$(ratios "$2" "$3")"
  awk -v c="$1" -v a="$(median "times.$2")" -v b="$(median "times.$3")" -v m="$mid" -v l="$low" -v h="$high" \
    -v t="${4:-}" 'BEGIN { printf "%-34s %9.3f %9.3f %8.2f  %5.2f-%-5.2f %s\n", c, a, b, m, l, h, t }'
}
rm -f times.*
for ((r = 0; r < rounds; r++)); do
  for c in kormel jlha kormel2 jlha2; do time_one "$c"; done
done
printf '%-34s %9s %9s %8s  %-11s %s\n' "case" "A s" "B s" "A/B" "lowest-high" "target"
ratio_line "$mib MiB, $cores cores: kormel / jlha" kormel jlha "<= 0.33"
ratio_line "$mib MiB, taskset 0,1: kormel / jlha" kormel2 jlha2 "<= 0.33"
echo
awk -v k="$size_kormel" -v j="$size_jlha" \
  'BEGIN { printf "archive: kormel %d bytes, jlha -lh5- %d bytes (%+.2f%%, target within 3%%)\n", k, j, (k / j - 1) * 100 }'
echo "peak RSS: kormel $rss_kormel KiB ($cores threads), $rss_kormel2 KiB (2 threads); jlha $rss_jlha KiB"
echo "($rounds rounds, medians)"
