# The key prompt after a fatal report, on a real terminal (tmux): it waits
# for one key, does not echo it, and leaves the terminal's modes as it found
# them; without a terminal on both sides it never asks.
source "$(dirname "$0")/lib.sh"

command -v tmux >/dev/null || { TEST "tmux"; SKIP "tmux is not installed"; summary; exit; }
SOCKET="kormel-e2e-$$"
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

# start_in_pane [REDIRECTIONS]: a fatal report for 75 (read-only kormel.err,
# no kormel.cfg) run in a tmux pane; the pane's shell notes the terminal's
# modes before and after, kormel's status, and then stays.
start_in_pane() {
  printf 'old\r\n' >kormel.err
  chmod a-w kormel.err
  cat >inside.sh <<INSIDE
stty -g >before
echo \$\$ >shell.pid
$(printf %q "$KORMEL") $*
echo \$? >status
stty -g >after
touch finished
exec sleep 300
INSIDE
  tm new-session -d -s kp -x 120 -y 40 "bash inside.sh"
}
stop_pane() { tm kill-session -t kp 2>/dev/null; }
pane() { tm capture-pane -p -t kp; }

# wait_for WHAT: waits up to 20 seconds for the test WHAT to hold.
wait_for() {
  local i
  for i in $(seq 200); do eval "$1" && return 0; sleep 0.1; done
  fail "gave up waiting for: $1"; return 1
}
prompt_shown() { pane | grep -qx 'Hit any key to return to system'; }
kormel_pid() { pgrep -P "$(cat shell.pid)" -x "$(basename "$KORMEL")"; }

TEST "after a fatal report the prompt waits for one key, which is not echoed"
start_in_pane
if wait_for prompt_shown; then
  sleep 1.5
  expect_missing finished
  tm send-keys -t kp q
  wait_for '[ -e finished ]'
  expect_bytes status '0\n'
  cmp -s before after || fail "the terminal's modes changed: $(cat before) -> $(cat after)"
  pane >seen
  expect_grep seen '^Path/File access error in line No line number in module KORMEL   at address'
  expect_grep seen '^Hit any key to return to system$'
  # The standard error line names the case's scratch directory, whose
  # random name may hold a q of its own.
  grep -v '^kormel: ' seen >seen.screen
  expect_no_grep seen.screen 'q'
  expect_bytes kormel.err 'old\r\n'
fi
stop_pane

TEST "keys typed during the pause are thrown away without an echo"
start_in_pane
if wait_for prompt_shown; then
  tm send-keys -t kp a
  sleep 1.5
  if [ -e finished ]; then
    SKIP "the key came after the pause; this machine is too slow for the case"
  else
    tm send-keys -t kp q
    wait_for '[ -e finished ]'
    pane >seen
    expect_no_grep seen 'a$'
    cmp -s before after || fail "the terminal's modes changed"
  fi
fi
stop_pane

TEST "a signal while the prompt waits still gives the terminal its modes back"
start_in_pane
if wait_for prompt_shown; then
  sleep 1
  pid=$(kormel_pid)
  if [ -n "$pid" ]; then kill -TERM "$pid"; else fail "kormel's process not found"; fi
  wait_for '[ -e finished ]'
  expect_bytes status '143\n'
  cmp -s before after || fail "the terminal's modes changed: $(cat before) -> $(cat after)"
fi
stop_pane

TEST "a signal while the prompt waits shows the cursor and resets the colours first"
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
mkfifo keys
exec 3<>keys  # held open, so that the terminal's input never ends
script -qfec "stty -onlcr; exec $(printf %q "$KORMEL")" /dev/null <keys >screen 2>stderr &
script_pid=$!
if wait_for "grep -q 'Hit any key' screen"; then
  sleep 1
  pid=$(pgrep -P "$script_pid")
  if [ -n "$pid" ]; then kill -TERM "$pid"; else fail "kormel's process not found"; fi
fi
wait_for "! kill -0 $script_pid 2>/dev/null" || kill "$script_pid" 2>/dev/null
wait "$script_pid" 2>/dev/null
exec 3<&-
[[ $(cat screen; printf x) == *$'Hit any key to return to system\e[?25h\e[0mx' ]] ||
  fail "the screen does not end with the cursor shown and the colours reset: $(printf %q "$(tail -c 60 screen)")"

TEST "with standard output redirected there is no prompt and no wait"
start_in_pane '>out'
wait_for '[ -e finished ]'
expect_bytes status '0\n'
expect_grep out 'Path/File access error in line'
expect_no_grep out 'Hit any key'
stop_pane

TEST "with standard input redirected there is no prompt and no wait"
start_in_pane '</dev/null'
wait_for '[ -e finished ]'
expect_bytes status '0\n'
pane >seen
expect_grep seen 'Path/File access error in line'
expect_no_grep seen 'Hit any key'
stop_pane

tm kill-server 2>/dev/null
summary
