#!/usr/bin/env bash
# Installs what the demonstration needs, builds kormel and runs it once on the
# bundled sample data, in a scratch directory, as a node would every day;
# then says what the run made and what it removed. It builds in build-demo/,
# without the tests, so that it leaves scripts/test.sh's build/ alone.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bash "$repo/scripts/setup.sh" demo
echo "== building kormel in build-demo/ =="
cmake -S "$repo" -B "$repo/build-demo" -DKORMEL_TESTS=OFF >/dev/null
cmake --build "$repo/build-demo" -j "${KORMEL_JOBS:-$(nproc)}" >/dev/null

# The sample configuration as kormel1.cfg, run as "kormel 1": the screen
# then also names the configuration it selected.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kormel-demo.XXXXXX")
cp "$repo/samples/ACTIVITY.LOG" "$scratch/"
cp "$repo/samples/kormel.cfg" "$scratch/kormel1.cfg"
mkdir "$scratch/LOGS"
cd "$scratch"
lines=$(wc -l <ACTIVITY.LOG)
echo "== kormel 1, in $scratch, on the sample mailer log ACTIVITY.LOG ($lines lines) =="
"$repo/build-demo/kormel" 1
echo

day=$(date +%j) month=$(date +%m)
echo "== what the run made, in $scratch/LOGS =="
describe() { [ -e "LOGS/$1" ] && printf '  %-12s %s\n' "$1" "$2"; return 0; }
describe "FDLOG$month.ZIP" "this month's archive; it holds the day copy FDLOG.$day, all $lines lines of the log"
describe FDFATAL.ERR "the error lines (\"!\") under today's date; later runs add theirs"
describe "FDTRANS.$day" "today's transfer lines"
echo "== what it removed =="
[ -e ACTIVITY.LOG ] || echo "  ACTIVITY.LOG  the mailer log (item 4 says Yes), once its lines were stored"
[ -e "LOGS/FDLOG.$day" ] || echo "  FDLOG.$day     the day copy, once the archive held it"
if [ -e kormel.err ]; then echo "== kormel.err: the run failed =="; tr -d '\r' <kormel.err; fi
echo "== the first lines of FDFATAL.ERR and FDTRANS.$day =="
for f in LOGS/FDFATAL.ERR "LOGS/FDTRANS.$day"; do
  [ -e "$f" ] && head -n 6 "$f" | tr -d '\r' | sed "s|^|  ${f#LOGS/}: |"
done
echo "== the scratch directory stays for a look: $scratch =="
