# kormel's own PKZIP, LHA and ARJ (ARJ over the real arj), called directly
# on day copies dated with touch: an entry stored earlier on the same day is
# kept in front of the new copy, or replaced by a copy that holds it already; an entry of another day is replaced; an archive that cannot be
# read, or one whose entry of that name does not read back, is never replaced.
source "$(dirname "$0")/archiving_helpers.sh"

KINDS="ZIP LZH ARJ"

# archive KIND ARCHIVE FILE: runs kormel's archiver for KIND, as kormel's
# archive command does; its exit status goes to $status, its messages to ./err.
archive() {
  case $1 in
    ZIP) "$ARCHIVERS/PKZIP" "$2" "$3" ;;
    LZH) "$ARCHIVERS/LHA" A "$2" "$3" ;;
    ARJ) "$ARCHIVERS/ARJ" A "$2" "$3" ;;
  esac </dev/null >out 2>err
  status=$?
}
# day_copy NAME WHEN PRINTF-FORMAT: a day copy NAME with those bytes, last
# changed at WHEN (local time).
day_copy() { printf -- "$3" >"$1" && touch -d "$2" "$1"; }
# store KIND ARCHIVE NAME WHEN PRINTF-FORMAT: a day copy archived as a run
# at WHEN would have left it.
store() {
  day_copy "$3" "$4" "$5"
  archive "$1" "$2" "$3"
  [ "$status" = 0 ] || fail "storing $3 of $4 in $2 failed: $(cat err)"
}
# expect_entry_bytes ARCHIVE NAME PRINTF-FORMAT: the entry NAME holds exactly those bytes.
expect_entry_bytes() { expect_entry "$1" "$2" <(printf -- "$3"); }
# expect_refused ARCHIVE: the archiver failed, left ARCHIVE as kept in
# ARCHIVE.kept, and left nothing of its work behind.
expect_refused() {
  [ "$status" != 0 ] || fail "the archiver exited 0"
  cmp -s "$1" "$1.kept" || fail "$1 has changed"
  [ -z "$(ls -A | grep '^\.kormel-archive')" ] || fail "work left behind: $(ls -A)"
}

for kind in $KINDS; do
  TEST "$kind: each later copy of the day is stored behind today's entry; other days stay"
  store "$kind" "FDLOG03.$kind" FDLOG.075 "2024-03-15 22:00" 'day 075\r\n'
  store "$kind" "FDLOG03.$kind" FDLOG.076 "2024-03-16 09:00" 'morning\r\n'
  day_copy FDLOG.076 "2024-03-16 15:00" 'afternoon\r\n'
  archive "$kind" "FDLOG03.$kind" FDLOG.076
  expect_status_zero
  # The entry keeps the time of the latest copy: the evening's run still
  # finds it of today.
  day_copy FDLOG.076 "2024-03-16 21:00" 'evening\r\n'
  archive "$kind" "FDLOG03.$kind" FDLOG.076
  expect_status_zero
  expect_entry_bytes "FDLOG03.$kind" FDLOG.076 'morning\r\nafternoon\r\nevening\r\n'
  expect_entry_bytes "FDLOG03.$kind" FDLOG.075 'day 075\r\n'
  expect_bytes FDLOG.076 'evening\r\n'
  [ "$kind" = LZH ] && expect_lzh_readers "FDLOG03.$kind" FDLOG.076 'morning\r\nafternoon\r\nevening\r\n'
  [ -z "$(ls -A | grep '^\.kormel-archive')" ] || fail "work left behind: $(ls -A)"

  TEST "$kind: how today's entry and the new copy join"
  # stored bytes | new copy | the entry afterwards
  while IFS='|' read -r stored copy want; do
    rm -f "A.$kind"
    store "$kind" "A.$kind" FDLOG.076 "2024-03-16 09:00" "$stored"
    day_copy FDLOG.076 "2024-03-16 15:00" "$copy"
    archive "$kind" "A.$kind" FDLOG.076
    expect_status_zero
    expect_entry_bytes "A.$kind" FDLOG.076 "$want"
    [ "$case_failed" = 0 ] || { fail "with '$stored' stored and '$copy' new"; break; }
  done <<'EOF'
