# kormel's PKZIP (kormel-archiver under that name) on real files, read back
# with 7z, unzip and zip: new archives, appends in place to archives that
# Debian's zip made, the last entry replaced in place and others on a copy,
# kills at every point followed by the next run's roll-back, archives it must
# leave alone, and what another account may plant beside the archive.
source "$(dirname "$0")/fault_helpers.sh"
source "$E2E_DIR/../../bench/mailer_log.sh"

PKZIP=$LIBEXEC/PKZIP
if [ -z "$LIBEXEC" ] || [ ! -x "$PKZIP" ]; then
  echo "no PKZIP beside $KORMEL" >&2
  exit 1
fi

# use_format ZIP|LZH: the format the cases below write. ADD is its command
# line up to the archive; MONTH the month archive month_archive makes, OLD
# its kept bytes.
use_format() {
  EXT=$1 MONTH=MONTH.$1 OLD=OLD.${1,,}
  case $1 in
    ZIP) COMMAND=PKZIP ADD=("$PKZIP") ;;
    LZH) COMMAND=LHA ADD=("$LIBEXEC/LHA" A) ;;
  esac
}
use_format ZIP
# pkzip ARGS...: runs PKZIP; its exit status goes to $status, its messages
# (and the shell's note of a kill) to ./stderr. archive_add ARCHIVE FILE: the
# same for the format in use.
pkzip() {
  { "$PKZIP" "$@" </dev/null; } 2>stderr
  status=$?
}
archive_add() {
  { "${ADD[@]}" "$@" </dev/null; } 2>stderr
  status=$?
}
# recover DIR: what every run does first, alone.
recover() { { "$LIBEXEC/kormel-archiver" --recover "$1" </dev/null; } 2>stderr; status=$?; }

# listing ARCHIVE: "name size CRC" for each entry, as 7-Zip reads the central directory.
listing() {
  7z l -slt -- "$1" | awk '/^----------$/ { body = 1 }
    body && /^Path = / { name = substr($0, 8) }
    body && /^Size = / { size = substr($0, 8) }
    body && /^CRC = / { print name, size, substr($0, 7) }'
}
# expect_member ARCHIVE NAME FILE: the entry NAME holds exactly FILE's bytes,
# as unzip reads a ZIP, and lhasa and 7-Zip an LZH.
expect_member() {
  case $1 in
    *.LZH)
      rm -rf lhasa.out && mkdir lhasa.out && (cd lhasa.out && lha xq "../$1" "$2" >/dev/null 2>&1)
      cmp -s "lhasa.out/$2" "$3" || fail "$1: $2 is not $3 byte for byte, as lhasa reads it"
      rm -rf lhasa.out
      7z e -so -tlzh -- "$1" "$2" 2>/dev/null | cmp -s - "$3" || fail "$1: $2 is not $3 byte for byte, as 7-Zip reads it" ;;
    *) unzip -p -- "$1" "$2" | cmp -s - "$3" || fail "$1: $2 is not $3 byte for byte" ;;
  esac
}
# expect_format_readable ARCHIVE: every reader of its format finds no error.
expect_format_readable() {
  case $1 in
    *.LZH)
      7z t -tlzh -- "$1" >/dev/null 2>&1 || fail "7z t finds errors in $1"
      lha tq "$1" >/dev/null 2>&1 || fail "lhasa t finds errors in $1"
      jlha t "$1" 2>&1 | grep -qi 'error\|fail' && fail "jlha t finds errors in $1" ;;
    *) expect_readable "$1" ;;
  esac
}
# old_end: how much of the month archive a change in place leaves as it is:
# up to a ZIP's directory, an LZH's end mark.
old_end() {
  case $EXT in
    LZH) echo $(($(stat -c %s "$OLD") - 1)) ;;
    *) directory_offset "$OLD" ;;
  esac
}
expect_status() { [ "$status" = "$1" ] || fail "exit status $status, not $1 ($(head -c 300 stderr))"; }
expect_failed() { [ "$status" != 0 ] || fail "exit status 0"; }
# expect_one_line_message: the failure said what it was in one line.
expect_one_line_message() {
  [ "$(wc -l <stderr)" = 1 ] && grep -q "^$COMMAND: " stderr || fail "stderr: $(head -c 300 stderr)"
}
# expect_only NAME...: the case directory holds exactly these names, hidden ones included.
expect_only() {
  local want; want=$(printf '%s\n' "$@" | sort)
  [ "$(ls -A | sort)" = "$want" ] || fail "the directory holds $(ls -A | tr '\n' ' ')"
}
# crc_of FILE: the file's CRC-32 in capitals, as 7z lists it (from gzip's trailer).
crc_of() { gzip -1c -- "$1" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ' | tr a-f A-F; }
# other_day FILE...: dates each day copy in 2099 on the day its name's number
# says, so that an entry stored today is of an earlier day and is replaced.
other_day() {
  local file
  for file in "$@"; do touch -d "2099-01-01 10:00 +$((10#${file##*.} - 1)) days" "$file"; done
}

# A month archive as Debian's zip (or, for LZH, jlha at header level 2)
# makes one: three days, an empty file, a stored entry. $OLD keeps its
# bytes; old.list its listing.
month_archive() {
  random_lines 1 3000 >FDLOG.001
  crlf "* sent a file" "plain" >FDLOG.002
  : >FDTRANS.001
  random_lines 2 100 >FDLOG.003
  case $EXT in
    LZH) jlha a2o5q "$MONTH" FDLOG.001 FDLOG.002 FDTRANS.001 >/dev/null && jlha a2zq "$MONTH" FDLOG.003 >/dev/null &&
      rm -f MONTH.bak ;;  # jlha keeps the archive it added to
    *) zip -q -6 "$MONTH" FDLOG.001 FDLOG.002 FDTRANS.001 && zip -q -0 "$MONTH" FDLOG.003 ;;
  esac || fail "cannot make $MONTH"
  rm -f FDLOG.00[123] FDTRANS.001
  cp "$MONTH" "$OLD"
  listing "$MONTH" >old.list
}
# expect_old_month: the month archive is as month_archive left it, byte for byte.
expect_old_month() {
  cmp -s "$MONTH" "$OLD" || fail "$MONTH is not the old archive"
  [ "$(listing "$MONTH")" = "$(cat old.list)" ] || fail "$MONTH lists $(listing "$MONTH" | tr '\n' ' ')"
}

