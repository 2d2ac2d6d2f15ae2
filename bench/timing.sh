# Timing the benchmarks' commands in turns; sourced, never run.
#
# A command NAME is the function run_NAME. time_one NAME runs, untimed,
# $BENCH_PREPARE (a function, when set) and prepare_NAME (when defined), then
# syncs the file system, so that no command pays for writing back what an
# earlier one left in the page cache, then runs run_NAME and appends its
# seconds to times.NAME in the current directory.

time_one() {
  [ -z "${BENCH_PREPARE:-}" ] || "$BENCH_PREPARE"
  if declare -F "prepare_$1" >/dev/null; then "prepare_$1"; fi
  sync -f .
  local start end
  start=$EPOCHREALTIME
  "run_$1"
  end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }' >>"times.$1"
}

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ratios A B: "median lowest highest" of times.A / times.B, round by round.
ratios() {
  paste "times.$1" "times.$2" | awk '{ print $1 / $2 }' >"ratios.$1.$2"
  echo "$(median "ratios.$1.$2") $(sort -g "ratios.$1.$2" | head -1) $(sort -g "ratios.$1.$2" | tail -1)"
}
