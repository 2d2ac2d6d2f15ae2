# Shared by the archiving suites: kormel's own PKZIP, LHA and ARJ over the
# real archivers, configurations, and checks on archives and records.
# Sourced by a suite in place of lib.sh, with the same argument.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ARCHIVERS=$(dirname "$KORMEL")/libexec/kormel
if [ ! -x "$ARCHIVERS/PKZIP" ]; then
  echo "no archivers in $ARCHIVERS" >&2
  exit 1
fi

# The date text kormel writes for a date given as yyyy-mm-dd.
date_text() { date -d "$1" +%m-%d-%Y; }

# archiving_config DELETE ARCHIVER PERIOD DESTINATION DAY: kormel.cfg for
# ACTIVITY.LOG, with the fatal-error and transmission-history files on.
archiving_config() { config ACTIVITY.LOG Y Y "$1" "$2" "$3" "$4" "$5" end; }

# mailer_log LINE...: a new ACTIVITY.LOG, and want.log holding the bytes its
# day copy must have.
mailer_log() { crlf "$@" >ACTIVITY.LOG; cp ACTIVITY.LOG want.log; }

# The names an archive holds, one a line, as 7-Zip lists them.
entries() { 7z l -slt -- "$1" 2>/dev/null | sed -n 's/^Path = //p' | tail -n +2; }
# expect_entries ARCHIVE NAME...: the archive holds exactly these names.
expect_entries() {
  local want; want=$(printf '%s\n' "${@:2}")
  [ "$(entries "$1")" = "$want" ] || fail "$1 holds '$(entries "$1" | tr '\n' ' ')', not '${*:2}'"
}
# expect_entry ARCHIVE NAME FILE: the entry NAME has exactly FILE's bytes.
expect_entry() {
  7z e -so -- "$1" "$2" 2>/dev/null | cmp -s - "$3"
  [ "${PIPESTATUS[*]}" = "0 0" ] || fail "$1: $2 does not read back as $3 byte for byte"
}
# expect_record NUMBER DATE: kormel.err holds the trap's record for NUMBER alone.
expect_record() {
  crlf "$(date_text "$2")" "Unknow error, ending abnormally and cleanly" "Error number - $1 " |
    expect_content kormel.err
}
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