TEST "a new archive holds the file under its bare name, with its time and mode, and every reader takes it"
mkdir day
random_lines 3 60000 >day/FDLOG.076    # several chunks
touch -d '1996-03-16 10:00:01' day/FDLOG.076
chmod 640 day/FDLOG.076
pkzip MONTH.ZIP day/FDLOG.076
expect_status 0
expect_readable MONTH.ZIP
[ "$(listing MONTH.ZIP)" = "FDLOG.076 $(stat -c %s day/FDLOG.076) $(crc_of day/FDLOG.076)" ] ||
  fail "MONTH.ZIP lists $(listing MONTH.ZIP)"
expect_member MONTH.ZIP FDLOG.076 day/FDLOG.076
# The DOS time rounded up to the even second, as zip does it; the exact time
# in the extended timestamp; the Unix mode.
TZ=UTC zipinfo -v MONTH.ZIP >info
expect_grep info 'file last modified on (DOS date/time): *1996 Mar 16 10:00:02$'
expect_grep info 'file last modified on (UT extra field modtime): *1996 Mar 16 10:00:01 UTC$'
expect_grep info 'Unix file attributes (100640 octal): *-rw-r-----$'
rm info
[ -s stderr ] && fail "stderr: $(cat stderr)"
expect_only day MONTH.ZIP stderr

TEST "the directory's DOS read-only bit is set as zip sets it: for a day copy without the owner's write bit"
for case in "640 00 none" "600 00 none" "440 01 read-only" "400 01 read-only"; do
  read -r mode hex words <<<"$case"
  crlf "a day" >FDLOG.$mode
  chmod "$mode" FDLOG.$mode
  pkzip "M$mode.ZIP" FDLOG.$mode
  expect_status 0
  zipinfo -v "M$mode.ZIP" >info
  expect_grep info "MS-DOS file attributes ($hex hex): *$words\$"
  expect_grep info "Unix file attributes (100$mode octal)"
done
rm info

TEST "an empty file is stored as zip stores it; a command line of another form is refused"
: >FDTRANS.076
pkzip A.ZIP FDTRANS.076
expect_status 0
expect_readable A.ZIP
[ "$(listing A.ZIP)" = "FDTRANS.076 0 " ] || [ "$(listing A.ZIP)" = "FDTRANS.076 0 00000000" ] ||
  fail "A.ZIP lists $(listing A.ZIP)"
zipinfo A.ZIP FDTRANS.076 | grep -q ' stor ' || fail "zipinfo: $(zipinfo A.ZIP FDTRANS.076)"
cp A.ZIP before
for line in "A.ZIP" "A.ZIP FDTRANS.076 NAME" "A A.ZIP FDTRANS.076"; do
  # shellcheck disable=SC2086
  pkzip $line
  expect_status 2
  cmp -s A.ZIP before || fail "A.ZIP changed"
done
rm before