a\r\nb\r\n|a\r\nb\r\nc\r\n|a\r\nb\r\nc\r\n
a\r\nb\r\n|a\r\nb\r\n|a\r\nb\r\n
a\r\nhalf a line\r\n|a\r\nhalf a line, now whole\r\n|a\r\nhalf a line, now whole\r\n
a\r\nb\r\n|c\r\n|a\r\nb\r\nc\r\n
a\r\nb\r\n|a\r\n|a\r\nb\r\na\r\n
a\r\ntorn|c\r\n|a\r\ntorn\r\nc\r\n
a\r\n\032never read\r\n|b\r\n|a\r\nb\r\n
a\032|b\r\n|a\r\nb\r\n
a\r\n\032\032|a\r\nb\r\n|a\r\nb\r\n
\032|b\r\n|b\r\n
EOF

  TEST "$kind: the same calendar day joins, another day replaces; 060 spans 29 February and 1 March"
  # name | stored at | new copy at | joined or replaced [| where the
  # archiver program's rule differs from the old scripts': an entry later
  # than both the run's date and the copy's is of a clock set back, never
  # replaced]. The program takes the run's date from the copy's name and
  # time, numbering days as kormel does: 2012 is on its leap list, so
  # FDLOG.076 is 16 March 2012.
  while IFS='|' read -r name stored copy result program_result; do
    [ -n "$program_result" ] && result=$program_result
    rm -f "A.$kind"
    store "$kind" "A.$kind" "$name" "$stored" 'old\r\n'
    day_copy "$name" "$copy" 'new\r\n'
    archive "$kind" "A.$kind" "$name"
    expect_status_zero
    if [ "$result" = joined ]; then
      expect_entry_bytes "A.$kind" "$name" 'old\r\nnew\r\n'
    else
      expect_entry_bytes "A.$kind" "$name" 'new\r\n'
    fi
    [ "$case_failed" = 0 ] || { fail "$name stored at $stored, new at $copy: not $result"; break; }
  done <<'EOF'
FDLOG.076|2024-03-16 00:00:00|2024-03-16 23:59:59|joined
FDLOG.076|2024-03-16 23:59:59|2024-03-17 00:00:01|replaced
FDLOG.076|2024-03-16 10:00|2024-03-15 10:00|replaced|joined
FDLOG.060|2024-02-29 18:00|2024-03-01 09:00|joined
FDLOG.060|2024-02-29 23:59:59|2024-03-01 00:00:00|joined
FDLOG.060|2024-02-28 18:00|2024-03-01 09:00|replaced
FDLOG.060|2023-03-01 10:00|2024-02-29 10:00|replaced
FDLOG.060|2020-02-29 10:00|2024-03-01 10:00|replaced
FDLOG.061|2024-02-29 18:00|2024-03-01 09:00|replaced
FDLOG.076|2011-03-17 10:00|2012-03-16 10:00|replaced
EOF

  TEST "$kind: an entry's time is taken by the rules of its own date, summer time or not"
  # Half an hour after midnight: an hour off would make it the day before's.
  for day in 2024-01-16 2024-07-16; do
    rm -f "A.$kind"
    TZ=America/New_York store "$kind" "A.$kind" FDLOG.076 "$day 00:30" 'old\r\n'
    TZ=America/New_York day_copy FDLOG.076 "$day 23:00" 'new\r\n'
    TZ=America/New_York archive "$kind" "A.$kind" FDLOG.076
    expect_status_zero
    expect_entry_bytes "A.$kind" FDLOG.076 'old\r\nnew\r\n'
  done

  TEST "$kind: an existing archive that cannot be read is never replaced"
  for bytes in "" 'not an archive at all\r\n'; do
    day_copy FDLOG.076 "2024-03-16 15:00" 'new\r\n'
    printf -- "$bytes" >"A.$kind"
    cp -p "A.$kind" "A.$kind.kept"
    archive "$kind" "A.$kind" FDLOG.076
    expect_refused "A.$kind"
    expect_bytes FDLOG.076 'new\r\n'
    expect_grep err "cannot read the archive"
  done

  TEST "$kind: an entry of the same name that fails its CRC check stops the archiver"
  store "$kind" "A.$kind" FDLOG.076 "2024-03-16 09:00" 'zqxjv morning\r\n'
  # Small entries are stored as they are, so one letter can be changed in place.
  if [ "$(grep -c -a zqxjv "A.$kind")" != 1 ]; then
    fail "cannot find the entry's bytes in A.$kind"
  else
    perl -pi -e 's/zqxjv/zqXjv/' "A.$kind"
    cp -p "A.$kind" "A.$kind.kept"
    # Its time cannot be trusted either, so not even a copy of another day
    # replaces it.
    for when in "2024-03-16 15:00" "2025-03-16 15:00"; do
      day_copy FDLOG.076 "$when" 'afternoon\r\n'
      archive "$kind" "A.$kind" FDLOG.076
      expect_refused "A.$kind"
      expect_grep err "cannot read back FDLOG.076"
    done
  fi
