# Shared helpers for the end-to-end suites. Each suite is run as
#   bash tests/e2e/test_NAME.sh PATH/TO/kormel
# and each case starts in a fresh scratch directory of its own.
set -u
# A check at the end of a pipeline (`... | expect_content FILE`) runs in this
# shell, so that it can fail the case.
shopt -s lastpipe

KORMEL=$(readlink -f "${1:?usage: $0 path/to/kormel}")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCRATCH_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kormel-e2e.XXXXXX")
trap 'chmod -R u+w "$SCRATCH_ROOT" 2>/dev/null; rm -rf "$SCRATCH_ROOT"' EXIT
export NO_FAKE_STAT=1
unset COMSPEC
# at_date WHEN COMMAND [ARGS...] runs COMMAND on a faked clock (libfaketime);
# a program of its own so that timeout, setpriv, script and sh -c can start it.
export AT_DATE=$E2E_DIR/at_date
# A terminal gets colours unless NO_COLOR or TERM=dumb asks for plain text;
# a case that wants plain text sets them itself.
unset NO_COLOR
export TERM=xterm

passed=0
failed=0
skipped=0
current=""
case_failed=0
# A suite that holds cases only root can run is run as two parts (see
# CMakeLists.txt): E2E_PART=user runs the others and leaves these to the
# part E2E_PART=root, which counts only these; so that a run as an ordinary
# user shows the root part as skipped rather than passed. Unset: all cases.
E2E_PART=${E2E_PART:-}
root_case=0

# TEST "name": starts a case in a fresh directory (the working directory).
TEST() {
  finish_case
  current=$1
  case_failed=0
  root_case=0
  case_number=$((${case_number:-0} + 1))
  CASE_DIR="$SCRATCH_ROOT/case$case_number"
  mkdir -p "$CASE_DIR"
  cd "$CASE_DIR" || exit 1
}

finish_case() {
  [ -n "$current" ] || return 0
  if [ "$case_failed" = root ]; then
    echo "as root $current (in the suite's root part)"
  elif [ "$E2E_PART" = root ] && [ "$root_case" = 0 ]; then
    :  # the user part's case
  elif [ "$case_failed" = 0 ]; then
    passed=$((passed + 1)); echo "ok      $current"
  elif [ "$case_failed" = skip ]; then
    skipped=$((skipped + 1))
  else
    failed=$((failed + 1)); echo "FAILED  $current"
  fi
  current=""
}

# A skipped case's later checks say nothing: what they check was never made.
fail() {
  [ "$case_failed" = skip ] || [ "$case_failed" = root ] && return
  [ "$E2E_PART" = root ] && [ "$root_case" = 0 ] && { case_failed=1; return; }
  echo "  $current: $*" >&2; case_failed=1; }
# SKIP "why": the case cannot run on this machine; it is counted as skipped, not passed.
SKIP() { echo "skipped $current: $*"; case_failed=skip; }

# need_root: the case needs root (another user, a mount, an immutable file).
# In the user part it is left to the root part; elsewhere it is skipped
# unless this is root.
need_root() {
  root_case=1
  if [ "$E2E_PART" = user ]; then
    case_failed=root
    return 1
  fi
  [ "$(id -u)" = 0 ] && return 0
  SKIP "needs root (another user, a mount of its own, or an immutable file)"
  return 1
}

# What the build tells its suites, written beside the program: the channel
# buffer's size in KiB (CHANNEL_BUFFER_KIB) and how many times slower than
# the optimised build it runs (SLOWNESS). Missing for an installed kormel.
CHANNEL_BUFFER_KIB=""
SLOWNESS=1
BUILD_VALUES=$(dirname "$KORMEL")/kormel_build_values.sh
[ ! -r "$BUILD_VALUES" ] || source "$BUILD_VALUES"
# The seconds after which a run counts as hung: two minutes of the optimised
# build, as many times more as this build is slower.
HANG_GUARD=$((120 * SLOWNESS))

# run_kormel DATE [ARGS...]: runs kormel on that local date; the screen goes to
# ./screen and the exit status to $status. A run that hangs is stopped after
# $HANG_GUARD seconds and shows as status 124.
run_kormel() {
  local when=$1; shift
  timeout "$HANG_GUARD" "$AT_DATE" "$when 10:00:00" "$KORMEL" "$@" >screen 2>stderr </dev/null
  status=$?
}

# crlf LINE...: the lines, each ended by CR LF.
crlf() { local line; for line in "$@"; do printf '%s\r\n' "$line"; done; }

# config ITEM...: writes kormel.cfg, the items one a line.
config() { crlf "$@" >kormel.cfg; }

# keep FILE...: remembers the files as they are now, for expect_unchanged.
keep() {
  local f
  mkdir -p "$CASE_DIR/.kept"
  for f in "$@"; do cp -p "$f" "$(kept "$f")"; done
}
# kept FILE: where keep put its copy of FILE.
kept() { echo "$CASE_DIR/.kept/$(echo "$1" | tr / _)"; }
# expect_unchanged FILE...: the files still hold what they held at keep.
expect_unchanged() {
  local f
  for f in "$@"; do
    if [ ! -e "$f" ]; then
      fail "$f is gone"
    elif ! cmp -s "$(kept "$f")" "$f"; then
      fail "$f has changed"
    fi
  done
}

# How a line on standard error ends: with LF alone here; a Windows program's
# suites set a CR to come before it.
FAILURE_LINE_END=${FAILURE_LINE_END:-}