TEST "a day appended to a month archive that zip made leaves every old byte in front of the old directory"
month_archive
random_lines 4 30000 >FDLOG.004
old_directory=$(directory_offset MONTH.ZIP)
[ -n "$old_directory" ] || fail "zipinfo does not tell the directory's offset"
pkzip MONTH.ZIP FDLOG.004
expect_status 0
expect_readable MONTH.ZIP
cmp -s -n "$old_directory" MONTH.ZIP OLD.zip || fail "bytes in front of the old directory changed"
[ "$(listing MONTH.ZIP)" = "$(cat old.list; echo "FDLOG.004 $(stat -c %s FDLOG.004) $(crc_of FDLOG.004)")" ] ||
  fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"
expect_member MONTH.ZIP FDLOG.004 FDLOG.004
unzip -p OLD.zip FDLOG.001 >old.001
expect_member MONTH.ZIP FDLOG.001 old.001
expect_only FDLOG.004 MONTH.ZIP OLD.zip old.list old.001 stderr

TEST "an archive's comment stays; so does a zip with data descriptors when an entry is replaced"
crlf "old day" >FDLOG.005
crlf "other day" >FDLOG.006
zip -q -fz- - FDLOG.005 FDLOG.006 | cat >D.ZIP    # a pipe: zip writes data descriptors
echo "the node's month" | zip -q -z D.ZIP
crlf "old day" "more of the day" >FDLOG.005
pkzip D.ZIP FDLOG.005    # today's entry, not the last: begins the new copy, so it is replaced
expect_status 0
expect_readable D.ZIP
[ "$(listing D.ZIP | cut -d' ' -f1 | tr '\n' ' ')" = "FDLOG.006 FDLOG.005 " ] ||
  fail "D.ZIP lists $(listing D.ZIP | tr '\n' ' ')"
expect_member D.ZIP FDLOG.005 FDLOG.005
expect_member D.ZIP FDLOG.006 <(crlf "other day")
unzip -z D.ZIP | grep -q "the node's month" || fail "the comment is gone"
crlf "another" >FDLOG.007
pkzip D.ZIP FDLOG.007
expect_status 0
expect_readable D.ZIP
unzip -z D.ZIP | grep -q "the node's month" || fail "the comment is gone after an append"

TEST "an entry of the same name further in is replaced on a copy; the other entries keep their bytes"
month_archive
random_lines 5 20000 >FDLOG.002
other_day FDLOG.002
chmod 600 MONTH.ZIP
pkzip MONTH.ZIP FDLOG.002
expect_status 0
expect_readable MONTH.ZIP
[ "$(listing MONTH.ZIP | sort)" = "$( (grep -v '^FDLOG.002 ' old.list;
  echo "FDLOG.002 $(stat -c %s FDLOG.002) $(crc_of FDLOG.002)") | sort)" ] ||
  fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"
expect_member MONTH.ZIP FDLOG.002 FDLOG.002
for day in 001 003; do
  unzip -p OLD.zip FDLOG.$day >old.$day
  expect_member MONTH.ZIP FDLOG.$day old.$day
done
[ "$(stat -c %a MONTH.ZIP)" = 600 ] || fail "MONTH.ZIP has mode $(stat -c %a MONTH.ZIP)"
expect_only FDLOG.002 MONTH.ZIP OLD.zip old.list old.001 old.003 stderr

TEST "the last entry is replaced in place, or joined by the new copy of its day, and nothing in front of it moves"
month_archive
last=$(zipinfo -v MONTH.ZIP FDLOG.003 | sed -n 's/^ *offset of local header from start of archive: *\([0-9]*\).*/\1/p')
[ -n "$last" ] || fail "zipinfo does not tell where FDLOG.003 starts"
unzip -p OLD.zip FDLOG.003 >old.003
cat old.003 >FDLOG.003
crlf "more of the day" >>FDLOG.003     # the kept log read again: it replaces the entry
pkzip MONTH.ZIP FDLOG.003
expect_status 0
expect_readable MONTH.ZIP
cmp -s -n "$last" MONTH.ZIP OLD.zip || fail "bytes in front of the last entry changed"
expect_member MONTH.ZIP FDLOG.003 FDLOG.003
crlf "the evening's" >FDLOG.003        # another copy of the day: it follows
pkzip MONTH.ZIP FDLOG.003
expect_status 0
expect_member MONTH.ZIP FDLOG.003 <(cat old.003; crlf "more of the day" "the evening's")
[ "$(listing MONTH.ZIP | cut -d' ' -f1 | tr '\n' ' ')" = "FDLOG.001 FDLOG.002 FDTRANS.001 FDLOG.003 " ] ||
  fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"
other_day FDLOG.003                      # a copy of another day replaces the entry
pkzip MONTH.ZIP FDLOG.003
expect_status 0
expect_member MONTH.ZIP FDLOG.003 FDLOG.003
expect_only FDLOG.003 MONTH.ZIP OLD.zip old.list old.003 stderr