done

# expect_lzh_readers ARCHIVE NAME PRINTF-FORMAT: lhasa and jlha, beside
# 7-Zip, find no error in the archive and extract those bytes as NAME.
expect_lzh_readers() {
  local want reader; want=$(mktemp)
  printf -- "$3" >"$want"
  lha tq "$1" >/dev/null 2>&1 || fail "lhasa t finds errors in $1"
  jlha t "$1" 2>&1 | grep -qi 'error\|fail' && fail "jlha t finds errors in $1"
  for reader in lha jlha; do
    rm -rf readers.out && mkdir readers.out
    (cd readers.out && "$reader" xq "../$1" "$2" >/dev/null 2>&1)
    cmp -s "readers.out/$2" "$want" || fail "$reader does not extract $2 of $1 as stored"
  done
  rm -rf readers.out "$want"
}

TEST "LZH: an archive jlha made, of header level 0, 1 or 2, takes today's member as the rule says"
# jlha's letters after a: the header level, then o and the method (-lh5-,
# -lh6-, -lh7-) or z (stored, -lh0-) | the order jlha stores the days in
# (today's last: replaced in place; further in: the archive written anew)
# The days are long enough for jlha to pack them rather than store them.
morning=$(for i in $(seq 300); do printf 'morning line %d\\r\\n' "$i"; done)
while IFS='|' read -r how order; do
  level=${how:0:1} method=${how:2:1}
  rm -f J.LZH
  day_copy FDLOG.075 "2024-03-15 22:00" "$morning"'day 075\r\n'
  day_copy FDLOG.076 "2024-03-16 09:00" "$morning"
  # shellcheck disable=SC2086
  jlha "a${how}q" J.LZH $order >/dev/null 2>&1 || fail "jlha could not make a level $level archive"
  rm -f J.bak    # jlha keeps the archive it added to
  [ "$(od -An -c -j2 -N5 J.LZH | tr -d ' ')" = "-lh${method:-0}-" ] ||
    fail "jlha a$how did not pack with -lh${method:-0}-: $(od -An -c -j2 -N5 J.LZH)"
  day_copy FDLOG.076 "2024-03-16 15:00" 'afternoon\r\n'
  archive LZH J.LZH FDLOG.076
  expect_status_zero
  expect_entry_bytes J.LZH FDLOG.076 "$morning"'afternoon\r\n'
  expect_entry_bytes J.LZH FDLOG.075 "$morning"'day 075\r\n'
  expect_lzh_readers J.LZH FDLOG.076 "$morning"'afternoon\r\n'
  expect_lzh_readers J.LZH FDLOG.075 "$morning"'day 075\r\n'
  # A year on, the member is another year's and is replaced.
  day_copy FDLOG.076 "2025-03-17 15:00" 'a year on\r\n'
  archive LZH J.LZH FDLOG.076
  expect_status_zero
  expect_entry_bytes J.LZH FDLOG.076 'a year on\r\n'
  [ "$(entries J.LZH | sort | tr '\n' ' ')" = "FDLOG.075 FDLOG.076 " ] || fail "J.LZH holds $(entries J.LZH | tr '\n' ' ')"
  [ "$case_failed" = 0 ] || { fail "with jlha's archive (a${how}) of $order"; break; }
