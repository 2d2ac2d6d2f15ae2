# Checks on the archives kormel's archivers write and on the mailer log they
# come from, read back with Debian's 7-Zip: shared by the archiving suites of
# both systems. Sourced after lib.sh.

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