TEST "the entry is within 2% of zip -6's on a mailer log"
make_log 8 FDLOG.076
zip -q -6 ZIP6.ZIP FDLOG.076
pkzip KZIP.ZIP FDLOG.076
expect_status 0
expect_member KZIP.ZIP FDLOG.076 FDLOG.076
packed() { 7z l -slt -- "$1" | sed -n 's/^Packed Size = //p' | tail -1; }
zip6=$(packed ZIP6.ZIP) ours=$(packed KZIP.ZIP)
echo "  zip -6: $zip6 bytes, PKZIP: $ours bytes"
[ -n "$zip6" ] && [ "$((ours * 100))" -le "$((zip6 * 102))" ] || fail "$ours bytes against zip -6's $zip6"

# A kill at each point of a change in place, then the next run: the archive
# is the old one byte for byte, and the journal is gone. The change is an
# append, or the last entry (today's) replaced by a grown copy of its day,
# which cuts the archive at it. The next run is a roll-back alone, a run
# that adds to another archive in the same directory (the first of a
# month), or the same change again, which leaves the day in the archive once.
for point in after-journal mid-data after-directory; do
  for change in "append FDLOG.004" "replace-last FDLOG.003"; do
    read -r kind day <<<"$change"
    for next in roll-back other-archive again; do
      TEST "killed $point of an in-place $kind, the next run ($next) rolls the archive back"
      month_archive
      if [ "$kind" = append ]; then
        random_lines 6 60000 >FDLOG.004
      else
        { unzip -p OLD.zip FDLOG.003; random_lines 6 60000; } >FDLOG.003
      fi
      KORMEL_ZIP_KILL_AT=$point pkzip MONTH.ZIP "$day"
      expect_status 137
      expect_exists .MONTH.ZIP.kormel-journal
      case $next in
        roll-back)
          recover .
          expect_status 0
          expect_old_month ;;
        other-archive)
          pkzip NEXT.ZIP "$day"
          expect_status 0
          expect_old_month
          expect_readable NEXT.ZIP
          expect_member NEXT.ZIP "$day" "$day" ;;
        again)
          pkzip MONTH.ZIP "$day"
          expect_status 0
          expect_readable MONTH.ZIP
          if [ "$kind" = append ]; then
            cmp -s -n "$(directory_offset OLD.zip)" MONTH.ZIP OLD.zip || fail "the old entries changed"
            [ "$(listing MONTH.ZIP | head -4)" = "$(cat old.list)" ] || fail "the old entries are not listed as they were"
          else
            [ "$(listing MONTH.ZIP | head -3)" = "$(head -3 old.list)" ] || fail "the old entries are not listed as they were"
          fi
          [ "$(listing MONTH.ZIP | grep -c "^$day ")" = 1 ] || fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"
          expect_member MONTH.ZIP "$day" "$day" ;;
      esac
      expect_missing .MONTH.ZIP.kormel-journal
    done
  done
done

for point in mid-data after-directory; do
  TEST "killed $point of a new archive or a replaced entry, the next run removes the copy"
  month_archive
  random_lines 7 60000 >FDLOG.002
  KORMEL_ZIP_KILL_AT=$point pkzip MONTH.ZIP FDLOG.002
  expect_status 137
  expect_old_month
  ls -A | grep -q '^\.MONTH\.ZIP\.[0-9a-f]*\.tmp$' || fail "no copy left by the kill: $(ls -A | tr '\n' ' ')"
  # The next run, killed in its turn, still removes the first one's copy.
  KORMEL_ZIP_KILL_AT=$point pkzip NEW.ZIP FDLOG.002
  expect_status 137
  expect_missing NEW.ZIP
  [ "$(ls -A | grep -c '\.tmp$')" = 1 ] && ls -A | grep -q '^\.NEW\.ZIP\.[0-9a-f]*\.tmp$' ||
    fail "the copies left: $(ls -A | tr '\n' ' ')"
  recover .
  expect_status 0
  expect_old_month
  expect_only FDLOG.002 MONTH.ZIP OLD.zip old.list stderr
  # The run again: the stored day followed by the new copy of it, once; the
  # other entries as they were.
  pkzip MONTH.ZIP FDLOG.002
  expect_status 0
  expect_readable MONTH.ZIP
  [ "$(listing MONTH.ZIP | grep -v '^FDLOG.002 ')" = "$(grep -v '^FDLOG.002 ' old.list)" ] &&
    [ "$(listing MONTH.ZIP | grep -c '^FDLOG.002 ')" = 1 ] || fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"
  expect_member MONTH.ZIP FDLOG.002 <(unzip -p OLD.zip FDLOG.002; cat FDLOG.002)
