# Helpers for suites that look at the screen: the lines every run begins
# with, and a run on a pseudo-terminal.

# screen_head: the title and "Options Selected :", as every run writes them.
screen_head() {
  crlf "KORMEL 2.30  -  FroDo/IM log analyzer,  by the kormel developers" "" \
    "Day copies, error and transfer lines, archives - once a day, unattended" "" "" "" \
    "Options Selected :"
}

# expect_screen_starts PREFIX-FILE: ./screen begins with the bytes of the file;
# $screen_rest is what follows them.
expect_screen_starts() {
  local size; size=$(stat -c %s "$1")
  if ! head -c "$size" screen | cmp -s - "$1"; then
    fail "the screen does not begin as expected"
    diff <(od -c "$1") <(head -c "$size" screen | od -c) | head -20 >&2
  fi
  screen_rest=$(tail -c +"$((size + 1))" screen; printf x)
  screen_rest=${screen_rest%x}
}

# run_on_terminal DATE [ARGS...]: runs kormel on a pseudo-terminal (the
# terminal's own line-end translation off, so that the bytes are kormel's);
# what it writes on standard output goes to ./screen, what it writes on
# standard error to ./stderr, as run_kormel has it. With STDERR_ON_TERMINAL
# set, standard error is the terminal too, and its bytes are in ./screen.
run_on_terminal() {
  local when=$1; shift
  local args; args=$(printf ' %q' "$@")
  local errors=' 2>stderr'
  [ -z "${STDERR_ON_TERMINAL:-}" ] || errors=""
  timeout "$HANG_GUARD" script -qec "stty -onlcr; exec $(printf %q "$AT_DATE") '$when 10:00:00' $(printf %q "$KORMEL")$args$errors" \
    /dev/null >screen 2>script.err </dev/null
  status=$?
}

three_empty() { printf '\r\n\r\n\r\n'; }

# good_setup: a configuration that copies ./MAIL/ACTIVITY.LOG into ./LOGS/.
good_setup() {
  mkdir -p MAIL LOGS
  crlf 'MAIL\ACTIVITY.LOG' Y Y N N N 'LOGS\' 0 x >kormel.cfg
}

# summary_lines [SELECTOR]: the screen of good_setup's run on 16 March 1996
# up to "Working...".
summary_lines() {
  screen_head
  crlf ""
  [ $# = 0 ] || crlf "Multiple configuration option is active KORMEL$1.CFG selected"
  crlf "" 'Copying MAIL\ACTIVITY.LOG to LOGS\FDLOG.076' \
    'Writing Fatal Errors to            --> LOGS\FDFATAL.ERR' \
    'Writing Transmission history to    --> LOGS\FDTRANS.076' " "
  printf 'Working...'
}

# The error trap's screen lines and records.
trap_unknown_screen() { crlf "" "" "" " An unknown error occurred.  Ending abnormally and cleanly!"; }
trap_missing_screen() { crlf "" "" "" "File KORMEL$1.CFG not found in specified directory!"; }
# unknown_record DATE NUMBER, missing_record DATE SELECTOR
unknown_record() { crlf "$1" "Unknow error, ending abnormally and cleanly" "Error number - $2 "; }
missing_record() { crlf "$1" "File KORMEL$2.CFG not found in specified directoy" "Error number - 53 "; }
