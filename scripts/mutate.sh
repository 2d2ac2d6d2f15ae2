#!/usr/bin/env bash
# Seeds one-line faults into a copy of the tree, one at a time, and tells
# for each whether some test fails: a fault no test sees is a gap in the
# tests. For a developer's own use; it changes nothing in the tree.
#
#   scripts/mutate.sh FAULTS [CTEST-REGEX]
#
# FAULTS lists the faults, one a line: FILE, TEXT and REPLACEMENT separated
# by tabs. TEXT must occur exactly once in FILE (a path from the top of the
# tree); the fault is that occurrence replaced. Empty lines and lines that
# begin with # are left out. CTEST-REGEX chooses the tests run for each fault
# (ctest -R); all of them without it.
#
# The copy (the tree as it is now, committed or not, without its builds) and
# its build live in .mutate/ at the top of the tree, which is removed at the
# end unless KEEP_MUTATE=1. KORMEL_JOBS sets the parallel jobs (4).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
faults=$(readlink -f "${1:?usage: $0 FAULTS [CTEST-REGEX]}")
regex=${2:-}
jobs=${KORMEL_JOBS:-4}

work=$top/.mutate
rm -rf "$work"
mkdir -p "$work/tree"
[ -n "${KEEP_MUTATE:-}" ] || trap 'rm -rf "$work"' EXIT
# Files deleted but not yet committed are left out.
git ls-files -co --exclude-standard -z | grep -zv '^\.mutate/' |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c --null -T - -f - | tar -x -C "$work/tree" -f -

echo "building the copy in $work/build"
cmake -S "$work/tree" -B "$work/build" -DKORMEL_TESTS=ON >"$work/configure.log" 2>&1 ||
  { echo "the copy does not configure: see $work/configure.log"; exit 1; }
build() { cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1; }
build || { echo "the copy does not build without faults: see $work/build.log"; exit 1; }
run_tests() {
  ctest --test-dir "$work/build" ${regex:+-R "$regex"} -j "$jobs" --no-tests=error >"$work/ctest.log" 2>&1
}
run_tests || { echo "the tests fail without faults: see $work/ctest.log"; tail -20 "$work/ctest.log"; exit 1; }

caught=()
missed=()
while IFS=$'\t' read -r file text replacement || [ -n "$file" ]; do
  [ -z "$file" ] || [[ $file == \#* ]] && continue
  what="$file: '$text' -> '$replacement'"
  target=$work/tree/$file
  if [ ! -f "$target" ]; then
    echo "NO FILE   $what"
    continue
  fi
  count=$(TEXT=$text perl -0777 -ne 'my $n = () = /\Q$ENV{TEXT}\E/g; print $n' "$target")
  if [ "$count" != 1 ]; then
    echo "NOT ONCE  $what (found $count times)"
    continue
  fi
  cp -p "$target" "$work/original"
  TEXT=$text REPLACEMENT=$replacement perl -0777 -pi -e 's/\Q$ENV{TEXT}\E/$ENV{REPLACEMENT}/' "$target"
  if ! build; then
    echo "NO BUILD  $what"
  elif run_tests; then
    echo "MISSED    $what"
    missed+=("$what")
  else
    failing=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|Not Run\|SEGFAULT\|Child aborted\|Exception\).*/\1/p' "$work/ctest.log" | tr '\n' ' ')
    echo "CAUGHT    $what"
    echo "          by: $failing"
    caught+=("$what")
  fi
  # The copy back, as new, so that the next build recompiles what it touched.
  cp "$work/original" "$target"
  touch "$target"
done <"$faults"
build || { echo "the copy does not build again without the faults: see $work/build.log"; exit 1; }

echo
if [ ${#missed[@]} = 0 ]; then
  echo "every fault that built was seen by some test"
else
  echo "seen by no test:"
  for what in "${missed[@]}"; do echo "  $what"; done
fi
