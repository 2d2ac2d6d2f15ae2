# The files a sysop starts from: the sample configuration, the systemd units
# and the crontab line in examples/, and the configuration forms that the man
# page promises.
source "$(dirname "$0")/lib.sh"
EXAMPLES=$(cd "$E2E_DIR/../../examples" && pwd)

# The screen with its line ends taken out: a summary line that the 80-column
# rule broke in two reads as one again, and pieces stay in their order.
joined_screen() { tr -d '\r\n' <screen; }
expect_screen_has() {
  joined_screen | grep -qF -- "$1" || fail "the screen does not show '$1'"
}
expect_screen_lacks() {
  ! joined_screen | grep -qF -- "$1" || fail "the screen shows '$1'"
}
# expect_error_record N: kormel.err holds exactly one record, for error N.
expect_error_record() {
  expect_exists kormel.err
  [ -e kormel.err ] || return 0
  [ "$(sed -n '3p' kormel.err)" = "Error number - $1 "$'\r' ] ||
    fail "kormel.err does not record error $1: $(od -c kormel.err | head -5)"
  [ "$(wc -l <kormel.err)" = 3 ] || fail "kormel.err holds more than one record"
}

TEST "the sample configuration keeps its CR LF line ends"
if grep -q $'[^\r]$' "$EXAMPLES/kormel.cfg" || grep -q '^$' "$EXAMPLES/kormel.cfg"; then
  fail "examples/kormel.cfg has lines ending in a bare LF; kormel would read them as one item"
fi

TEST "the sample configuration, with only its paths moved, gives the run its notes describe"
node=$PWD
sed "s|/srv/fido/|$node/|g" "$EXAMPLES/kormel.cfg" >kormel.cfg
mkdir logs
crlf '+ 10:00 calling 2:5020/1' '~ 10:01 session with 2:5020/1' '! 10:02 carrier lost' \
  '* 10:03 sent FOO.PKT' >ACTIVITY.LOG
run_kormel 1996-03-16
expect_status_zero
expect_screen_has "Options Selected :Copying $node/ACTIVITY.LOG to $node/logs/FDLOG.076"
expect_screen_has "FDLOG.076Writing Fatal Errors to            --> $node/logs/FDFATAL.ERR"
expect_screen_has "ERRWriting Transmission history to    --> $node/logs/FDTRANS.076"
expect_screen_has "076Compressing FDLOG.076 to           --> $node/logs/FDLOG03.ZIP "
expect_screen_has "Working...Done!"
expect_screen_lacks "Multiple configuration"
expect_missing kormel.err
crlf '-- 03-16-1996' '! 10:02 carrier lost' | expect_content logs/FDFATAL.ERR
crlf ' ' '+ 10:00 calling 2:5020/1' '* 10:03 sent FOO.PKT' | expect_content logs/FDTRANS.076

TEST "the sample read with a selector is the same configuration"
sed "s|/srv/fido/|$PWD/|g" "$EXAMPLES/kormel.cfg" >kormel2.cfg
mkdir logs
: >ACTIVITY.LOG
run_kormel 2001-08-07 2
expect_screen_has "Multiple configuration option is active KORMEL2.CFG selected"
expect_screen_has "Compressing FDLOG.219 to           --> $PWD/logs/FDLOG08.ZIP "
expect_screen_has "Done!"
expect_missing kormel.err

# run_configuration ITEMS: runs kormel on 16 March 1996 with kormel.cfg made
# of the printf format ITEMS, a directory logs/ and a one-line mailer log
# under the two names that the cases below give it.
run_configuration() {
  mkdir logs
  printf "$1" >kormel.cfg
  crlf 'a line' >ACTIVITY.LOG
  cp ACTIVITY.LOG ACTIVITY
  run_kormel 1996-03-16
}