done

TEST "killed at random moments of appends of 64 MiB, the archive is always the old or the new one"
month_archive
make_log 64 FDLOG.004
start=$(date +%s%N)
pkzip NEW.ZIP FDLOG.004
ms=$((($(date +%s%N) - start) / 1000000))
rm -f NEW.ZIP
RANDOM=1996
for round in 1 2 3 4 5 6; do
  cp OLD.zip MONTH.ZIP
  delay_ms=$((1 + RANDOM * ms * 12 / 10 / 32768))
  { timeout -s KILL "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))" "$PKZIP" MONTH.ZIP FDLOG.004; } 2>stderr
  recover .
  expect_status 0
  expect_readable MONTH.ZIP
  if ! cmp -s MONTH.ZIP OLD.zip; then
    [ "$(listing MONTH.ZIP | head -4)" = "$(cat old.list)" ] || fail "round $round: the old entries changed"
    expect_member MONTH.ZIP FDLOG.004 FDLOG.004
  fi
  expect_missing .MONTH.ZIP.kormel-journal
done

# The kept log read again: the new entry begins with the old one's bytes,
# which stay where they are and are not written again, so the journal keeps
# only the bytes from the first one that changes and the header in front.
# A kill at each point still leaves the old archive to the next run.
for point in after-journal mid-data after-directory; do
  TEST "killed $point while a grown log replaces the last entry, the next run puts it back"
  random_lines 15 60000 >FDLOG.004     # several chunks
  pkzip MONTH.ZIP FDLOG.004
  expect_status 0
  cp MONTH.ZIP OLD.zip
  random_lines 16 100 >>FDLOG.004
  KORMEL_ZIP_KILL_AT=$point pkzip MONTH.ZIP FDLOG.004
  expect_status 137
  expect_exists .MONTH.ZIP.kormel-journal
  kept=$(stat -c %s .MONTH.ZIP.kormel-journal) whole=$(stat -c %s OLD.zip)
  [ "$((kept * 4))" -lt "$whole" ] || fail "the journal keeps $kept bytes of an archive of $whole"
  recover .
  expect_status 0
  cmp -s MONTH.ZIP OLD.zip || fail "MONTH.ZIP is not the old archive"
  expect_missing .MONTH.ZIP.kormel-journal
  pkzip MONTH.ZIP FDLOG.004
  expect_status 0
  expect_readable MONTH.ZIP
  expect_member MONTH.ZIP FDLOG.004 FDLOG.004
done

# 7-Zip looks at the archive as it is to stand, with the journal (or the
# copy) still there; when it does not list the entry once with its size, the
# old archive stays.
for case in "append FDLOG.004" "replace FDLOG.002" "new FDLOG.004"; do
  read -r what day <<<"$case"
  TEST "a 7-Zip that does not list the entry ($what) leaves the archive as it was"
  month_archive
  [ "$what" = new ] && rm MONTH.ZIP OLD.zip old.list
  random_lines 14 2000 >"$day"
  other_day "$day"
  mkdir bin
  printf '#!/bin/bash\necho ----------\necho "Path = other"\necho "Size = 1"\n' >bin/7z
  chmod +x bin/7z
  PATH=$PWD/bin:$PATH pkzip MONTH.ZIP "$day"
  expect_status 1
  expect_one_line_message
  grep -q "7-Zip lists it 0 times" stderr || fail "stderr: $(cat stderr)"
  if [ "$what" = new ]; then expect_missing MONTH.ZIP; else expect_old_month; fi
  ls -A | grep -q 'kormel-\|\.tmp$' && fail "left behind: $(ls -A | tr '\n' ' ')"
  rm -r bin
  pkzip MONTH.ZIP "$day"
  expect_status 0
  expect_member MONTH.ZIP "$day" "$day"
done

TEST "a torn journal is removed, the archive left as it is, and the append goes on"
month_archive
random_lines 8 1000 >FDLOG.004
KORMEL_ZIP_KILL_AT=after-journal pkzip MONTH.ZIP FDLOG.004
expect_status 137
size=$(stat -c %s .MONTH.ZIP.kormel-journal)
truncate -s $((size - 1)) .MONTH.ZIP.kormel-journal
recover .
expect_status 0
expect_old_month
expect_missing .MONTH.ZIP.kormel-journal
pkzip MONTH.ZIP FDLOG.004
expect_status 0
expect_member MONTH.ZIP FDLOG.004 FDLOG.004

