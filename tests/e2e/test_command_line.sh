# The command line: which configuration it selects, and the rejection record.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen.sh"

# nine_items FILE: a good configuration that copies ./log into ./OUT/.
nine_items() { mkdir -p OUT; : >log; crlf log N N N N N 'OUT/' 0 x >"$1"; }

rejected() { crlf "Invalid coomand line arguments -" "$1" "Correct parameters and try again."; }
rejection_record() { crlf 03-16-1996 "Invalid command line arguments - " "$1"; }

TEST "AB with kormelAB.cfg: rejected, recorded, the file read, then a quiet end"
nine_items kormelAB.cfg
run_kormel 1996-03-16 AB
expect_status_zero
{ screen_head; rejected AB; } | expect_content screen
rejection_record AB | expect_content kormel.err
expect_missing OUT/FDLOG.076

TEST "AB without kormelAB.cfg: the rejection record, then the trap's record"
run_kormel 1996-03-16 ab
expect_status_zero
{ screen_head; rejected AB; trap_missing_screen AB; } | expect_content screen
{ rejection_record AB; missing_record 03-16-1996 AB; } | expect_content kormel.err

TEST "AB with eight items in kormelAB.cfg: the read fails after the rejection"
crlf 1 2 3 4 5 6 7 8 >kormelAB.cfg
run_kormel 1996-03-16 AB
{ screen_head; rejected AB; trap_unknown_screen; } | expect_content screen
{ rejection_record AB; unknown_record 03-16-1996 62; } | expect_content kormel.err

TEST "a rejection record that cannot be written: the trap's record fails too, the fatal report"
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
run_kormel 1996-03-16 AB
expect_status_zero
{ screen_head; rejected AB; trap_unknown_screen; printf '\r\n'; } >want
expect_screen_starts want
expect_fatal_report "Path/File access error" "$screen_rest"
expect_bytes kormel.err 'old\r\n'

TEST "texts of two or more characters are rejected and become the selector"
# argument(s) | command-line text | how the open of kormel<text>.cfg fails
while IFS='|' read -r args text outcome; do
  rm -f kormel.err
  nine_items kormel1.cfg
  eval "run_kormel 1996-03-16 $args"
  { screen_head; rejected "$text"
    case $outcome in 53) trap_missing_screen "$text" ;; *) trap_unknown_screen ;; esac; } >want
  expect_content screen want
  { rejection_record "$text"
    case $outcome in 53) missing_record 03-16-1996 "$text" ;; *) unknown_record 03-16-1996 "$outcome" ;; esac; } >want
  expect_content kormel.err want
done <<'CASES'
'1 '|1 |53
$'\t1'|	1|64
ABC|ABC|53
a b|A B|53
--HELP|--HELP|53
-h|-H|53
--help 2|--HELP 2|53
' --version'|--VERSION|53
CASES

TEST "--help and --version, each the whole tail: the answer on standard output, nothing read or written"
# A kormel.cfg that would make a run fail and a kormel.err to keep as it is:
# either would show that the run went on.
crlf x >kormel.cfg
printf 'old\r\n' >kormel.err
chmod a-w kormel.err
for arg in --help --version; do
  run_kormel 1996-03-16 "$arg"
  expect_status_zero
  expect_content stderr </dev/null
  expect_bytes kormel.err 'old\r\n'
  expect_no_grep screen 'KORMEL 2.30'
  expect_no_grep screen $'\r'
done
expect_bytes screen 'kormel 2.30\n'
run_kormel 1996-03-16 --help
expect_grep screen '^Usage: kormel \[SELECTOR\]$'
expect_grep screen '^  --version  show the version$'
expect_grep screen '^The manual: man kormel$'
[ "$(wc -l <screen)" -le 12 ] || fail "the usage runs to $(wc -l <screen) lines"
for arg in --help --version; do
  run_on_terminal 1996-03-16 "$arg"
  expect_no_grep screen $'\e'
done
ls -A | grep -qv '^\(kormel.cfg\|kormel.err\|screen\|stderr\|script.err\)$' &&
  fail "the answers left files: $(ls -A | tr '\n' ' ')"

TEST "a long rejected text: each piece of the trap's message obeys the 80 columns, the record does not"
arg=$(printf 'abcdefghij%.0s' 1 2 3 4 5 6)  # 60 characters
text=${arg^^}
run_kormel 1996-03-16 "$arg"
{ screen_head; rejected "$text"; crlf "" "" "" "File KORMEL$text" ".CFG not found in specified directory!"; } |
  expect_content screen
{ rejection_record "$text"; missing_record 03-16-1996 "$text"; } | expect_content kormel.err

TEST "one character after blanks is accepted and picks kormel<character>.cfg"
nine_items kormel1.cfg
run_kormel 1996-03-16 ' 1'
expect_status_zero
expect_grep screen "Multiple configuration option is active KORMEL1.CFG selected"
expect_grep screen "Working...Done!"
expect_missing kormel.err
expect_exists OUT/FDLOG.076

TEST "b finds kormelB.cfg whatever the case of its name on disk"
for name in kormelB.cfg KORMELB.CFG kormelb.cfg KormelB.Cfg; do
  rm -rf OUT ./*.cfg ./*.CFG ./*.Cfg
  nine_items "$name"
  run_kormel 1996-03-16 b
  expect_grep screen "Multiple configuration option is active KORMELB.CFG selected"
  expect_exists OUT/FDLOG.076
  expect_missing kormel.err
done

TEST "single characters that make a bad name raise 64; a dot finds no file"
for arg in '*' '+' '?' '|' ';'; do
  rm -f kormel.err
  run_kormel 1996-03-16 "$arg"
  expect_status_zero
  { screen_head; trap_unknown_screen; } | expect_content screen
  unknown_record 03-16-1996 64 | expect_content kormel.err
done
rm -f kormel.err
run_kormel 1996-03-16 .
{ screen_head; trap_missing_screen .; } | expect_content screen
missing_record 03-16-1996 . | expect_content kormel.err

summary