# The forms of an item that the man page shows, each as a configuration and
# what the option summary makes of it (the pieces right after "Options Selected :").
form_cases=(
  # name | items, one per line ("\r\n" separated by printf) | summary that must appear
  "a quoted item is read without its quotes|\"ACTIVITY.LOG\"\r\nY\r\nN\r\nN\r\nZip\r\nm\r\nlogs/\r\n0\r\nend\r\n|Copying ACTIVITY.LOG to logs/FDLOG.076Writing Fatal Errors to            --> logs/FDFATAL.ERRCompressing FDLOG.076 to           --> logs/FDLOG03.ZIP "
  "one line of commas gives nine items (the man page's kormel2.cfg)|ACTIVITY.LOG,Y,N,N,ARJ,Daily,logs/,0,end\r\n|Copying ACTIVITY.LOG to logs/FDLOG.076Writing Fatal Errors to            --> logs/FDFATAL.ERRCompressing FDLOG.076 to           --> logs/FDLOG076.ARJ "
  "an unquoted comma splits item 1 and moves every later item up|ACTIVITY,LOG\r\nY\r\nY\r\nN\r\nZ\r\nM\r\nlogs/\r\n0\r\nend\r\n|Copying ACTIVITY to MFDLOG.076Writing Transmission history to    --> MFDTRANS.076 "
  "Yes please switches an item on, ja and an empty line do not|ACTIVITY.LOG\r\nYes please\r\nja\r\n\r\nL\r\nD\r\nlogs/\r\n0\r\nend\r\n|Copying ACTIVITY.LOG to logs/FDLOG.076Writing Fatal Errors to            --> logs/FDFATAL.ERRCompressing FDLOG.076 to           --> logs/FDLOG076.LZH "
  "a quoted leading blank keeps Y from counting, an unquoted one does not|ACTIVITY.LOG\r\n\" Y\"\r\n   Y\r\nN\r\nN\r\nN\r\nlogs/\r\n0\r\nend\r\n|Copying ACTIVITY.LOG to logs/FDLOG.076Writing Transmission history to    --> logs/FDTRANS.076 "
  "a quoted item followed by a comma and the next item|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nZ\r\nD\r\n\"logs/\", 31\r\nend\r\n|Copying ACTIVITY.LOG to logs/FDLOG.076Compressing FDLOG.076 to           --> logs/FDLOG076.ZIP "
)
for row in "${form_cases[@]}"; do
  IFS='|' read -r name items want <<<"$row"
  TEST "configuration form: $name"
  run_configuration "$items"
  expect_screen_has "Options Selected :$want"
  expect_screen_has "Done!"
done

# The failures the man page ties to a configuration, by error number.
failure_cases=(
  "a comma inside a quoted file name|\"a,b.log\"\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n0\r\nend\r\n|64"
  "Unix line ends in the configuration|ACTIVITY.LOG\nY\nY\nN\nZ\nM\nlogs/\n0\nend\n|62"
  "eight items|ACTIVITY.LOG\r\nY\r\nY\r\nN\r\nZ\r\nM\r\nlogs/\r\n0\r\n|62"
  "item 8 of 40000|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n40000\r\nend\r\n|6"
  "item 8 of 1E5|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n1E5\r\nend\r\n|6"
  "item 8 of 32767.5|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n32767.5\r\nend\r\n|6"
  "item 8 of 15.5%|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n15.5%%\r\nend\r\n|13"
  "an empty item 1|\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n0\r\nend\r\n|52"
  "a missing destination directory|ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\nnowhere/\r\n0\r\nend\r\n|76"
)
for row in "${failure_cases[@]}"; do
  IFS='|' read -r name items number <<<"$row"
  TEST "configuration failure: $name gives error $number"
  run_configuration "$items"
  expect_status_zero
  expect_screen_lacks "Done!"
  if [ "$number" = 76 ]; then
    expect_missing kormel.err
  else
    expect_error_record "$number"
  fi
done

# Item 8's number forms, seen through the day on which month.bat runs: each
# form is tried in January 1997 on the day the man page says it gives (and,
# for the forms that never run, on every day of the month).
month_bat_runs_on() { # ITEM8 DAY: 0 when month.bat ran on that day of January 1997
  rm -f ran kormel.err
  printf 'ACTIVITY.LOG\r\nN\r\nN\r\nN\r\nN\r\nN\r\n\r\n%s\r\nend\r\n' "$1" >kormel.cfg
  printf 'touch ran\n' >month.bat
  : >ACTIVITY.LOG
  run_kormel "1997-01-$(printf %02d "$2")"
  [ -e kormel.err ] && fail "item 8 of '$1' failed: $(tr -d '\r' <kormel.err | tr '\n' ' ')"
  [ -e ran ]
}
TEST "item 8 forms pick the maintenance day the man page gives"
if ! month_bat_runs_on 16 16; then
  SKIP "this build does not run month.bat yet"
else
  for form in '15=15' '  15  =15' '15th=15' '1 5=15' '15.5=16' '14.5=14' '2E1=20' '15%=15' \
    '&H1F=31' '&O37=31' '&37=31' '3E=3'; do
    month_bat_runs_on "${form%=*}" "${form##*=}" || fail "item 8 of '${form%=*}' did not run month.bat on day ${form##*=}"
  done
  for form in '' 'abc' 'Day15' '-3' '0'; do
    for day in 1 3 15 31; do
      ! month_bat_runs_on "$form" "$day" || fail "item 8 of '$form' ran month.bat on day $day"
    done
  done
fi

