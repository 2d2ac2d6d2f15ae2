#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time (default 60
# seconds) on a copy of its seed corpus under fuzz/corpus/, all at once.
# Fails when any target finds a crash, a sanitizer report, a hang or a
# broken invariant; the input that did it is kept in build-fuzz/findings/.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2 ;;
esac
bash scripts/setup.sh test

cmake -S . -B build-fuzz -DKORMEL_FUZZ=ON -DKORMEL_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "${KORMEL_JOBS:-$(nproc)}"

targets=(item_reader line_reader file_names console lzh_reader)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build-fuzz/findings
rm -rf "$findings"
mkdir -p "$findings"

pids=()
for what in "${targets[@]}"; do
  cp -r "fuzz/corpus/$what" "$work/$what"
  build-fuzz/fuzz_$what -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$what-" "$work/$what" >"$work/$what.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  what=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$what: no finding in $seconds s ($(grep -m1 -o 'Done [0-9]* runs' "$work/$what.log" || echo '?'))"
  else
    failed=1
    echo "fuzz_$what: FINDING" >&2
    grep -a -E 'FINDING|runtime error|ERROR: |SUMMARY|Test unit written' "$work/$what.log" >&2 || tail -40 "$work/$what.log" >&2
  fi
done
exit "$failed"