# The same file rewritten by hand since (its device and inode kept): shorter
# than where the journal's kept bytes go, or longer, with other bytes in
# front of them, which only the guard stretch tells.
for lines in 1000 20000; do
  TEST "a journal that does not fit the archive ($lines lines written over it) leaves both, and nothing is stored"
  month_archive
  random_lines 8 1000 >FDLOG.004
  KORMEL_ZIP_KILL_AT=after-directory pkzip MONTH.ZIP FDLOG.004
  expect_status 137
  inode=$(stat -c %i MONTH.ZIP)
  random_lines 9 "$lines" >MONTH.ZIP
  [ "$(stat -c %i MONTH.ZIP)" = "$inode" ] || fail "MONTH.ZIP is another file"
  cp MONTH.ZIP REPLACED
  pkzip MONTH.ZIP FDLOG.004
  expect_status 1
  expect_one_line_message
  cmp -s MONTH.ZIP REPLACED || fail "MONTH.ZIP changed"
  expect_exists .MONTH.ZIP.kormel-journal
done

TEST "what is not a zip archive is refused and left as it is"
month_archive
crlf "a day" >FDLOG.004
head -c -1 OLD.zip >CUT.ZIP
random_lines 10 50 >TEXT.ZIP
head -c 8 OLD.zip >SHORT.ZIP
for archive in CUT.ZIP TEXT.ZIP SHORT.ZIP; do
  cp "$archive" before
  pkzip "$archive" FDLOG.004
  expect_status 1
  expect_one_line_message
  cmp -s "$archive" before || fail "$archive changed"
done
mkdir DIR.ZIP
pkzip DIR.ZIP FDLOG.004
expect_status 1
pkzip MONTH.ZIP missing.day
expect_status 1
expect_one_line_message
expect_old_month
rm before
expect_only FDLOG.004 MONTH.ZIP OLD.zip old.list CUT.ZIP TEXT.ZIP SHORT.ZIP DIR.ZIP stderr

TEST "a Zip64 archive takes the day in place and stays one"
crlf "a day" >FDLOG.004
crlf "streamed" | zip -q S.ZIP -    # zip writes Zip64 records for a stream
pkzip S.ZIP FDLOG.004
expect_status 0
expect_readable S.ZIP
expect_member S.ZIP FDLOG.004 FDLOG.004
expect_member S.ZIP - <(crlf "streamed")

TEST "two runs at once on one archive both get in, one after the other"
month_archive
random_lines 11 100000 >FDLOG.004
random_lines 12 100000 >FDLOG.005
"$PKZIP" MONTH.ZIP FDLOG.004 2>stderr.4 &
first=$!
"$PKZIP" MONTH.ZIP FDLOG.005 2>stderr.5
second=$?
wait "$first" || fail "the first run failed: $(cat stderr.4)"
[ "$second" = 0 ] || fail "the second run failed: $(cat stderr.5)"
expect_readable MONTH.ZIP
expect_member MONTH.ZIP FDLOG.004 FDLOG.004
expect_member MONTH.ZIP FDLOG.005 FDLOG.005
[ "$(listing MONTH.ZIP | wc -l)" = 6 ] || fail "MONTH.ZIP lists $(listing MONTH.ZIP | tr '\n' ' ')"

TEST "a disk that fills up during an append leaves the old archive"
if ! unshare -m true 2>/dev/null; then
  SKIP "cannot make a mount namespace here"
else
  mkdir LOGS
  (cd LOGS && month_archive)
  random_lines 13 40000 >FDLOG.004    # 2.5 MB that hardly compress
  mkdir LOGS.disk LOGS.after
  unshare -m bash -c '
    mount -t tmpfs -o size=1m tmpfs LOGS.disk || exit 90
    cp -a LOGS/. LOGS.disk/ || exit 91
    "$1" LOGS.disk/MONTH.ZIP FDLOG.004 2>stderr
    echo $? >status
    cp -a LOGS.disk/. LOGS.after/
  ' small_disk "$PKZIP"
  status=$(cat status 2>/dev/null || echo none)
  expect_status 1
  grep -q 'No space left on device' stderr || fail "stderr: $(cat stderr)"
  cmp -s LOGS.after/MONTH.ZIP LOGS/OLD.zip || fail "MONTH.ZIP is not the old archive"
  [ -z "$(ls -A LOGS.after | grep -v -e '^MONTH\.ZIP$' -e '^OLD\.zip$' -e '^old\.list$')" ] ||
    fail "left on the disk: $(ls -A LOGS.after | tr '\n' ' ')"
fi