done <<'EOF'
0o5|FDLOG.075 FDLOG.076
1o5|FDLOG.075 FDLOG.076
2o5|FDLOG.075 FDLOG.076
0o6|FDLOG.076 FDLOG.075
1o7|FDLOG.076 FDLOG.075
2o7|FDLOG.075 FDLOG.076
2z|FDLOG.076 FDLOG.075
EOF

for kind in ZIP LZH; do
  TEST "$kind: work copies that killed runs left go; one a live run holds locked stays, and so does another account's"
  # A killed run's copy of the archive, a live run's (its lock held, here by
  # this shell), and a file of another account that looks like one.
  head -c 100000 /dev/urandom >.W.$kind.00000000000000d1.tmp
  head -c 100 /dev/urandom >.W.$kind.00000000000000a1.tmp
  head -c 100 /dev/urandom >.W.$kind.00000000000000c1.tmp
  chown nobody .W.$kind.00000000000000c1.tmp
  exec 9<.W.$kind.00000000000000a1.tmp
  flock 9
  day_copy FDLOG.076 "2024-03-16 09:00" 'morning\r\n'
  archive $kind W.$kind FDLOG.076
  expect_status_zero
  expect_entry_bytes W.$kind FDLOG.076 'morning\r\n'
  [ "$(ls -A | grep '\.tmp$' | tr '\n' ' ')" = ".W.$kind.00000000000000a1.tmp .W.$kind.00000000000000c1.tmp " ] ||
    fail "work left beside the archive: $(ls -A | grep '\.tmp$' | tr '\n' ' ')"
  exec 9<&-
  rm -f .W.$kind.*.tmp
done

TEST "ARJ: work directories that killed runs left go; one a live run holds locked stays, and so does another account's"
# Each work directory holds a lock file, "live", held by its run while it lives.
for hex in d1 a1 c1 e1; do
  mkdir -m 700 ".W.ARJ.00000000000000$hex.tmp" && : >".W.ARJ.00000000000000$hex.tmp/live" &&
    head -c 100000 /dev/urandom >".W.ARJ.00000000000000$hex.tmp/archive.arj"
done
mkdir .W.ARJ.00000000000000d1.tmp/in && : >.W.ARJ.00000000000000d1.tmp/in/FDLOG.076
chown -R nobody .W.ARJ.00000000000000c1.tmp
ln -s /nonexistent .W.ARJ.00000000000000f1.tmp  # a link of the form is no directory of the run's
rm .W.ARJ.00000000000000e1.tmp/live  # made, and not yet locked: left, never mistaken
exec 9<.W.ARJ.00000000000000a1.tmp/live
flock 9
day_copy FDLOG.076 "2024-03-16 09:00" 'morning\r\n'
archive ARJ W.ARJ FDLOG.076
expect_status_zero
expect_entry_bytes W.ARJ FDLOG.076 'morning\r\n'
[ "$(ls -A | grep '\.tmp$' | tr '\n' ' ')" = ".W.ARJ.00000000000000a1.tmp .W.ARJ.00000000000000c1.tmp .W.ARJ.00000000000000e1.tmp .W.ARJ.00000000000000f1.tmp " ] ||
  fail "work left beside the archive: $(ls -A | grep '\.tmp$' | tr '\n' ' ')"
exec 9<&-
rm -rf .W.ARJ.*.tmp

TEST "ZIP: a time kept only in DOS form, rounded up to midnight, is still of the day before"
# zip -X leaves out the exact time, as DOS archivers did: 23:59:59 is kept as
# 00:00:00 of the next day.
day_copy FDLOG.076 "2024-03-16 23:59:59" 'one\r\n'
zip -q -X A.zip FDLOG.076
[ "$(7z l -slt A.zip | sed -n 's/^Modified = //p' | tail -1)" = "2024-03-17 00:00:00" ] ||
  fail "zip -X kept another time: $(7z l -slt A.zip | grep ^Modified)"
day_copy FDLOG.076 "2024-03-16 23:59:59" 'two\r\n'
archive ZIP A.zip FDLOG.076
expect_status_zero
expect_entry_bytes A.zip FDLOG.076 'one\r\ntwo\r\n'

summary
