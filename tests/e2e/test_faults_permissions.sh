# Files kormel may not write or delete: read-only (no write bit at all),
# immutable (chattr +i), and, for an unprivileged user, another user's file.
# For each file kormel writes or deletes, as root and as nobody: the run
# records 75 (or gives the fatal report when the error log itself is the
# file), the protected file is untouched, and the mailer log stays.
source "$(dirname "$0")/fault_helpers.sh"

# seed: a mailer log and a day's files from an earlier run of the same day.
seed() {
  mkdir LOGS MAIL
  crlf '!error' '*sent' 'plain' >MAIL/ACTIVITY.LOG
  crlf '-- 03-15-1996' '!old' >LOGS/FDFATAL.ERR
  crlf '*old' >LOGS/FDTRANS.$DAY
  crlf 'old' >LOGS/FDLOG.$DAY
  crlf 03-15-1996 "Unknow error, ending abnormally and cleanly" "Error number - 61 " >kormel.err
  config MAIL/ACTIVITY.LOG Y Y "$1" N N LOGS/ 0 end
}

# protect HOW FILE: takes the right to change FILE away, as HOW says.
protect() {
  case $1 in
    read-only) chmod a-w "$2" ;;
    immutable) make_immutable "$2" ;;
    # Whether the mailer log may be deleted is its directory's to say.
    "another user's")
      chown root:root "$2" && chmod 644 "$2"
      [ "$2" != MAIL/ACTIVITY.LOG ] || chown root:root MAIL
      ;;
  esac
}

# protected USER HOW FILE: one case.
protected() {
  local user=$1 how=$2 file=$3 delete=N
  [ "$file" = MAIL/ACTIVITY.LOG ] && delete=Y
  TEST "$how $file, run as $([ "$user" = self ] && id -un || echo "$user")"
  if [ "$user" = nobody ]; then need_nobody || return; fi
  [ "$file" = MAIL/ACTIVITY.LOG ] && { need_archive_step || return; }
  seed "$delete"
  [ "$file" = kormel.err ] && rm MAIL/ACTIVITY.LOG    # a failure for the record to report
  [ "$user" = nobody ] && chown -R "$NOBODY:$NOGROUP" .
  keep kormel.err LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
  [ -e MAIL/ACTIVITY.LOG ] && keep MAIL/ACTIVITY.LOG
  protect "$how" "$file" || return
  if [ "$user" = nobody ]; then run_kormel_as_nobody "$RUN_DATE"; else run_kormel "$RUN_DATE"; fi
  chattr -i "$file" 2>/dev/null
  expect_status_zero
  case $file in
    LOGS/FDLOG.$DAY)
      expect_errors_after_earlier 75
      # FDTRANS, opened before the failure, stays as it was too.
      expect_unchanged MAIL/ACTIVITY.LOG LOGS/FDFATAL.ERR LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY
      ;;
    LOGS/FDTRANS.$DAY)
      expect_errors_after_earlier 75
      expect_unchanged MAIL/ACTIVITY.LOG LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
      ;;
    LOGS/FDFATAL.ERR)
      expect_errors_after_earlier 75
      expect_unchanged MAIL/ACTIVITY.LOG LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
      ;;
    kormel.err)
      expect_grep screen "File KORMEL.CFG not found in specified directory!"
      expect_fatal_report "Path/File access error"
      expect_unchanged kormel.err LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
      ;;
    MAIL/ACTIVITY.LOG)
      # Everything but the deletion is done; the log stays for the next run.
      # The day's files of the earlier run come first.
      expect_errors_after_earlier 75
      expect_unchanged MAIL/ACTIVITY.LOG
      expect_content LOGS/FDLOG.$DAY < <(crlf old; cat MAIL/ACTIVITY.LOG)
      expect_bytes LOGS/FDFATAL.ERR "-- 03-15-1996\r\n!old\r\n-- $DATE_TEXT\r\n!error\r\n"
      expect_bytes LOGS/FDTRANS.$DAY '*old\r\n*sent\r\n'
      ;;
  esac
  expect_refusal_named "$how" "$file"
}

# expect_refusal_named HOW FILE: standard error ends with the line that names
# FILE's host path, what kormel was doing to it, and why that was refused;
# before it stands only the line of the failure the trap was handling when
# the error log itself was the file.
expect_refusal_named() {
  local doing reason lines=1
  case $2 in
    LOGS/FDLOG.* | LOGS/FDTRANS.*) doing="cannot create" ;;
    MAIL/ACTIVITY.LOG) doing="cannot delete" ;;
    kormel.err) doing="cannot append to"; lines=2 ;;
    *) doing="cannot append to" ;;
  esac
  case $1 in
    read-only) reason="Read-only (no write permission bit set)" ;;
    immutable) reason="Operation not permitted" ;;
    *) reason="Permission denied" ;;
  esac
  local want="kormel: $doing $CASE_DIR/$2: $reason (error 75)"
  [ "$(wc -l <stderr)" = "$lines" ] && [ "$(tail -n 1 stderr)" = "$want" ] ||
    fail "stderr is not $lines line(s) ending with '$want': $(cat stderr)"
}

# expect_errors_after_earlier NUMBER: kormel.err holds the earlier record and one for NUMBER.
expect_errors_after_earlier() {
  expect_content kormel.err < <(cat "$(kept kormel.err)"
    crlf "$DATE_TEXT" "Unknow error, ending abnormally and cleanly" "Error number - $1 ")
}

# "self" is whoever runs the suite: root in CI.
for user in self nobody; do
  [ "$user" = self ] && hows=(read-only immutable) || hows=(read-only immutable "another user's")
  for how in "${hows[@]}"; do
    for file in LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY LOGS/FDFATAL.ERR kormel.err MAIL/ACTIVITY.LOG; do
      protected "$user" "$how" "$file"
    done
  done
done

# A protected file kormel has no reason to touch does not stop the run.
for how in read-only immutable; do
  TEST "$how kormel.err and mailer log, with nothing to record or delete: a good run"
  seed N
  keep kormel.err MAIL/ACTIVITY.LOG
  protect "$how" kormel.err && protect "$how" MAIL/ACTIVITY.LOG || continue
  run_kormel "$RUN_DATE"
  chattr -i kormel.err MAIL/ACTIVITY.LOG 2>/dev/null
  expect_status_zero
  expect_grep screen "Done!"
  expect_unchanged kormel.err MAIL/ACTIVITY.LOG
  expect_content LOGS/FDLOG.$DAY < <(crlf old; cat MAIL/ACTIVITY.LOG)
done

TEST "a mailer log nobody may not read (000), run as nobody: 75 before any output is touched"
if need_nobody; then
  seed N
  chown -R "$NOBODY:$NOGROUP" . && chmod 000 MAIL/ACTIVITY.LOG
  keep LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY kormel.err
  run_kormel_as_nobody "$RUN_DATE"
  chmod 644 MAIL/ACTIVITY.LOG
  expect_status_zero
  expect_errors_after_earlier 75
  expect_unchanged LOGS/FDFATAL.ERR LOGS/FDTRANS.$DAY LOGS/FDLOG.$DAY
  expect_failure_line 75 "kormel: cannot open $CASE_DIR/MAIL/ACTIVITY.LOG: Permission denied (error 75)"
fi

summary