# The cases of kills, journals and what another account plants, for each
# format the archiver grows in place.
for format in ZIP LZH; do
  use_format "$format"
  # A kill at each point of an append, then the next run: the archive is the
  # old one byte for byte, and the journal is gone. The next run is a roll-back
  # alone, a run that adds to another archive in the same directory (the first
  # of a month), or the same append again.
  for point in after-journal mid-data after-directory; do
    for next in roll-back other-archive again; do
      TEST "$EXT: killed $point, the next run ($next) rolls the archive back"
      month_archive
      random_lines 6 60000 >FDLOG.004
      KORMEL_ZIP_KILL_AT=$point archive_add $MONTH FDLOG.004
      expect_status 137
      expect_exists .$MONTH.kormel-journal
      case $next in
        roll-back)
          recover .
          expect_status 0
          expect_old_month ;;
        other-archive)
          archive_add NEXT.$EXT FDLOG.004
          expect_status 0
          expect_old_month
          expect_format_readable NEXT.$EXT
          expect_member NEXT.$EXT FDLOG.004 FDLOG.004 ;;
        again)
          archive_add $MONTH FDLOG.004
          expect_status 0
          expect_format_readable $MONTH
          cmp -s -n "$(old_end)" $MONTH $OLD || fail "the old entries changed"
          [ "$(listing $MONTH | head -4)" = "$(cat old.list)" ] || fail "the old entries are not listed as they were"
          expect_member $MONTH FDLOG.004 FDLOG.004 ;;
      esac
      expect_missing .$MONTH.kormel-journal
    done
  done

  for point in mid-data after-directory; do
    TEST "$EXT: killed $point of a new archive or a replaced entry, the next run removes the copy"
    month_archive
    random_lines 7 60000 >FDLOG.002
    KORMEL_ZIP_KILL_AT=$point archive_add $MONTH FDLOG.002
    expect_status 137
    expect_old_month
    ls -A | grep -q "^\\.MONTH\\.$EXT\\.[0-9a-f]*\\.tmp\$" || fail "no copy left by the kill: $(ls -A | tr '\n' ' ')"
    # The next run, killed in its turn, still removes the first one's copy.
    KORMEL_ZIP_KILL_AT=$point archive_add NEW.$EXT FDLOG.002
    expect_status 137
    expect_missing NEW.$EXT
    [ "$(ls -A | grep -c '\.tmp$')" = 1 ] && ls -A | grep -q "^\\.NEW\\.$EXT\\.[0-9a-f]*\\.tmp\$" ||
      fail "the copies left: $(ls -A | tr '\n' ' ')"
    recover .
    expect_status 0
    expect_old_month
    expect_only FDLOG.002 $MONTH $OLD old.list stderr
  done

  TEST "$EXT: a torn journal is removed, the archive left as it is, and the append goes on"
  month_archive
  random_lines 8 1000 >FDLOG.004
  KORMEL_ZIP_KILL_AT=after-journal archive_add $MONTH FDLOG.004
  expect_status 137
  size=$(stat -c %s .$MONTH.kormel-journal)
  truncate -s $((size - 1)) .$MONTH.kormel-journal
  recover .
  expect_status 0
  expect_old_month
  expect_missing .$MONTH.kormel-journal
  archive_add $MONTH FDLOG.004
  expect_status 0
  expect_member $MONTH FDLOG.004 FDLOG.004

  TEST "$EXT: a journal that does not fit the archive leaves both, and nothing is stored"
  month_archive
  random_lines 8 1000 >FDLOG.004
  KORMEL_ZIP_KILL_AT=after-directory archive_add $MONTH FDLOG.004
  expect_status 137
  random_lines 9 1000 >$MONTH    # replaced by hand since
  cp $MONTH REPLACED
  archive_add $MONTH FDLOG.004
  expect_status 1
  expect_one_line_message
  cmp -s $MONTH REPLACED || fail "$MONTH changed"
  expect_exists .$MONTH.kormel-journal

  # What another account may put beside the archive (the destination is
  # writable by others) makes a run fail at worst; never write, read or wait.
  # journal_of_a_kill: a well-formed journal of $MONTH, as a kill leaves
  # one, saved as ./planted; $MONTH is the old month again.
  journal_of_a_kill() {
    month_archive
    random_lines 15 2000 >FDLOG.004
    KORMEL_ZIP_KILL_AT=after-directory archive_add $MONTH FDLOG.004
    mv .$MONTH.kormel-journal planted
    cp $OLD $MONTH
  }

  TEST "$EXT: another account's well-formed journal is never played back: its archive's run fails, others go on"
  if need_nobody; then
    journal_of_a_kill
    cp planted .$MONTH.kormel-journal
    chown nobody .$MONTH.kormel-journal
    crlf "a day" >FDLOG.005
    archive_add $MONTH FDLOG.005
    expect_failed
    expect_one_line_message
    grep -q 'kormel-journal' stderr || fail "stderr: $(cat stderr)"
    expect_old_month
    expect_exists .$MONTH.kormel-journal
    archive_add NEXT.$EXT FDLOG.005
    expect_status 0
    expect_old_month
    expect_exists .$MONTH.kormel-journal
  fi

  TEST "$EXT: a journal name that is a link, a FIFO or another account's file is left alone, and nothing is written through it"
  if need_nobody; then
    journal_of_a_kill
    crlf "a day" >FDLOG.005
    head -c 5000 /dev/urandom >victim
    cp victim victim.kept
    mkfifo fifo
    for planted in "link-to-victim" "link-to-journal" "fifo"; do
      rm -f .$MONTH.kormel-journal
      case $planted in
        link-to-victim) as_nobody ln -s "$PWD/victim" .$MONTH.kormel-journal ;;
        link-to-journal) cp planted journal.real; as_nobody ln -s "$PWD/journal.real" .$MONTH.kormel-journal ;;
        fifo) as_nobody mkfifo .$MONTH.kormel-journal ;;
      esac
      # A guard against a wait, not a time limit: the run takes well under a second.
      { timeout 60 "${ADD[@]}" $MONTH FDLOG.005 </dev/null; } 2>stderr
      status=$?
      [ "$status" = 124 ] && fail "$planted: the run waited"
      expect_failed
      expect_one_line_message
      expect_old_month
      cmp -s victim victim.kept || fail "$planted: the victim changed"
      [ -L .$MONTH.kormel-journal ] || [ -p .$MONTH.kormel-journal ] || fail "$planted: the planted name is gone"
    done
    rm -f .$MONTH.kormel-journal
    # A FIFO or another account's file named like a work file is passed by.
    as_nobody mkfifo .$MONTH.0000000000000ff0.tmp
    as_nobody touch .$MONTH.0000000000000ee0.tmp
    { timeout 60 "${ADD[@]}" $MONTH FDLOG.005 </dev/null; } 2>stderr
    status=$?
    expect_status 0
    expect_member $MONTH FDLOG.005 FDLOG.005
    expect_exists .$MONTH.0000000000000ff0.tmp
    expect_exists .$MONTH.0000000000000ee0.tmp
  fi

  TEST "$EXT: an archive with no write bit is refused and left as it is, the day copy kept"
  month_archive
  crlf "a day" >FDLOG.005
  chmod a-w $MONTH
  archive_add $MONTH FDLOG.005
  expect_failed
  expect_one_line_message
  grep -q 'read-only' stderr || fail "stderr: $(cat stderr)"
  expect_old_month
  expect_exists FDLOG.005

  TEST "$EXT: a root run keeps the node user's archive the node user's, in place and on a copy"
  if need_nobody; then
    month_archive
    chown nobody:"$NOGROUP" $MONTH
    chmod 640 $MONTH
    random_lines 16 3000 >FDLOG.004
    archive_add $MONTH FDLOG.004               # in place
    expect_status 0
    random_lines 17 3000 >FDLOG.002
    other_day FDLOG.002
    archive_add $MONTH FDLOG.002               # on a copy
    expect_status 0
    expect_member $MONTH FDLOG.002 FDLOG.002
    [ "$(stat -c '%U %a' $MONTH)" = "nobody 640" ] || fail "$MONTH is $(stat -c '%U %a' $MONTH)"
    # The node user's own next run still writes it.
    random_lines 18 3000 >FDLOG.006
    chmod o+r FDLOG.006
    { as_nobody "${ADD[@]}" $MONTH FDLOG.006 </dev/null; } 2>stderr
    status=$?
    expect_status 0
    expect_member $MONTH FDLOG.006 FDLOG.006
  fi

  TEST "$EXT: an ordinary user cannot take another user's archive over on a copy: the run fails, the archive stays"
  if need_nobody; then
    month_archive
    chmod 666 $MONTH
    random_lines 19 3000 >FDLOG.002
    other_day FDLOG.002
    chmod o+r FDLOG.002
    { as_nobody "${ADD[@]}" $MONTH FDLOG.002 </dev/null; } 2>stderr
    status=$?
    expect_failed
    expect_one_line_message
    expect_old_month
    [ "$(stat -c %U $MONTH)" = root ] || fail "$MONTH is $(stat -c %U $MONTH)'s"
    [ -z "$(ls -A | grep 'kormel-\|\.tmp$')" ] || fail "left behind: $(ls -A | tr '\n' ' ')"
  fi

  TEST "$EXT: a day copy that is the user's own link is read through it; another account's link is refused"
  if need_nobody; then
    random_lines 20 3000 >kept.log
    ln -s kept.log FDLOG.076
    archive_add A.$EXT FDLOG.076
    expect_status 0
    expect_member A.$EXT FDLOG.076 kept.log
    rm FDLOG.076
    as_nobody ln -s "$PWD/kept.log" FDLOG.076
    archive_add B.$EXT FDLOG.076
    expect_failed
    expect_one_line_message
    expect_missing B.$EXT
  fi
done

summary