expect_exists() { [ -e "$1" ] || fail "expected $1 to exist"; }
expect_missing() { [ ! -e "$1" ] || fail "expected $1 to be missing"; }
expect_status_zero() { [ "${status:-x}" = 0 ] || fail "exit status was ${status:-unset}, not 0"; }
# expect_content FILE [WANT]: compares FILE byte for byte with the file WANT,
# or with standard input. WANT is an argument, not a redirection: a
# redirection from a missing file would fail before the check were called,
# and the case would pass unchecked; a missing WANT fails the case here.
expect_content() {
  local want=${2:-}
  if [ $# -ge 2 ]; then
    [ -e "$want" ] || { fail "$want, what $1 should hold, is missing"; return; }
  else
    want=$(mktemp)
    cat >"$want"
  fi
  if [ ! -e "$1" ]; then
    fail "$1 is missing"
  elif ! cmp -s "$want" "$1"; then
    fail "$1 differs from what was expected"
    diff <(od -c "$want") <(od -c "$1") | head -20 >&2
  fi
  [ $# -ge 2 ] || rm -f "$want"
}
# expect_bytes FILE PRINTF-FORMAT: FILE holds exactly those bytes. (Not fed
# through a pipe: a check in a pipeline's subshell could not fail the case.)
expect_bytes() { expect_content "$1" < <(printf -- "$2"); }
expect_grep() { grep -q -- "$2" "$1" || fail "$1 does not contain '$2'"; }
expect_no_grep() { ! grep -q -- "$2" "$1" || fail "$1 contains '$2'"; }
# expect_failure_line NUMBER [TEXT]: ./stderr is the one line that names the
# failure with that number (and it holds TEXT).
expect_failure_line() {
  if [ "$(wc -l <stderr)" != 1 ] || ! LC_ALL=C grep -qx -- "kormel: .* (error $1)$FAILURE_LINE_END" stderr; then
    fail "stderr is not one line for error $1: $(head -c 300 stderr | od -c | head -5)"
  fi
  [ $# -lt 2 ] || grep -qF -- "$2" stderr || fail "stderr does not hold '$2': $(head -c 300 stderr)"
}

# The date text kormel writes for a date given as yyyy-mm-dd.
date_text() { date -d "$1" +%m-%d-%Y; }

# expect_record NUMBER DATE: kormel.err holds the trap's one record, for
# NUMBER, of a run on DATE (yyyy-mm-dd).
expect_record() {
  local text="Unknow error, ending abnormally and cleanly"
  [ "$1" = 53 ] && text="File KORMEL.CFG not found in specified directoy"
  crlf "$(date_text "$2")" "$text" "Error number - $1 " | expect_content kormel.err
}

# expect_fatal_report TEXT [REST]: REST, by default the last line of ./screen,
# is exactly the fatal report's line for TEXT, ended by CR LF.
expect_fatal_report() {
  local rest
  if [ $# -ge 2 ]; then
    rest=$2
  else
    rest=$(tail -n 1 screen; printf x)
    rest=${rest%x}
  fi
  [[ $rest =~ ^"$1 in line No line number in module KORMEL   at address "[0-9A-F]{4}:[0-9A-F]{4}$'\r\n'$ ]] ||
    fail "not the fatal report for $1: $(printf %q "$rest")"
}
expect_no_fatal_report() { expect_no_grep screen "No line number in module"; }

# The one model of the pass over a mailer log the suites hold kormel's files
# against (tests/model): a program the build makes beside kormel. An
# installed kormel has none.
SPLIT_MODEL=$(dirname "$KORMEL")/kormel_split_model
# split_model LOG OUTDIR FATAL HISTORY DATE_TEXT: what the pass over LOG
# must give, worked out by the model into OUTDIR/FDLOG, OUTDIR/FDTRANS and
# OUTDIR/FDFATAL; prints 5 where a line is too long. LOG may be a pipe.
split_model() { mkdir -p "$2" && "$SPLIT_MODEL" "$@"; }
# need_split_model: the case holds kormel's files against the model; it is
# skipped where there is none.
need_split_model() {
  [ -x "$SPLIT_MODEL" ] && return 0
  [ "$case_failed" = skip ] || SKIP "needs the split model: $SPLIT_MODEL does not exist (it is built with the tests)"
  return 1
}

# expect_readable ARCHIVE: 7-Zip, unzip and zip test a ZIP's every entry and find no error.
expect_readable() {
  7z t -- "$1" >/dev/null 2>&1 || fail "7z t finds errors in $1"
  unzip -tq -- "$1" >/dev/null 2>&1 || fail "unzip -t finds errors in $1"
  zip -T "$1" >/dev/null 2>&1 || fail "zip -T finds errors in $1"
}
# directory_offset ARCHIVE: where a ZIP's central directory starts, as zipinfo reads it.
directory_offset() { zipinfo -v "$1" | sed -n 's/^ *is \([0-9]*\) (.*/\1/p' | head -1; }

# Call at the end of a suite. A suite with a skipped case and no failed one
# exits 77, which ctest shows as skipped: what could not run here is not
# counted as passed.
summary() {
  finish_case
  echo "$passed passed, $failed failed, $skipped skipped${E2E_PART:+ (the $E2E_PART part)}"
  [ "$failed" = 0 ] || return 1
  [ "$skipped" = 0 ] && [ "$passed" != 0 ] || exit 77
}
