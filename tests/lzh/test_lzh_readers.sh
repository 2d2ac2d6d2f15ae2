#!/bin/bash
# kormel's LZH code against the real LZH tools: what it writes, lhasa, 7-Zip
# and jlha test and extract to the same bytes; what jlha writes (header
# levels 0, 1 and 2; -lh0-, -lh5-, -lh6-, -lh7-; directory entries), it
# lists and unpacks to the same bytes. Every archive is made here.
#   bash tests/lzh/test_lzh_readers.sh PATH/TO/kormel_lzh_tool SAMPLE_LOG
source "$(dirname "$0")/../e2e/lib.sh" "$1"
TOOL=$KORMEL
SAMPLE=$(readlink -f "${2:?usage: $0 kormel_lzh_tool SAMPLE_LOG}")
WHEN=1766700000   # 2025-12-25 22:00:00 UTC

# make_file NAME KIND: the kinds of data the archiver meets, and its edges.
make_file() {
  case $2 in
    sample) cp "$SAMPLE" "$1" ;;
    empty) : >"$1" ;;
    one) printf 'x' >"$1" ;;
    random) head -c 150000 /dev/urandom >"$1" ;;
    text) while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt 307200 ]; do cat "$SAMPLE" >>"$1"; done ;;
    window) head -c 8192 /dev/urandom >unit; for _ in 1 2 3 4 5 6; do cat unit; done >"$1" ;;
    # Many chunks packed apart, text and stretches that do not shrink.
    big) for _ in $(seq 60); do cat "$SAMPLE"; head -c 3000 /dev/urandom; done >"$1" ;;
  esac
}

# expect_tools_read ARCHIVE NAME FILE: every LZH tool tests the archive and
# extracts NAME to FILE's bytes.
expect_tools_read() {
  lhasa t "$1" >lhasa.out 2>&1 || fail "lhasa t fails on $1: $(tail -1 lhasa.out)"
  lhasa -pq "$1" "$2" | cmp -s - "$3" || fail "lhasa extracts other bytes of $2"
  7z t "$1" >7z.out 2>&1 || fail "7z t fails on $1: $(grep -i error 7z.out | head -1)"
  7z x -so "$1" "$2" 2>/dev/null | cmp -s - "$3" || fail "7z extracts other bytes of $2"
  jlha t "$1" >jlha.out 2>&1 || fail "jlha t fails on $1"
  grep -qi "error\|fail" jlha.out && fail "jlha t reports: $(grep -i 'error\|fail' jlha.out | head -1)"
  rm -rf out && mkdir out && (cd out && jlha xq "../$1" "$2" >/dev/null 2>&1)
  cmp -s "out/$2" "$3" || fail "jlha extracts other bytes of $2"
}

for kind in sample empty one random text window big; do
  TEST "kormel writes $kind data that lhasa, 7z and jlha read"
  make_file data "$kind"
  "$TOOL" add -t3 a.lzh data FDLOG.076 "$WHEN" || fail "kormel_lzh_tool add failed"
  expect_tools_read a.lzh FDLOG.076 data
  method=$("$TOOL" list a.lzh | awk 'NR == 1 { print $6 }')
  case $kind in
    random | empty | one) [ "$method" = -lh0- ] || fail "data that does not shrink is packed with $method, not stored" ;;
    *) [ "$method" = -lh5- ] || fail "packed with $method, not -lh5-" ;;
  esac
  lhasa v a.lzh | grep -q "FDLOG.076" || fail "lhasa does not list FDLOG.076"
  TZ=UTC 7z l -slt a.lzh | grep -q "^Modified = 2025-12-25 22:00:00" || fail "7z gives another time: $(TZ=UTC 7z l -slt a.lzh | grep Modified)"
done

TEST "a member added over the end mark is read as the archive's second"
make_file first sample
make_file second text
"$TOOL" add a.lzh first FDLOG.075 "$WHEN" && "$TOOL" add -t2 a.lzh second FDLOG.076 "$WHEN" || fail "add failed"
expect_tools_read a.lzh FDLOG.075 first
expect_tools_read a.lzh FDLOG.076 second
[ "$(lhasa l a.lzh | grep -c FDLOG)" = 2 ] || fail "lhasa does not list two members"
"$TOOL" list a.lzh | tail -1 | grep -q "^end $(($(stat -c %s a.lzh) - 1)) mark$" || fail "the end mark is not the last byte"

# jlha's letters: a, then the header level, o and the method (or z to store), quietly.
for how in 0o5 1o5 2o5 0o6 1o6 2o6 0o7 1o7 2o7 0z 1z 2z; do
  TEST "jlha's level ${how:0:1} archive packed with ${how:1} unpacks to the same bytes"
  make_file s.log text
  touch -d '2026-03-17 10:20:31 UTC' s.log
  TZ=Europe/Berlin jlha "a${how}q" j.lzh s.log >/dev/null 2>&1 || fail "jlha could not make the archive"
  TZ=Europe/Berlin "$TOOL" list j.lzh >list.out || fail "cannot list: $(cat list.out)"
  read -r offset header packed original crc method level time name <list.out
  [ "$level" = "${how:0:1}" ] || fail "level $level, not ${how:0:1}"
  want_method=-lh${how:2:1}-
  [ "${how:1:1}" = z ] && want_method=-lh0-
  [ "$method" = "$want_method" ] || fail "method $method, not $want_method"
  [ "$name" = s.log ] && [ "$original" = "$(stat -c %s s.log)" ] || fail "member $name of $original bytes"
  # Levels 0 and 1 keep local time to two seconds; level 2 keeps Unix time.
  [ $((1773742831 - time)) -le 1 ] && [ $((1773742831 - time)) -ge 0 ] || fail "time $time, not 1773742831"
  "$TOOL" cat j.lzh s.log | cmp -s - s.log || fail "unpacks to other bytes"
done

TEST "directory entries in a jlha archive are listed and passed over"
mkdir -p d/sub
make_file d/sub/s.log sample
jlha aq j.lzh d >/dev/null 2>&1 || fail "jlha could not make the archive"
"$TOOL" list j.lzh >list.out || fail "cannot list"
grep -q " -lhd- .* d/sub/$" list.out || fail "no directory entry listed: $(cat list.out)"
"$TOOL" cat j.lzh d/sub/s.log | cmp -s - d/sub/s.log || fail "unpacks to other bytes"

TEST "a damaged member fails with one line naming why"
make_file data text
"$TOOL" add a.lzh data FDLOG.076 "$WHEN"
size=$(stat -c %s a.lzh)
printf '\x55\xaa' | dd of=a.lzh bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
! "$TOOL" cat a.lzh FDLOG.076 >/dev/null 2>err.out || fail "damaged data read as sound"
[ "$(wc -l <err.out)" = 1 ] && grep -q "damaged\|CRC" err.out || fail "no failure line: $(cat err.out)"

summary
