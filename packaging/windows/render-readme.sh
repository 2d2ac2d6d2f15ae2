#!/usr/bin/env bash
# render-readme.sh README.md OUTPUT: the README a Windows sysop reads,
# README.TXT, from the one README.md: the passages between the lines
# "<!-- linux -->" and "<!-- /linux -->" are left out, and a line
# "<!-- windows: doc/windows/NAME.md -->" is replaced by that file (named
# from the folder of README.md). Lines end in CR LF, for Notepad.
set -euo pipefail
readme=$1 output=$2
root=$(cd "$(dirname "$readme")" && pwd)
awk -v root="$root" '
  function fail(why) { printf "%s:%d: %s\n", FILENAME, FNR, why > "/dev/stderr"; failed = 1; exit 1 }
  { sub(/\r$/, "") }
  $0 == "<!-- linux -->" { if (linux) fail("a Linux passage inside another"); linux = 1; next }
  $0 == "<!-- /linux -->" { if (!linux) fail("the end of a Linux passage that did not begin"); linux = 0; next }
  linux { next }
  /^<!-- windows: [^ ]+ -->$/ {
    name = $3
    file = root "/" name
    if ((getline line < file) <= 0) fail("cannot read " name)
    do { sub(/\r$/, "", line); print line } while ((getline line < file) > 0)
    close(file)
    next
  }
  /^<!-- *\/?(linux|windows)/ { fail("a marker line that is neither <!-- linux -->, <!-- /linux --> nor <!-- windows: FILE -->") }
  { print }
  END { if (!failed && linux) fail("a Linux passage that does not end") }
' "$readme" | cat -s | sed 's/$/\r/' >"$output.new"
mv "$output.new" "$output"
