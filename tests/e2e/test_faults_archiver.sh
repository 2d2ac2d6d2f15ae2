# The archive command fails: the archiver is missing, exits non-zero, is
# killed in the middle of its work, or cannot replace the archive; or the
# interpreter itself is missing. Each time the step records 5, keeps the day
# copy and the mailer log, and the monthly archive keeps the days it held.
# (The whole suite needs the archiving step; it skips while that is not there.)
source "$(dirname "$0")/fault_helpers.sh"

ARCHIVERS=("Z ZIP PKZIP" "L LZH LHA" "A ARJ ARJ")

# archived_yesterday LETTER EXTENSION: a run on 15 March put day 075 into
# the monthly archive; "day075" keeps what that day copy held. Then a new
# mailer log for 16 March, kept, and kormel.cfg for it (deletion asked).
archived_yesterday() {
  mkdir LOGS
  random_lines 75 2000 >ACTIVITY.LOG
  cp ACTIVITY.LOG day075
  config ACTIVITY.LOG Y Y Y "$1" M LOGS/ 0 end
  run_kormel 1996-03-15
  [ ! -e kormel.err ] && [ ! -e ACTIVITY.LOG ] && [ ! -e LOGS/FDLOG.075 ] || fail "the run on 15 March failed"
  archive_member "LOGS/FDLOG03.$2" FDLOG.075 | cmp -s - day075 || fail "day 075 is not in FDLOG03.$2"
  # 16 MiB, so that an archiver takes a while over it.
  random_lines 76 16384 >chunk
  for i in $(seq 16); do cat chunk; done >ACTIVITY.LOG
  rm chunk
  printf '!an error line\r\n' >>ACTIVITY.LOG
  keep ACTIVITY.LOG "LOGS/FDLOG03.$2"
}

# expect_step_failed EXTENSION [ARCHIVE-UNCHANGED]: 5 recorded; the day's
# files complete; the mailer log and the day copy kept; day 075 still archived.
expect_step_failed() {
  expect_status_zero
  expect_errors 5
  expect_no_grep screen "Done!"
  expect_unchanged ACTIVITY.LOG
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  expect_bytes LOGS/FDFATAL.ERR "-- 03-15-1996\r\n-- $DATE_TEXT\r\n!an error line\r\n"
  [ "${2:-}" != unchanged ] || expect_unchanged "LOGS/FDLOG03.$1"
  archive_member "LOGS/FDLOG03.$1" FDLOG.075 | cmp -s - day075 || fail "FDLOG03.$1 lost day 075"
  expect_no_line_lost "$(kept ACTIVITY.LOG)" ACTIVITY.LOG LOGS/
}

# expect_failure_named LINE: standard error ends with the line that names the
# failure (the archiver's own words may come before it).
expect_failure_named() {
  [ "$(tail -n 1 stderr)" = "$1" ] || fail "stderr does not end with '$1': $(tail -n 2 stderr)"
}

# The archive command PROGRAM runs as for the day copy and the monthly
# archive of EXTENSION.
archive_command() {
  local words=$1
  [ "$1" = PKZIP ] || words="$1 A"
  echo "$words '$CASE_DIR/LOGS/FDLOG03.$2' '$CASE_DIR/LOGS/FDLOG.$DAY'"
}

# run_and_wait ENV...: run_kormel with the environment changed, waiting for
# whatever it started to end too: they hold its standard output, so the pipe
# to cat ends only when the last of them has.
run_and_wait() {
  env "$@" "$AT_DATE" "$RUN_DATE 10:00:00" "$KORMEL" 2>stderr </dev/null | cat >screen
  status=${PIPESTATUS[0]}
}

for archiver in "${ARCHIVERS[@]}"; do
  read -r letter extension program <<<"$archiver"

  TEST "$program missing: 5, the day copy and the mailer log kept"
  if need_archive_step; then
    if command -v "$program" >/dev/null; then
      SKIP "a $program of its own is on the PATH"
    else
      # A kormel without its libexec directory beside it finds no $program.
      archived_yesterday "$letter" "$extension"
      mkdir bin && cp "$KORMEL" bin/kormel
      KORMEL=$CASE_DIR/bin/kormel run_kormel "$RUN_DATE"
      expect_step_failed "$extension" unchanged
    fi
  fi

  TEST "$program exits 3 without an archive: 5, everything kept"
  if need_archive_step; then
    archived_yesterday "$letter" "$extension"
    mkdir bin
    printf '#!/bin/sh\necho "%s: cannot do it" >&2\nexit 3\n' "$program" >"bin/$program"
    chmod +x "bin/$program"
    PATH=$CASE_DIR/bin:$PATH run_kormel "$RUN_DATE"
    expect_step_failed "$extension" unchanged
    expect_failure_named "kormel: the archive command failed: $(archive_command "$program" "$extension"): Exited with status 3 (error 5)"
  fi

  TEST "$program killed in the middle of its work: 5, everything kept"
  if need_archive_step; then
    archived_yesterday "$letter" "$extension"
    mkdir bin
    # The sysop's own $program comes first on the PATH: the real one, killed
    # 30 ms after it starts.
    printf '#!/bin/sh\n( sleep 0.03; kill -KILL $$ ) &\nexec "%s/%s" "$@"\n' "$LIBEXEC" "$program" >"bin/$program"
    chmod +x "bin/$program"
    run_and_wait PATH="$CASE_DIR/bin:$PATH"
    expect_step_failed "$extension"
  fi

  TEST "the monthly $extension archive immutable: 5, the archive and everything else kept"
  if need_archive_step; then
    archived_yesterday "$letter" "$extension"
    if make_immutable "LOGS/FDLOG03.$extension"; then
      run_and_wait
      chattr -i "LOGS/FDLOG03.$extension"
      expect_step_failed "$extension" unchanged
    fi
  fi
done

TEST "PKZIP exits 0 but makes no archive: 5, everything kept"
if need_archive_step; then
  mkdir LOGS bin
  random_lines 76 100 >ACTIVITY.LOG
  config ACTIVITY.LOG N N Y Z M LOGS/ 0 end
  keep ACTIVITY.LOG
  printf '#!/bin/sh\nexit 0\n' >bin/PKZIP && chmod +x bin/PKZIP
  PATH=$CASE_DIR/bin:$PATH run_kormel "$RUN_DATE"
  expect_status_zero
  expect_errors 5
  expect_unchanged ACTIVITY.LOG
  expect_same LOGS/FDLOG.$DAY ACTIVITY.LOG
  expect_missing LOGS/FDLOG03.ZIP
  expect_failure_named "kormel: the archive command left no archive: $CASE_DIR/LOGS/FDLOG03.ZIP: No such file or directory (error 5)"
fi

TEST "the interpreter missing (COMSPEC=/nonexistent): 5, nothing archived, everything kept"
if need_archive_step; then
  archived_yesterday Z ZIP
  COMSPEC=/nonexistent run_kormel "$RUN_DATE"
  expect_step_failed ZIP unchanged
  expect_failure_named "kormel: cannot start the command interpreter /nonexistent: No such file or directory (error 5)"
fi

TEST "the interpreter not a program (COMSPEC names a directory): 5, everything kept"
if need_archive_step; then
  archived_yesterday Z ZIP
  COMSPEC=$CASE_DIR run_kormel "$RUN_DATE"
  expect_step_failed ZIP unchanged
fi

summary
