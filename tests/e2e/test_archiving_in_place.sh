# kormel's PKZIP (and LHA) grow a month archive in place under its journal:
# runs of kormel on the days of a month, kills of the archiver in the middle of an
# append (alone, and with the whole run, as a power cut), the next run of any
# archiver rolling the archive back, and a Zip64 archive grown as well.
source "$(dirname "$0")/archiving_helpers.sh"

# day_of_march N: the date and the day number of the Nth day from 1 March
# 1996 on (the 32nd is 1 April).
day_of_march() { date -u -d "1996-03-01 $(($1 - 1)) days" '+%F %j'; }
# march_log N: the mailer log of the Nth of March, and want.N holding it.
march_log() { mailer_log "* session of day $1" "plain line $1" "+ sent FDLOG $1"; cp want.log "want.$1"; }
# expect_clean DIR: no journal, copy or work directory left in DIR.
expect_clean() {
  [ -z "$(ls -A "$1" | grep -e kormel-journal -e "\.tmp$" -e kormel-archive)" ] ||
    fail "left in $1: $(ls -A "$1" | tr '\n' ' ')"
}

# old_end ARCHIVE: how much of it an append leaves as it is: up to a ZIP's
# central directory, an LZH archive's end mark.
old_end() {
  case $1 in
    *.LZH) echo $(($(stat -c %s "$1") - 1)) ;;
    *) directory_offset "$1" ;;
  esac
}
# expect_read_back ARCHIVE NAME FILE: the archive's own tools (unzip; lhasa)
# find no error in it and read the entry NAME as FILE's bytes.
expect_read_back() {
  case $1 in
    *.LZH)
      7z t -tlzh -- "$1" >/dev/null 2>&1 || fail "7z t finds errors in $1"
      lha tq "$1" >/dev/null 2>&1 || fail "lhasa t finds errors in $1"
      rm -rf lhasa.out && mkdir lhasa.out && (cd lhasa.out && lha xq "../$1" "$2" >/dev/null 2>&1)
      cmp -s "lhasa.out/$2" "$3" || fail "lhasa reads $2 otherwise"
      rm -rf lhasa.out ;;
    *)
      expect_readable "$1"
      unzip -p "$1" "$2" | cmp -s - "$3" || fail "unzip reads $2 otherwise" ;;
  esac
}

for row in "Z ZIP" "L LZH"; do
  read -r letter extension <<<"$row"
  TEST "$extension: a month of five days grows in place: same file, every earlier byte kept, each day readable"
  mkdir LOGS
  archiving_config Y "$letter" M LOGS/ 0
  archive=LOGS/FDLOG03.$extension
  names=()
  for n in 1 2 3 4 5; do
    read -r date day <<<"$(day_of_march "$n")"
    if [ "$n" -gt 1 ]; then
      cp "$archive" "before.$extension"
      offset=$(old_end "before.$extension")
    fi
    march_log "$n"
    run_kormel "$date"
    expect_status_zero
    expect_missing kormel.err
    expect_missing "LOGS/FDLOG.$day"
    names+=("FDLOG.$day")
    if [ "$n" = 1 ]; then
      inode=$(stat -c %i "$archive")
    else
      [ "$(stat -c %i "$archive")" = "$inode" ] || fail "day $n: $archive is another file"
      cmp -s -n "$offset" "$archive" "before.$extension" || fail "day $n: bytes in front of where the day went changed"
    fi
  done
  expect_entries "$archive" "${names[@]}"
  for n in 1 2 3 4 5; do
    read -r date day <<<"$(day_of_march "$n")"
    expect_entry "$archive" "FDLOG.$day" "want.$n"
    expect_read_back "$archive" "FDLOG.$day" "want.$n"
  done
  expect_clean LOGS
  rm -rf LOGS "before.$extension" want.*
done

