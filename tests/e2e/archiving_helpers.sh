# Shared by the archiving suites: kormel's own PKZIP, LHA and ARJ over the
# real archivers, configurations, and checks on archives and records.
# Sourced by a suite in place of lib.sh, with the same argument.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/archive_checks.sh"

ARCHIVERS=$(dirname "$KORMEL")/libexec/kormel
if [ ! -x "$ARCHIVERS/PKZIP" ]; then
  echo "no archivers in $ARCHIVERS" >&2
  exit 1
fi

# archiving_config DELETE ARCHIVER PERIOD DESTINATION DAY: kormel.cfg for
# ACTIVITY.LOG, with the fatal-error and transmission-history files on.
archiving_config() { config ACTIVITY.LOG Y Y "$1" "$2" "$3" "$4" "$5" end; }

# expect_tail FILE PRINTF-FORMAT: FILE ends with exactly those bytes.
expect_tail() {
  local want; want=$(mktemp)
  printf "$2" >"$want"
  tail -c "$(stat -c %s "$want")" "$1" | cmp -s - "$want" ||
    fail "$1 ends in '$(tail -c "$(stat -c %s "$want")" "$1" | od -c | head -3)'"
  rm -f "$want"
}
expect_failed_screen() {
  expect_grep screen "Working...$(printf '\r')"
  expect_grep screen " An unknown error occurred.  Ending abnormally and cleanly!"
  expect_no_grep screen "Done!"
}

# fake NAME <<<SCRIPT: a command NAME in ./bin, which with_fakes puts in front
# of PATH. REAL is the directory of kormel's own archivers.
fake() { mkdir -p bin; { echo '#!/bin/bash'; echo "REAL='$ARCHIVERS'"; cat; } >"bin/$1"; chmod +x "bin/$1"; }
with_fakes() { PATH="$CASE_DIR/bin:$PATH" "$@"; }
