#!/usr/bin/env bash
# Installs, builds and runs kormel once on the bundled sample data, in a
# scratch directory, then shows the screen and the files the run made. It
# builds in build-demo/, without the tests, so that it leaves scripts/test.sh's
# build/ alone.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/setup.sh"
cmake -S "$repo" -B "$repo/build-demo" -DKORMEL_TESTS=OFF >/dev/null
cmake --build "$repo/build-demo" -j "${KORMEL_JOBS:-$(nproc)}" >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kormel-demo.XXXXXX")
cp "$repo/samples/kormel.cfg" "$repo/samples/ACTIVITY.LOG" "$scratch/"
mkdir "$scratch/LOGS"
cd "$scratch"
echo "== kormel in $scratch (sample log of $(wc -l <ACTIVITY.LOG) lines) =="
"$repo/build-demo/kormel"
echo
echo "== files made =="
ls -l "$scratch" "$scratch/LOGS"
for f in LOGS/FDFATAL.ERR LOGS/FDTRANS.*; do
  [ -e "$f" ] || continue
  echo "== $f (first lines) =="
  head -n 12 "$f" | tr -d '\r'
done
for a in LOGS/FDLOG*.ZIP; do
  [ -e "$a" ] && { echo "== $a =="; unzip -l "$a"; }
done
if [ -e kormel.err ]; then echo "== kormel.err =="; tr -d '\r' <kormel.err; fi
echo "== the scratch directory stays for a look: $scratch =="
