# Runs of kormel again on the same day, with its own PKZIP, LHA and ARJ over
# the real archivers: the day's archive entry loses no line of an earlier
# run, and holds no line twice. Also the leap day, which shares its day
# number with 1 March, and an archive that cannot be read.
source "$(dirname "$0")/archiving_helpers.sh"

# stamp_day_copies: libfaketime leaves the file system's clock alone, so a
# day copy is dated today, whatever the run's date. For the cases whose
# dates matter, the sysop's PKZIP, LHA and ARJ in ./bin first date the day
# copy (the last argument) by the run's clock, as a node's disk would.
stamp_day_copies() {
  local program
  for program in PKZIP LHA ARJ; do
    fake "$program" <<EOF
touch -d "\$(date '+%F %T')" -- "\${@: -1}"
exec "\$REAL/$program" "\$@"
EOF
  done
}

for kind in "Z ZIP PKZIP" "L LZH LHA" "A ARJ ARJ"; do
  read -r letter ext program <<<"$kind"
  for period in M D; do
    if [ "$period" = M ]; then archive=LOGS/FDLOG03.$ext each=monthly; else archive=LOGS/FDLOG076.$ext each=daily; fi

    TEST "$ext $each: two runs on one day, the log deleted between; the entry holds both, in order"
    mkdir LOGS
    archiving_config Y "$letter" "$period" LOGS/ 0
    if [ "$period" = M ]; then
      mailer_log "* the day before"
      run_kormel 1996-03-15
      cp want.log want.075
    fi
    mailer_log "* morning" "! a fatal line" "plain morning"
    run_kormel 1996-03-16
    cp want.log want.day
    mailer_log "* afternoon" "plain afternoon"
    run_kormel 1996-03-16
    cat want.log >>want.day
    expect_status_zero
    expect_entry "$archive" FDLOG.076 want.day
    if [ "$period" = M ]; then
      expect_entries "$archive" FDLOG.075 FDLOG.076
      expect_entry "$archive" FDLOG.075 want.075
    else
      expect_entries "$archive" FDLOG.076
    fi
    expect_missing LOGS/FDLOG.076
    expect_missing ACTIVITY.LOG
    expect_missing kormel.err
    [ -z "$(ls -A LOGS | grep '^\.kormel-archive')" ] || fail "work left behind: $(ls -A LOGS)"
  done

  TEST "$ext: a run whose archiver failed keeps the log; the next run stores it once behind the morning's"
  mkdir LOGS
  archiving_config Y "$letter" M LOGS/ 0
  mailer_log "* morning"
  run_kormel 1996-03-16
  cp want.log want.day
  mailer_log "* afternoon"
  # The sysop's archiver of that name fails this once.
  fake "$program" <<<'exit 1'
  with_fakes run_kormel 1996-03-16
  expect_record 5 1996-03-16
  expect_content ACTIVITY.LOG want.log
  rm -rf bin kormel.err
  crlf "* afternoon" "* evening" >ACTIVITY.LOG
  cat ACTIVITY.LOG >>want.day
  run_kormel 1996-03-16
  expect_entry "LOGS/FDLOG03.$ext" FDLOG.076 want.day
  expect_missing ACTIVITY.LOG
  expect_missing LOGS/FDLOG.076
  expect_missing kormel.err

  TEST "$ext daily: 29 February and 1 March 2024 share FDLOG060.$ext, whose FDLOG.060 holds both days"
  mkdir LOGS
  archiving_config Y "$letter" D LOGS/ 0
  stamp_day_copies
  mailer_log "* 29 February"
  with_fakes run_kormel 2024-02-29
  cp want.log want.060
  mailer_log "* 1 March"
  with_fakes run_kormel 2024-03-01
  cat want.log >>want.060
  expect_entries "LOGS/FDLOG060.$ext" FDLOG.060
  expect_entry "LOGS/FDLOG060.$ext" FDLOG.060 want.060
  expect_missing kormel.err

  TEST "$ext daily: the same day number a year later replaces the entry"
  mkdir LOGS
  archiving_config Y "$letter" D LOGS/ 0
  stamp_day_copies
  mailer_log "* 1 March 2023"
  with_fakes run_kormel 2023-03-01
  mailer_log "* 29 February 2024"
  with_fakes run_kormel 2024-02-29
  expect_entries "LOGS/FDLOG060.$ext" FDLOG.060
  expect_entry "LOGS/FDLOG060.$ext" FDLOG.060 want.log
  expect_missing kormel.err

  TEST "$ext: an archive that cannot be read is left as it is: 5, the day copy and the log kept"
  mkdir LOGS
  archiving_config Y "$letter" M LOGS/ 0
  printf 'not an archive\r\n' >"LOGS/FDLOG03.$ext"
  cp "LOGS/FDLOG03.$ext" kept.archive
  mailer_log "* one line"
  run_kormel 1996-03-16
  expect_status_zero
  expect_record 5 1996-03-16
  expect_failed_screen
  expect_content "LOGS/FDLOG03.$ext" kept.archive
  expect_content LOGS/FDLOG.076 want.log
  expect_content ACTIVITY.LOG want.log
  expect_grep stderr "cannot read the archive"
done

summary
