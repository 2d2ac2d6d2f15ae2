# The run as a whole: the screen of a typical run, redirected and on a
# terminal, and the summary for other settings.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/screen.sh"

ESC=$'\e'

# typical_setup: selector 2, every option on, monthly ZIP, maintenance day 31.
typical_setup() {
  mkdir MAIL LOGS
  crlf 'C:MAIL\ACTIVITY.LOG' Y Y N Z M 'C:LOGS\' 31 end >kormel2.cfg
  crlf '+ sending FDLOG.ZIP' '~ done' '! carrier lost' >MAIL/ACTIVITY.LOG
}

typical_summary() {
  crlf "" "Multiple configuration option is active KORMEL2.CFG selected" "" \
    'Copying C:MAIL\ACTIVITY.LOG to C:LOGS\FDLOG.076' \
    'Writing Fatal Errors to            --> C:LOGS\FDFATAL.ERR' \
    'Writing Transmission history to    --> C:LOGS\FDTRANS.076' \
    'Compressing FDLOG.076 to           --> C:LOGS\FDLOG03.ZIP' \
    " "
}

TEST "a typical run writes the documented screen, byte for byte"
typical_setup
run_kormel 1996-03-16 2
expect_status_zero
{ screen_head; typical_summary; printf 'Working...'; } >want
expect_screen_starts want
[[ $screen_rest == *$'Done!\r\n' ]] || fail "no Done! at the end: $(printf %q "$screen_rest")"
[[ $screen_rest != *"$ESC"* ]] || fail "escape codes in redirected output"
expect_exists LOGS/FDFATAL.ERR

TEST "on a terminal the title is light grey, the summary light blue, the progress bright white"
typical_setup
run_on_terminal 1996-03-16 2
expect_status_zero
{
  printf '\e[?25l\e[37m'; screen_head
  printf '\e[94m'; typical_summary
  printf '\e[97mWorking...'
} >want
expect_screen_starts want
# Whatever the archiving step shows comes in light grey; "Done!" is bright
# white again, and the terminal gets its cursor and its own colours back.
end=$'Done!\r\n\e[?25h\e[0m'
[[ $screen_rest == "$end" || $screen_rest == *$'\e[97m'"$end" ]] ||
  fail "the screen does not end as expected: $(printf %q "$screen_rest")"

TEST "NO_COLOR set, or TERM=dumb: plain text on a terminal, byte for byte what a file gets"
typical_setup
run_kormel 1996-03-16 2
mv screen redirected
for plain in NO_COLOR=1 TERM=dumb; do
  rm -rf MAIL LOGS && typical_setup
  eval "$plain run_on_terminal 1996-03-16 2"
  ! grep -q "$ESC" screen || fail "$plain: an escape sequence on the terminal: $(grep -ao "$ESC"'.\{0,6\}' screen | head -3 | od -c | head -3)"
  cmp -s screen redirected || fail "$plain: the terminal got other bytes than a file does"
done
# NO_COLOR set but empty asks for nothing.
rm -rf MAIL LOGS && typical_setup
NO_COLOR= run_on_terminal 1996-03-16 2
expect_grep screen $'\e\[94m'

TEST "without an argument kormel.cfg is read and no configuration is announced"
mkdir OUT
crlf mailer.log N N N Z none 'OUT/' 0 x >kormel.cfg
crlf 'a line' >mailer.log
run_kormel 1996-01-05
expect_status_zero
{
  screen_head
  crlf "" "" "Copying mailer.log to OUT/FDLOG.005" " "
  crlf "Working...Done!"
} | expect_content screen
expect_content OUT/FDLOG.005 < <(crlf 'a line')
expect_missing OUT/FDTRANS.005
expect_missing OUT/FDFATAL.ERR

TEST "daily archiving names the day's archive; no archiver leaves the extension empty"
mkdir OUT
crlf mailer.log Y N N zip daily 'OUT\' 0 x >kormel1.cfg
crlf mailer.log N Y N P Monthly 'OUT\' 0 x >kormel2.cfg
: >mailer.log
run_kormel 1996-01-05 1
expect_grep screen 'Compressing FDLOG.005 to           --> OUT\\FDLOG005.ZIP'
expect_grep screen 'Writing Fatal Errors to            --> OUT\\FDFATAL.ERR'
expect_no_grep screen 'Transmission'
run_kormel 1996-01-05 2
expect_grep screen 'Compressing FDLOG.005 to           --> OUT\\FDLOG01\.'$'\r'
expect_grep screen 'Writing Transmission history to    --> OUT\\FDTRANS.005'
expect_no_grep screen 'Fatal'

TEST "a destination without a final separator just goes in front of the names"
crlf log Y Y N N N 'OUT' 0 x >kormel.cfg
crlf '! bad' '* sent' >log
run_kormel 1996-03-16
expect_grep screen 'Copying log to OUTFDLOG.076'
expect_content OUTFDLOG.076 < <(crlf '! bad' '* sent')
expect_content OUTFDTRANS.076 < <(crlf '* sent')
expect_content OUTFDFATAL.ERR < <(crlf '-- 03-16-1996' '! bad')

TEST "pieces that do not fit in the rest of the 80 columns start a new line"
long=$(printf 'd%.0s' $(seq 67))
mkdir "$long"
dest="C:$long\\"  # 70 characters
crlf log Y Y N A M "$dest" 31 x >kormel.cfg
: >log
run_kormel 1996-03-16
{
  screen_head
  crlf "" "" "Copying log to " "${dest}FDLOG.076" \
    "Writing Fatal Errors to            --> " "$dest" "FDFATAL.ERR" \
    "Writing Transmission history to    --> " "${dest}FDTRANS." "076" \
    "Compressing FDLOG.076 to           --> " "$dest" "FDLOG03.ARJ" " "
  printf 'Working...'
} >want
expect_screen_starts want
expect_exists "$long/FDLOG.076"
expect_exists "$long/FDTRANS.076"

summary
