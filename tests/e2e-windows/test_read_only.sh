# The read-only attribute refuses writing and deleting with 75, as on DOS,
# and the failure line says so in Windows' words, not a permission bit's.
# As root, wine opens a read-only file for writing all the same, so these
# cases run as the ordinary user nobody, with a wine prefix of its own (a
# copy of the build's, made the user's) and its own wineserver.
source "$(dirname "$0")/lib.sh"

NOBODY=nobody
NOGROUP=$(id -gn nobody 2>/dev/null || echo nogroup)
as_nobody() { setpriv --reuid="$NOBODY" --regid="$NOGROUP" --clear-groups "$@"; }
need_root() {
  [ "$(id -u)" = 0 ] && return 0
  SKIP "needs root (to become the unprivileged user nobody)"
  return 1
}

USER_ROOT=""
user_cleanup() {
  if [ -n "$USER_ROOT" ]; then
    as_nobody env WINEPREFIX="$USER_ROOT/wine" wineserver -k 2>/dev/null
    rm -rf "$USER_ROOT"
  fi
  windows_cleanup
}
trap user_cleanup EXIT

# user_prefix: nobody's own prefix and a folder of its drive C: to work in;
# USER_DIR is that folder. Fails (and skips the case) where that cannot be.
user_prefix() {
  need_root || return 1
  if [ -z "$USER_ROOT" ]; then
    USER_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kormel-e2e-user.XXXXXX")
    chmod 755 "$USER_ROOT"
    # Without the copy's drive D: and its note of root's wineserver folder
    # (Debian's wine keeps one in the prefix), which nobody may not use.
    cp -a "$WINEPREFIX" "$USER_ROOT/wine" && rm -f "$USER_ROOT/wine/dosdevices/d:" "$USER_ROOT/wine/wineserver" &&
      chown -R "$NOBODY:$NOGROUP" "$USER_ROOT" || { SKIP "cannot make a wine prefix for nobody"; return 1; }
    as_nobody env HOME="$USER_ROOT" WINEPREFIX="$USER_ROOT/wine" WINEDEBUG=-all wineserver -p60
    as_nobody env HOME="$USER_ROOT" WINEPREFIX="$USER_ROOT/wine" WINEDEBUG=-all \
      wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
  fi
  USER_DIR=$USER_ROOT/wine/drive_c/case$case_number
  as_nobody mkdir "$USER_DIR" || { SKIP "nobody cannot write in its own prefix"; return 1; }
  if ! as_nobody test -r "$KORMEL" || ! as_nobody env HOME="$USER_ROOT" WINEPREFIX="$USER_ROOT/wine" \
    WINEDEBUG=-all wine cmd /c exit 0 >/dev/null 2>&1 </dev/null; then
    SKIP "nobody cannot run wine on $KORMEL here"
    return 1
  fi
  cd "$USER_DIR" || return 1
}

# run_exe_as_nobody DATE: run_exe as nobody, in its prefix.
run_exe_as_nobody() {
  as_nobody env ${WINEPATH:+WINEPATH="$WINEPATH"} HOME="$USER_ROOT" WINEPREFIX="$USER_ROOT/wine" WINEDEBUG=-all \
    timeout "$HANG_GUARD" "$AT_DATE" "$1 10:00:00" wine "$KORMEL" >screen 2>stderr </dev/null
  status=$?
}

# seed FILE LINE...: a file of nobody's with those lines.
seed() { local file=$1; shift; crlf "$@" | as_nobody tee "$file" >/dev/null; }

windows_test "a read-only FDFATAL.ERR: 75, the mailer log kept"
if user_prefix; then
  as_nobody mkdir LOGS
  seed ACTIVITY.LOG '! new error' 'a line'
  seed kormel.cfg ACTIVITY.LOG Y Y Y N N 'LOGS\' 0 end
  seed LOGS/FDFATAL.ERR '-- 03-15-1996' '! old error'
  chmod a-w LOGS/FDFATAL.ERR
  run_exe_as_nobody 1996-03-16
  expect_status_zero
  expect_record 75 1996-03-16
  expect_failure_line 75 FDFATAL.ERR
  expect_grep stderr 'has the read-only attribute'
  expect_content LOGS/FDFATAL.ERR < <(crlf '-- 03-15-1996' '! old error')
  expect_exists ACTIVITY.LOG
fi

windows_test "a read-only day copy of the same day: 75 before anything is written over it"
if user_prefix; then
  as_nobody mkdir LOGS
  seed ACTIVITY.LOG 'evening'
  seed kormel.cfg ACTIVITY.LOG N N Y N N 'LOGS\' 0 end
  seed LOGS/FDLOG.076 'morning'
  chmod a-w LOGS/FDLOG.076
  run_exe_as_nobody 1996-03-16
  expect_status_zero
  expect_record 75 1996-03-16
  expect_failure_line 75 FDLOG.076
  expect_grep stderr 'has the read-only attribute'
  expect_content LOGS/FDLOG.076 < <(crlf 'morning')
  expect_exists ACTIVITY.LOG
  [ -z "$(ls -A LOGS | grep -v '^FDLOG.076$')" ] || fail "LOGS holds $(ls -A LOGS | tr '\n' ' ')"
fi

windows_test "a read-only mailer log asked to be deleted: 75, and it stays"
if user_prefix; then
  as_nobody mkdir LOGS
  seed ACTIVITY.LOG 'a line'
  seed kormel.cfg ACTIVITY.LOG N N Y N N 'LOGS\' 0 end
  chmod a-w ACTIVITY.LOG
  run_exe_as_nobody 1996-03-16
  expect_status_zero
  expect_record 75 1996-03-16
  expect_failure_line 75 ACTIVITY.LOG
  expect_grep stderr 'has the read-only attribute'
  expect_exists ACTIVITY.LOG
  expect_content LOGS/FDLOG.076 < <(crlf 'a line')
fi

windows_test "a read-only month archive: 5, the archive as it was, the day copy and the mailer log kept"
if user_prefix; then
  if [ "$SEVEN_ZIP_FOUND" != 1 ]; then
    SKIP "no 7za.exe in $SEVEN_ZIP_DIR"
  else
    as_nobody mkdir LOGS
    seed ACTIVITY.LOG 'a line'
    seed kormel.cfg ACTIVITY.LOG N N Y Z M 'LOGS\' 0 end
    crlf 'day 75' >FDLOG.075
    zip -q -X LOGS/FDLOG03.ZIP FDLOG.075 && chown "$NOBODY:$NOGROUP" LOGS/FDLOG03.ZIP
    chmod a-w LOGS/FDLOG03.ZIP
    cp LOGS/FDLOG03.ZIP before.zip
    WINEPATH=$(windows_name "$SEVEN_ZIP_DIR") run_exe_as_nobody 1996-03-16
    expect_status_zero
    expect_record 5 1996-03-16
    expect_grep stderr 'PKZIP: cannot write .*FDLOG03.ZIP: it is read-only'
    cmp -s before.zip LOGS/FDLOG03.ZIP || fail "the read-only archive was changed"
    expect_content LOGS/FDLOG.076 < <(crlf 'a line')
    expect_exists ACTIVITY.LOG
  fi
fi

summary
