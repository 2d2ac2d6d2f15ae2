# The mailer log is deleted only while no other program holds it open for
# writing or deleting: a mail program that shares deletion would otherwise go
# on writing into a deleted log. The holders are Windows programs under the
# same wineserver, which is what keeps the sharing modes.
source "$(dirname "$0")/lib.sh"

HOLD_FILE=$(dirname "$KORMEL")/hold_file.exe

make_node() {
  mkdir LOGS
  crlf '* 10:00:00 Sent file FDLOG03.ZIP to 2:5020/52' '! 10:00:01 Session aborted' >ACTIVITY.LOG
  cp ACTIVITY.LOG original
  config ACTIVITY.LOG Y Y Y N N 'LOGS\' 0 end
}

# hold HOW SHARE: hold_file holds ACTIVITY.LOG open (read or write, sharing
# SHARE) until release.
hold() {
  rm -f ready stop
  wine "$HOLD_FILE" "$(windows_name ACTIVITY.LOG)" "$1" "$2" "$(windows_name .)\\ready" \
    "$(windows_name .)\\stop" </dev/null >/dev/null 2>holder.err &
  holder=$!
  local tries=0
  until [ -e ready ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 3000 ] || { fail "the holder never opened the log: $(cat holder.err)"; return 1; }
    sleep 0.01
  done
}
release() { touch stop; wait "$holder"; }

for holding in "write rwd" "read r"; do
  set -- $holding
  windows_test "a log another program holds for $1, sharing $2, is kept with 70 and deleted once it is let go"
  make_node
  if hold "$1" "$2"; then
    run_exe 1996-03-16
    expect_status_zero
    expect_record 70 1996-03-16
    expect_failure_line 70 "Another program has it open"
    expect_content ACTIVITY.LOG original
    expect_content LOGS/FDLOG.076 original
    release
    rm -f kormel.err
    run_exe 1996-03-16
    expect_status_zero
    [ ! -e kormel.err ] || fail "kormel.err holds: $(cat kormel.err)"
    expect_grep screen "Done!"
    expect_missing ACTIVITY.LOG
  fi
done

# A reader that shares deletion loses nothing when the log goes: the log is
# deleted, and vanishes when the reader lets it go.
windows_test "a log another program only reads, sharing deletion, is deleted"
make_node
if hold read rwd; then
  run_exe 1996-03-16
  expect_status_zero
  [ ! -e kormel.err ] || fail "kormel.err holds: $(cat kormel.err)"
  expect_grep screen "Done!"
  release
  expect_missing ACTIVITY.LOG
fi

summary
