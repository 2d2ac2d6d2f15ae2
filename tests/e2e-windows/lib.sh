# Shared helpers for the Windows end-to-end suites. Each suite is run as
#   bash tests/e2e-windows/test_NAME.sh PATH/TO/kormel.exe
# with KORMEL_WINE_PREFIX naming the build's wine prefix. It runs kormel.exe
# under wine on real files, in a fresh case directory on drive C: of that
# prefix (the helpers of tests/e2e/lib.sh, with the scratch root moved
# there), on a date faked by libfaketime.
#
# The suites share the prefix, so they run one at a time (ctest's resource
# lock): each starts one wineserver for all its runs, outside the faked
# clock, and stops it at the end, and drive D: is the suite's to map.
set -u
WINDOWS_E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${KORMEL_WINE_PREFIX:?KORMEL_WINE_PREFIX must name the wine prefix}
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# The prefix is made on first use, once, by whoever comes first.
"$WINDOWS_E2E_DIR/wine-run" cmd /c exit 0 >/dev/null 2>&1 </dev/null ||
  { echo "cannot start wine in $WINEPREFIX" >&2; exit 1; }
mkdir -p "$WINEPREFIX/drive_c/e2e"
# A Windows program's lines on standard error end in CR LF.
FAILURE_LINE_END=$'\r'
TMPDIR="$WINEPREFIX/drive_c/e2e" source "$WINDOWS_E2E_DIR/../e2e/lib.sh"

# Wine's own services, started once with the real clock: a faked program
# then starts in about 50 ms instead of 2.5 s. The wineserver stays while
# the suite runs and is stopped at its end; one that a killed suite left
# ends a minute after its last program.
# A wineserver still ending after the programs before this suite could take
# the next program's start with it: that one goes first.
wineserver -k 2>/dev/null
wineserver -w
wineserver -p60
wine cmd /c exit 0 >/dev/null 2>&1 </dev/null
DRIVE_D=$WINEPREFIX/dosdevices/d:
windows_cleanup() {
  rm -f "$DRIVE_D"
  wineserver -k 2>/dev/null
  chmod -R u+w "$SCRATCH_ROOT" 2>/dev/null
  rm -rf "$SCRATCH_ROOT"
}
trap windows_cleanup EXIT

# The real 7-Zip for Windows, as setup.sh installs it.
SEVEN_ZIP_DIR=$WINDOWS_E2E_DIR/node_modules/7zip-bin/win/x64
SEVEN_ZIP_FOUND=0
[ -f "$SEVEN_ZIP_DIR/7za.exe" ] && SEVEN_ZIP_FOUND=1

# windows_name PATH: the Windows name of a path on drive C: or D: of the
# prefix, or on Z:, where wine shows the whole Linux file system.
windows_name() {
  local path; path=$(readlink -f -- "$1")
  local c; c=$(readlink -f -- "$WINEPREFIX/drive_c")
  local d=""; [ -L "$DRIVE_D" ] && d=$(readlink -f -- "$DRIVE_D")
  local name
  if [[ $path == "$c" || $path == "$c"/* ]]; then name="C:${path#"$c"}"
  elif [ -n "$d" ] && [[ $path == "$d" || $path == "$d"/* ]]; then name="D:${path#"$d"}"
  else name="Z:$path"
  fi
  [[ $name == ?: ]] && name+=/
  printf '%s\n' "${name//\//\\}"
}

# map_drive_d DIR: drive D: of the prefix is DIR from now on.
map_drive_d() { mkdir -p "$1" && ln -sfn "$(readlink -f -- "$1")" "$DRIVE_D"; }

# Programs on the Path of kormel.exe and of what it starts, before Windows'
# own folders: PATH_DIRS is a list of Linux directories.
PATH_DIRS=()
windows_path() {
  local dir joined=""
  for dir in "${PATH_DIRS[@]}"; do joined+="${joined:+;}$(windows_name "$dir")"; done
  printf '%s' "$joined"
}

# run_exe DATE [ARGS...]: runs kormel.exe on that local date in the case
# directory; the screen goes to ./screen (a file: wine's services would hold
# a pipe open long after the program ends), standard error to ./stderr, the
# exit status to $status. A run that hangs is stopped after two minutes.
run_exe() {
  local when=$1; shift
  # An empty WINEPATH would leave an empty entry at the front of the Path,
  # which wine's cmd.exe takes for a command that does nothing and succeeds.
  local path=(env -u WINEPATH)
  [ ${#PATH_DIRS[@]} = 0 ] || path=(env WINEPATH="$(windows_path)")
  "${path[@]}" timeout "$HANG_GUARD" "$AT_DATE" "$when 10:00:00" \
    wine "$KORMEL" "$@" >screen 2>stderr </dev/null
  status=$?
  # kormel always ends with 0: anything else is wine's or the timeout's.
  [ "$status" = 0 ] || fail "kormel.exe did not run through (status $status): $(head -c 300 stderr)"
}

# recording_standin NAME ARGUMENT: a NAME.CMD in ./standins that notes its
# command line in ./calls.NAME and exits with the code in ./exit.NAME (0 when
# there is none, and then it leaves the archive, its argument number ARGUMENT,
# as a file, which kormel looks for); on the Path before kormel's archivers.
recording_standin() {
  mkdir -p standins
  local record exit_file
  record=$(windows_name .)\\calls.$1
  exit_file=$(windows_name .)\\exit.$1
  {
    echo '@echo off'
    echo "echo %*>>\"$record\""
    echo "set code=0"
    echo "if exist \"$exit_file\" set /p code=<\"$exit_file\""
    echo "if \"%code%\"==\"0\" type nul >>\"%~$2\""
    echo 'exit /b %code%'
  } | sed 's/$/\r/' >"standins/$1.CMD"
  PATH_DIRS=("$CASE_DIR/standins" "${PATH_DIRS[@]}")
}

# with_7zip: 7za.exe on the Path; the case is skipped when it is not installed.
with_7zip() {
  if [ "$SEVEN_ZIP_FOUND" != 1 ]; then
    SKIP "7za.exe is not in $SEVEN_ZIP_DIR (scripts/setup.sh installs it)"
    return 1
  fi
  PATH_DIRS+=("$SEVEN_ZIP_DIR")
}

# A case starts with nothing on the Path of its own.
windows_test() { TEST "$1"; PATH_DIRS=(); }

# zip_entry ARCHIVE NAME: the bytes of an entry, read with Linux's unzip.
zip_entry() { unzip -p -- "$1" "$2"; }