# --- the systemd units -----------------------------------------------------

# unit_value FILE SECTION KEY: the value of the key's last line in that section.
unit_value() {
  awk -v want="[$2]" -v key="$3" '
    /^\[/ { section = $0; next }
    section == want && index($0, key "=") == 1 { value = substr($0, length(key) + 2) }
    END { print value }' "$1"
}

UNITS=$(cd "$E2E_DIR/../../packaging/systemd" && pwd)
service=$UNITS/kormel@.service timer=$UNITS/kormel@.timer

TEST "the units are templates of a daily oneshot run in the node's directory"
for unit in "$service" "$timer"; do
  awk '/^[ \t]*(#|;|$)/ || /^\[[A-Za-z]+\]$/ || /^[A-Za-z][A-Za-z0-9]*=/ { next }
       { print FILENAME ": line " FNR " is neither a section, a key nor a comment: " $0; bad = 1 }
       END { exit bad }' "$unit" || fail "$unit is not a unit file"
done
[ "$(unit_value "$service" Service Type)" = oneshot ] || fail "the service is not Type=oneshot"
[ "$(unit_value "$service" Service WorkingDirectory)" = %f ] || fail "the service does not run in the instance's directory"
[ -n "$(unit_value "$service" Service User)" ] || fail "the service names no user: it would run as root"
[ -z "$(unit_value "$service" Service StandardOutput)" ] ||
  fail "systemd would open the screen's file as root, in a directory others may write"
[ -n "$(unit_value "$service" Unit Description)" ] || fail "the service has no Description"
[ -n "$(unit_value "$timer" Timer OnCalendar)" ] || fail "the timer has no OnCalendar"
[ "$(unit_value "$timer" Install WantedBy)" = timers.target ] || fail "the timer is not wanted by timers.target"
[ -z "$(unit_value "$service" Install WantedBy)" ] || fail "the service can be enabled on its own"

# instantiate DIR: the units, their program the one under test, in ./units.
instantiate() {
  mkdir -p units
  sed "s|/usr/bin/kormel|$KORMEL|" "$service" >units/kormel@.service
  cp "$timer" units/
}

TEST "systemd-analyze verify accepts the units of a node without a word"
if ! command -v systemd-analyze >/dev/null; then
  SKIP "systemd-analyze is not installed"
else
  instantiate
  node=$(systemd-escape --path "$PWD")
  SYSTEMD_UNIT_PATH=$PWD/units: systemd-analyze verify --man=no "kormel@$node.service" "kormel@$node.timer" \
    >verify.out 2>&1 || fail "systemd-analyze verify failed: $(cat verify.out)"
  [ ! -s verify.out ] || fail "systemd-analyze verify complained: $(cat verify.out)"
fi

# run_service [SELECTOR]: the service's commands as systemd runs them, in
# the case directory as the node's, with its environment; standard error
# goes to ./journal.
run_service() {
  local start post
  start=$(unit_value "$service" Service ExecStart)
  post=$(unit_value "$service" Service ExecStartPost)
  start=${start//\$\$/\$}
  start=${start//\/usr\/bin\/kormel/"$AT_DATE '1996-03-16 23:55:00' $KORMEL"}
  [[ $start == "/bin/sh -c '"*"'" ]] || fail "ExecStart is no shell command: $start"
  start=${start#/bin/sh -c \'}
  KORMEL_SELECTOR=${1:-} /bin/sh -c "${start%\'}" </dev/null 2>journal && $post
}
TEST "the service's ExecStartPost passes a good run and fails a failed one; a selector picks the file"
sed "s|/srv/fido/|$PWD/|g" "$EXAMPLES/kormel.cfg" >kormel.cfg
mkdir logs
: >ACTIVITY.LOG
run_service || fail "a good run left the service failed"
expect_grep kormel.out "Done!"
rm -r logs
run_service && fail "a run without its destination directory left the service succeeded"
expect_no_grep kormel.out "Done!"
# Standard error goes to the journal: the line that names the missing file.
expect_grep journal "^kormel: .*(error [0-9]*)$"
mv kormel.cfg kormel2.cfg
mkdir logs
: >ACTIVITY.LOG
run_service 2 || fail "a good run with KORMEL_SELECTOR=2 left the service failed"
expect_grep kormel.out "KORMEL2.CFG selected"

TEST "month.bat moves the cumulative files into the month's folder on the maintenance day"
sed "s|/srv/fido/|$PWD/|g" "$EXAMPLES/kormel.cfg" >kormel.cfg
sed "s|/srv/fido/|$PWD/|g" "$EXAMPLES/month.bat" >month.bat
mkdir logs
crlf '! 23:50 carrier lost' '+ 23:51 calling 2:5020/1' '~ 23:52 session' >ACTIVITY.LOG
crlf 'an old record' >kormel.err
crlf ' ' 'a transfer of March' >logs/FDTRANS.075
"$AT_DATE" '1996-03-31 23:55:00' "$KORMEL" >screen 2>stderr </dev/null
expect_grep screen "Done!"
for file in kormel.err FDFATAL.ERR FDTRANS.075 FDTRANS.091; do
  expect_exists "logs/1996-03/$file"
done
for file in kormel.err logs/FDFATAL.ERR logs/FDTRANS.075 logs/FDTRANS.091; do expect_missing "$file"; done
expect_exists logs/FDLOG03.ZIP
expect_grep logs/1996-03/FDFATAL.ERR '! 23:50 carrier lost'

# --- the crontab line ------------------------------------------------------

# cron_lines: the lines of examples/crontab that cron runs.
cron_lines() { grep -Ev '^[[:space:]]*(#|$)|^[A-Za-z_]+=' "$EXAMPLES/crontab"; }
# field_ok VALUE LOW HIGH: VALUE is a cron time field of numbers LOW to HIGH.
field_ok() {
  local part from to
  for part in ${1//,/ }; do
    [[ $part =~ ^(\*|([0-9]+)(-([0-9]+))?)(/[1-9][0-9]*)?$ ]] || return 1
    from=${BASH_REMATCH[2]} to=${BASH_REMATCH[4]}
    if [ -n "$from" ]; then
      [ "$from" -ge "$2" ] && [ "$from" -le "$3" ] || return 1
    fi
    if [ -n "$to" ]; then
      [ "$to" -ge "$from" ] && [ "$to" -le "$3" ] || return 1
    fi
  done
  [[ $1 != *,, && $1 != ,* && $1 != *, ]]
}

TEST "the crontab line has five valid time fields and a command"
[ "$(cron_lines | wc -l)" = 1 ] || fail "examples/crontab holds $(cron_lines | wc -l) lines to run, not 1"
read -r minute hour dom month dow command <<<"$(cron_lines)"
field_ok "$minute" 0 59 || fail "bad minute field '$minute'"
field_ok "$hour" 0 23 || fail "bad hour field '$hour'"
field_ok "$dom" 1 31 || fail "bad day-of-month field '$dom'"
field_ok "$month" 1 12 || fail "bad month field '$month'"
field_ok "$dow" 0 7 || fail "bad day-of-week field '$dow'"
[ -n "$command" ] || fail "the crontab line has no command"
# cron turns an unescaped % into a line end.
[[ $command != *%* ]] || fail "the command holds a %, which cron would cut there"
for bad in '61 23 * * *' '5 24 * * *' '5 1 0 * *' '5 1 * 13 *' '5 1 * * 8' '5-x 1 * * *' '*/0 1 * * *'; do
  read -r minute hour dom month dow <<<"$bad"
  if field_ok "$minute" 0 59 && field_ok "$hour" 0 23 && field_ok "$dom" 1 31 &&
    field_ok "$month" 1 12 && field_ok "$dow" 0 7; then
    fail "the field check takes '$bad' for valid"
  fi
done

# The command as cron runs it, with /bin/sh, in a scratch node.
run_cron_command() {
  local minute hour dom month dow command
  read -r minute hour dom month dow command <<<"$(cron_lines)"
  local program="$AT_DATE '1996-03-16 23:55:00' $KORMEL"
  command=${command//"[ -x /usr/bin/kormel ]"/"[ -x ${1:-$KORMEL} ]"}
  command=${command//\/usr\/bin\/kormel/"$program"}
  /bin/sh -c "${command//\/srv\/fido/"$PWD"}" </dev/null
}
TEST "the crontab command is silent on a good run and shows the screen of a failed one"
sed "s|/srv/fido/|$PWD/|g" "$EXAMPLES/kormel.cfg" >kormel.cfg
mkdir logs
: >ACTIVITY.LOG
run_cron_command >mail || fail "the crontab command failed"
[ ! -s mail ] || fail "a good run would mail: $(cat mail)"
expect_grep kormel.out "Done!"
rm -f ACTIVITY.LOG
run_cron_command >mail
expect_grep mail "File KORMEL.CFG not found in specified directory!"
expect_grep mail "^kormel: cannot open $PWD/ACTIVITY.LOG: No such file or directory (error 53)$"
expect_no_grep mail "Done!"
rm kormel.out
run_cron_command /nonexistent/kormel >mail || true
[ ! -s mail ] || fail "with kormel removed the line would mail: $(cat mail)"
expect_missing kormel.out

summary
