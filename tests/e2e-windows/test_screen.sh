# kormel.exe's colours on a console. What wine shows on a pseudo-terminal is
# its own repaint of the Windows console, not kormel's bytes, so the screen
# is read back from tmux with its colours (capture-pane -e): the title in
# light grey, the summary in light blue, the progress in bright white, and
# the console's own colour and cursor back at the end.
source "$(dirname "$0")/lib.sh"

command -v tmux >/dev/null || { TEST "tmux"; SKIP "tmux is not installed"; summary; exit; }
SOCKET="kormel-e2e-windows-$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
stop_tmux() { tm kill-server 2>/dev/null; }
trap 'stop_tmux; windows_cleanup' EXIT

# run_in_pane [ENVIRONMENT...]: kormel.exe in a fresh tmux pane of 100x40 on
# 16 March 1996; the pane's shell notes the exit status in ./status, and
# ./pane gets the screen with its colours once the run has ended.
run_in_pane() {
  stop_tmux
  cat >inside.sh <<INSIDE
env $* $(printf %q "$AT_DATE") '1996-03-16 10:00:00' wine $(printf %q "$KORMEL")
echo \$? >status
exec sleep 300
INSIDE
  tm new-session -d -s k -x 100 -y 40 "bash inside.sh"
  local i
  for i in $(seq 300); do [ -e status ] && break; sleep 0.1; done
  [ -e status ] || fail "kormel.exe did not end in the pane"
  # Wine repaints the console a moment after the program wrote.
  sleep 0.5
  tm capture-pane -e -p -t k >pane
  cursor=$(tm display -p -t k '#{cursor_flag}')
}

setup() {
  mkdir -p MAIL LOGS
  crlf 'MAIL\ACTIVITY.LOG' Y Y N N N 'LOGS\' 0 x >kormel.cfg
  crlf '! carrier lost' '* sent' >MAIL/ACTIVITY.LOG
}

ESC=$'\e'
windows_test "on a console the title is light grey, the summary light blue, the progress bright white"
setup
run_in_pane TERM=xterm
expect_content status <<<0
# tmux writes a blank between two words in the default colour; the words
# keep theirs.
for piece in "${ESC}[37mKORMEL 2.30  -  FroDo/IM log analyzer" \
  "${ESC}[94mCopying" "${ESC}[94mMAIL\\ACTIVITY.LOG to" "${ESC}[94mLOGS\\FDFATAL.ERR" \
  "${ESC}[97mWorking...Done!"; do
  grep -qF -- "$piece" pane || fail "the pane does not show '$(printf %q "$piece")': $(cat -v pane | head -20)"
done
# What comes after the run is in the console's own colour again, with the cursor.
tail_line=$(grep -n 'Working...Done!' pane | cut -d: -f1)
after=$(tail -n +"$((tail_line + 1))" pane | tr -d '\n')
[[ $after != *"${ESC}[9"* && $after != *"${ESC}[3"[0-7]* ]] ||
  fail "text after the run keeps a colour: $(printf %q "${after:0:80}")"
[ "$cursor" = 1 ] || fail "the cursor is hidden after the run"
expect_content LOGS/FDFATAL.ERR < <(crlf '-- 03-16-1996' '! carrier lost')

windows_test "NO_COLOR: plain text on the console too"
setup
run_in_pane TERM=xterm NO_COLOR=1
expect_grep pane 'Working...Done!'
! grep -q "${ESC}\[9[47]m" pane || fail "colours despite NO_COLOR: $(cat -v pane | head -12)"

# A person at a console sees the fatal report and its key prompt: under wine
# every program is on the visible window station (wine cannot make the
# unseen one of a service, which skips the prompt), so the prompt waits for
# a key here, and the run ends once one is pressed.
windows_test "a fatal report on a console waits for a key, then the run ends"
mkdir kormel.err
run_in_pane TERM=xterm NO_COLOR=1 &
waiter=$!
for i in $(seq 300); do
  tm capture-pane -p -t k 2>/dev/null | grep -q 'Hit any key to return to system' && break
  sleep 0.1
done
tm capture-pane -p -t k | grep -q 'Hit any key to return to system' ||
  fail "no key prompt on the console: $(tm capture-pane -p -t k | head -12)"
[ ! -e status ] || fail "the run ended without waiting for a key"
tm send-keys -t k x
wait "$waiter"
expect_content status <<<0
expect_grep pane 'Path/File access error'

summary