# A kill of PKZIP in the middle of an append on 3 March: alone (kormel sees
# the archiver fail, and reports 5), or with the whole run (a power cut, done
# by a PKZIP that runs the real one and then kills every process of the
# run). Either way the journal stays, and the next run of any archiver in
# that directory rolls the archive back before it writes its own.
# Each row: how the kill comes, the point, the next run's archiver letter,
# period and date, and the archive that run writes.
while read -r how point letter period next archive; do
  TEST "PKZIP killed $point ($how); the next run ($archive on $next) finds FDLOG03.ZIP as it was"
  mkdir LOGS
  archiving_config Y Z M LOGS/ 0
  for n in 1 2; do
    read -r date day <<<"$(day_of_march "$n")"
    march_log "$n"
    run_kormel "$date"
  done
  cp LOGS/FDLOG03.ZIP before.zip
  march_log 3
  if [ "$how" = alone ]; then
    KORMEL_ZIP_KILL_AT=$point run_kormel 1996-03-03
    expect_record 5 1996-03-03
    expect_exists LOGS/.FDLOG03.ZIP.kormel-journal
  else
    fake PKZIP <<EOF
KORMEL_ZIP_KILL_AT=$point "\$REAL/PKZIP" "\$@"
kill -KILL 0
EOF
    # (In a subshell, whose note of the kill goes nowhere.)
    (with_fakes run_kormel 1996-03-03; exit "$status") 2>/dev/null
    status=$?
    [ "$status" = 137 ] || fail "the run ended with $status, not killed"
    expect_exists LOGS/.FDLOG03.ZIP.kormel-journal
    rm -rf bin
  fi
  cmp -s LOGS/FDLOG03.ZIP before.zip && [ "$how" = whole ] && [ "$point" = after-directory ] &&
    fail "the kill came before the append wrote"
  # The day copy of 3 March is kept, with every line of the deleted log.
  expect_content LOGS/FDLOG.063 want.3
  rm -f kormel.err
  read -r date day <<<"$(day_of_march "$next")"
  march_log "$next"
  archiving_config Y "$letter" "$period" LOGS/ 0
  run_kormel "$date"
  expect_status_zero
  expect_missing kormel.err
  expect_missing "LOGS/FDLOG.$day"
  expect_clean LOGS
  if [ "$archive" = FDLOG03.ZIP ]; then
    cmp -s -n "$(directory_offset before.zip)" LOGS/FDLOG03.ZIP before.zip || fail "the old days' bytes changed"
    expect_entries LOGS/FDLOG03.ZIP FDLOG.061 FDLOG.062 "FDLOG.$day"
    expect_entry LOGS/FDLOG03.ZIP "FDLOG.$day" "want.$next"
  else
    cmp -s LOGS/FDLOG03.ZIP before.zip || fail "FDLOG03.ZIP is not as it was before the kill"
    expect_entry "LOGS/$archive" "FDLOG.$day" "want.$next"
  fi
  expect_readable LOGS/FDLOG03.ZIP
done <<'EOF'
alone mid-data Z M 4 FDLOG03.ZIP
alone after-directory Z M 4 FDLOG03.ZIP
whole after-journal Z M 4 FDLOG03.ZIP
whole mid-data Z M 4 FDLOG03.ZIP
whole after-directory Z M 4 FDLOG03.ZIP
whole mid-data Z M 32 FDLOG04.ZIP
whole after-directory L D 4 FDLOG064.LZH
whole after-directory A M 4 FDLOG03.ARJ
EOF

TEST "a Zip64 archive (as zip writes one for a stream) takes the day in place"
mkdir LOGS
# zip writes Zip64 records for what it reads from a pipe.
crlf "* from a stream" | zip -q LOGS/FDLOG03.ZIP -
cp LOGS/FDLOG03.ZIP before.zip
archiving_config Y Z M LOGS/ 0
march_log 16
run_kormel 1996-03-16
expect_status_zero
expect_missing kormel.err
expect_missing LOGS/FDLOG.076
expect_entries LOGS/FDLOG03.ZIP - FDLOG.076
expect_entry LOGS/FDLOG03.ZIP FDLOG.076 want.16
unzip -p LOGS/FDLOG03.ZIP - | cmp -s - <(crlf "* from a stream") || fail "the streamed entry changed"
expect_readable LOGS/FDLOG03.ZIP
expect_clean LOGS

summary
