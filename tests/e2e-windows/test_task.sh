# The scheduled task a sysop imports (kormel-task.xml) and the KORMEL.CMD it
# runs. wine's Task Scheduler cannot run a task, so the task file is read
# for what it must hold; KORMEL.CMD runs under wine's cmd.exe, for a good and
# a failed run, and its exit status is what the Task Scheduler would show.
source "$(dirname "$0")/lib.sh"
EXAMPLES=$WINDOWS_E2E_DIR/../../examples

windows_test "the task runs unattended, once at a time, catches up a missed run and has a time limit"
# Each setting as the Task Scheduler's schema names it; a missing one is a
# failure, as is a task that names a versioned folder.
python3 - "$EXAMPLES/kormel-task.xml" <<'PYTHON' 2>task.errors || fail "$(cat task.errors)"
import re, sys
import xml.etree.ElementTree as ET
ns = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
task = ET.parse(sys.argv[1]).getroot()
def text(path):
    node = task.find(path, ns)
    return None if node is None else (node.text or "").strip()
wanted = {
    # whether the user is logged on or not
    "t:Principals/t:Principal/t:LogonType": "Password",
    "t:Settings/t:StartWhenAvailable": "true",
    "t:Settings/t:MultipleInstancesPolicy": "IgnoreNew",
    "t:Settings/t:Enabled": "true",
    "t:Settings/t:DisallowStartIfOnBatteries": "false",
    "t:Triggers/t:CalendarTrigger/t:ScheduleByDay/t:DaysInterval": "1",
}
errors = [f"{path}: {text(path)!r}, not {value!r}" for path, value in wanted.items() if text(path) != value]
limit = re.fullmatch(r"PT(\d+)H", text("t:Settings/t:ExecutionTimeLimit") or "")
if not limit or not 1 <= int(limit.group(1)) <= 12:
    errors.append(f"ExecutionTimeLimit {text('t:Settings/t:ExecutionTimeLimit')!r} is not a few hours")
command = text("t:Actions/t:Exec/t:Command") or ""
if command.strip('"').lower() != r"%programfiles%\kormel\kormel.cmd":
    errors.append(f"the task runs {command!r}, not the installed KORMEL.CMD")
if not text("t:Actions/t:Exec/t:WorkingDirectory"):
    errors.append("the task names no folder to start in")
if not re.fullmatch(r"\d{4}-\d\d-\d\dT23:55:00", text("t:Triggers/t:CalendarTrigger/t:StartBoundary") or ""):
    errors.append("the task does not start at 23:55")
if errors:
    sys.exit("\n".join(errors))
PYTHON
command -v xmllint >/dev/null && { xmllint --noout "$EXAMPLES/kormel-task.xml" 2>task.errors || fail "xmllint: $(cat task.errors)"; }

# run_task_cmd [ARGS...]: KORMEL.CMD, beside a copy of kormel.exe in ./prog,
# run by cmd.exe in the case directory on 16 March 1996; its exit status
# goes to $status.
run_task_cmd() {
  mkdir -p prog
  cp "$KORMEL" prog/kormel.exe
  cp "$EXAMPLES/KORMEL.CMD" prog/
  timeout 120 "$AT_DATE" "1996-03-16 10:00:00" \
    wine cmd /c "$(windows_name prog)\\KORMEL.CMD" "$@" >cmd.screen 2>cmd.stderr </dev/null
  status=$?
}

windows_test "KORMEL.CMD: a run that reaches Done! exits 0, the screen and the selector as kormel's"
mkdir LOGS
crlf '! carrier lost' '* sent' >ACTIVITY.LOG
crlf ACTIVITY.LOG Y Y N N N 'LOGS\' 0 end >kormel2.cfg
run_task_cmd 2
[ "$status" = 0 ] || fail "KORMEL.CMD exited $status after a good run: $(tail -c 300 kormel.out)"
expect_grep kormel.out 'KORMEL2.CFG selected'
tail -c 7 kormel.out | cmp -s - <(printf 'Done!\r\n') || fail "kormel.out does not end with Done!"
expect_content LOGS/FDFATAL.ERR < <(crlf '-- 03-16-1996' '! carrier lost')
expect_missing kormel.err

windows_test "KORMEL.CMD: a failed run exits 1, with the screen and the failure line in kormel.out"
while IFS='|' read -r what setup; do
  rm -rf ./* && mkdir LOGS
  crlf 'a line' >ACTIVITY.LOG
  eval "$setup"
  run_task_cmd
  [ "$status" = 1 ] || fail "$what: KORMEL.CMD exited $status, not 1"
  expect_grep kormel.out '(error '
  grep -q 'Done!' kormel.out && fail "$what: kormel.out holds Done!"
done <<'CASES'
no kormel.cfg (53)|true
a missing destination (76, only empty lines on the screen)|crlf ACTIVITY.LOG Y Y N N N 'NONE\' 0 end >kormel.cfg
CASES

summary
