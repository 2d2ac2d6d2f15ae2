# Configuration files that are missing, short, broken or huge: the run ends
# through the trap with the right record, never crashes or hangs, and always
# gives exit status 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen.sh"

# expect_unknown N TEXT: the run ended through the trap with number N, after
# the title, and standard error names the failure in one line that holds TEXT.
expect_unknown() {
  expect_status_zero
  { screen_head; trap_unknown_screen; } | expect_content screen
  unknown_record 03-16-1996 "$1" | expect_content kormel.err
  expect_failure_line "$1" "$2"
}

TEST "a missing kormel.cfg raises 53"
run_kormel 1996-03-16
expect_status_zero
missing_record 03-16-1996 "" | expect_content kormel.err

TEST "an empty file, blanks only, a file cut inside an item, eight items: 62"
for content in '' '     ' $'log\r\nY\r\nY\r\nN\r\nZ' $'1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n' \
  $'1\r\n2\r\n3\r\n4\r\n\x1a5\r\n6\r\n7\r\n8\r\n9\r\n' $'1\n2\n3\n4\n5\n6\n7\n8\n9\n'; do
  rm -f kormel.err
  printf '%s' "$content" >kormel.cfg
  run_kormel 1996-03-16
  expect_unknown 62 " of $PWD/kormel.cfg: The file ends before it"
done

TEST "a kormel.cfg that is a directory raises 75"
mkdir kormel.cfg
run_kormel 1996-03-16
expect_unknown 75 "kormel: cannot open $PWD/kormel.cfg: Is a directory (error 75)"

TEST "a maintenance day too large raises 6; an integer mark after a point raises 13"
mkdir OUT
: >log
for day in 40000:6 1E5:6 32767.5:6 15.5%:13 1E1%:13; do
  rm -f kormel.err
  crlf log Y Y N Z M OUT/ "${day%%:*}" x >kormel.cfg
  run_kormel 1996-03-16
  expect_unknown "${day##*:}" "kormel: configuration item 8 (\"${day%%:*}\") of $PWD/kormel.cfg: "
done
expect_missing OUT/FDLOG.076

TEST "an end-of-file mark after the ninth item is never reached"
mkdir OUT
: >log
{ crlf log N N N N N OUT/ 0 x; printf '\x1a'; head -c 100000 /dev/zero; } >kormel.cfg
run_kormel 1996-03-16
expect_status_zero
expect_grep screen "Working...Done!"
expect_missing kormel.err

TEST "a 10 MB item, quoted and never closed or unquoted, is read whole, then 62"
for open in '"' ''; do
  rm -f kormel.err
  { printf '%s' "$open"; head -c 10000000 /dev/zero | tr '\0' 'x'; } >kormel.cfg
  run_kormel 1996-03-16
  expect_unknown 62 "kormel: configuration item 2 of $PWD/kormel.cfg: The file ends before it (error 62)"
done

TEST "nine items in front of 10 MB of anything: the run goes on as usual"
mkdir OUT
: >log
{ crlf log N N N N N OUT/ 0 x; head -c 10000000 /dev/zero | tr '\0' ','; } >kormel.cfg
run_kormel 1996-03-16
expect_status_zero
expect_grep screen "Working...Done!"
expect_exists OUT/FDLOG.076

TEST "binary noise never crashes or hangs"
for seed in 1 2 3 4 5 6 7 8; do
  rm -rf kormel.err ./*FD*
  # Odd seeds leave the end-of-file mark out, so that all nine items are read.
  LC_ALL=C awk -v seed="$seed" 'BEGIN { srand(seed); n = 4096 * seed;
    for (i = 0; i < n; i++) { b = int(rand() * 256); if (b == 26 && seed % 2) b = 44; printf "%c", b } }' >kormel.cfg
  run_kormel 1996-03-16
  expect_status_zero
  # Either the run ends in the trap with one record and one line that names
  # it, or it gets through.
  if [ -e kormel.err ]; then
    expect_failure_line "$(sed -n 's/^Error number - \([0-9]*\) .*/\1/p' kormel.err)"
    [ "$(grep -c $'\r$' kormel.err)" = 3 ] || fail "seed $seed: not one record of three lines"
    expect_grep kormel.err '^Error number - [0-9]* '$'\r''$'
  else
    expect_grep screen "Done!"
    expect_content stderr /dev/null
  fi
done

summary
