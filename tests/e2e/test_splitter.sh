# The pass over the mailer log: the day copy, FDTRANS.<day number> and
# FDFATAL.ERR on real files, byte for byte, and what the files hold when the
# pass fails. No archiving: items 5 and 6 are "N".
source "$(dirname "$0")/lib.sh"

DAY=1996-03-16  # day number 076, date text 03-16-1996
DATE_TEXT=03-16-1996
HEADER="-- $DATE_TEXT"

# split_config FATAL HISTORY [MAILER-LOG] [DESTINATION]: kormel.cfg for a
# run that splits the log and archives nothing.
split_config() { config "${3-ACTIVITY.LOG}" "$1" "$2" N N N "${4-LOGS/}" 0 end; }

# expect_error N: the error log's last record carries number N.
expect_error() {
  [ -f kormel.err ] || { fail "no error log record"; return; }
  [ "$(tail -n 1 kormel.err)" = "Error number - $1 "$'\r' ] ||
    fail "error log ends with '$(tail -n 1 kormel.err | od -c | head -2)', not number $1"
}

# expect_no_spare_room FILE: FILE takes no more disk space than its bytes
# need (kormel sets room aside for the day copy and gives back what it did
# not use).
expect_no_spare_room() {
  local used; used=$(($(stat -c '%b * %B' "$1")))
  [ "$used" -le $(( ($(stat -c %s "$1") / 4096 + 4) * 4096 )) ] ||
    fail "$1 takes $used bytes on disk for $(stat -c %s "$1") bytes"
}


TEST "a day of every kind of line: day copy, transmission history and FDFATAL.ERR"
mkdir LOGS
split_config Y Y
crlf +a ~b '*c' '$d' %e '!f' ~g >ACTIVITY.LOG
keep ACTIVITY.LOG
run_kormel $DAY
expect_status_zero
expect_missing kormel.err
expect_unchanged ACTIVITY.LOG
crlf +a ~b '*c' '$d' %e '!f' ~g | expect_content LOGS/FDLOG.076
crlf ' ' +a '*c' '$d' ' ' %e | expect_content LOGS/FDTRANS.076
crlf "$HEADER" '!f' | expect_content LOGS/FDFATAL.ERR

# Byte-level reading: each row gives the mailer log and the day copy it makes,
# both as printf formats.
while IFS='|' read -r name log want; do
  TEST "day copy: $name"
  mkdir LOGS
  split_config Y Y
  printf "$log" >ACTIVITY.LOG
  run_kormel $DAY
  expect_missing kormel.err
  expect_bytes LOGS/FDLOG.076 "$want"
done <<'ROWS'
an empty log gives empty files||
a first byte 1Ah gives empty files|\032A\r\n|
the last line needs no line end|A\r\nB|A\r\nB\r\n
CR LF CR LF is a line and an empty line|A\r\n\r\n|A\r\n\r\n
a CR alone ends a line|A\rB\r\n|A\r\nB\r\n
bare LF line ends make one line|A\nB\n|A\nB\n\r\n
CR CR LF|A\r\r\nB|A\r\n\r\nB\r\n
a CR after a bare LF is kept|A\n\rB\r\n|A\n\rB\r\n
1Ah ends the input in the middle of a line|A\r\nB\032C\r\nD\r\n|A\r\nB\r\n
NUL bytes are dropped|\000A\000B\r\n|AB\r\n
a NUL after the last line end is an empty line|A\r\n\000|A\r\n\r\n
a NUL between LF and CR lets the CR end the line|A\n\000\rB|A\n\r\nB\r\n
ROWS

TEST "an empty log still gives the header line and an empty history"
mkdir LOGS
split_config Y Y
: >ACTIVITY.LOG
run_kormel $DAY
expect_bytes LOGS/FDTRANS.076 ""
crlf "$HEADER" | expect_content LOGS/FDFATAL.ERR

# Sorting: each row gives the log's lines (separated by ",") and what the
# transmission history gets (the same way; "_" stands for the line of one space).
while IFS='|' read -r name lines history; do
  TEST "history: $name"
  mkdir LOGS
  split_config Y Y
  IFS=, read -r -a log <<<"$lines"
  crlf "${log[@]}" >ACTIVITY.LOG
  run_kormel $DAY
  if [ -n "$history" ]; then
    IFS=, read -r -a want <<<"${history//_/ }"
    crlf "${want[@]}" | expect_content LOGS/FDTRANS.076
  else
    expect_bytes LOGS/FDTRANS.076 ""
  fi
done <<'ROWS'
a "~" line first pairs with nothing|~a,x|
only the "+" line right before "~" goes in|+a,+b,~c|_,+b
an empty line breaks the pair|+a,,~c|
a pair is written once|+a,~b,~c|_,+a
"$" lines get a separator behind them|$x|$x,_
markers count only as the first byte| *a, $b, %c,+d, ~e|
ROWS

TEST "a fatal-error line needs the mark as its first byte"
mkdir LOGS
split_config Y N
crlf ' !no' '!yes' '!' >ACTIVITY.LOG
run_kormel $DAY
crlf "$HEADER" '!yes' '!' | expect_content LOGS/FDFATAL.ERR

TEST "a 1,000-byte line is copied whole"
mkdir LOGS
split_config Y Y
long="*$(printf 'x%.0s' $(seq 999))"
crlf "$long" >ACTIVITY.LOG
run_kormel $DAY
crlf "$long" | expect_content LOGS/FDLOG.076
crlf "$long" | expect_content LOGS/FDTRANS.076

TEST "a large log splits as the line rules say, across every read"
if need_split_model; then
  mkdir LOGS
  split_config Y Y
  awk 'BEGIN { srand(7); split("! * + ~ $ % x", mark, " ")
    for (i = 0; i < 60000; i++) {
      m = mark[1 + int(rand() * 7)]; n = int(rand() * 3000 * (rand() < 0.01))
      line = (rand() < 0.05) ? "" : sprintf("%s line %d %*s", m, i, n, "")
      printf "%s\r\n", line } }' >ACTIVITY.LOG
  split_model ACTIVITY.LOG model Y Y "$DATE_TEXT"
  run_kormel $DAY
  expect_missing kormel.err
  expect_content LOGS/FDLOG.076 ACTIVITY.LOG
  expect_content LOGS/FDTRANS.076 model/FDTRANS
  expect_content LOGS/FDFATAL.ERR model/FDFATAL
fi

TEST "a large log with lone CRs, NULs and bare LFs among its lines"
if need_split_model; then
  mkdir LOGS
  split_config Y Y
  # Every 5th line ends in a CR alone, every 7th holds NUL bytes, every 11th a
  # bare LF; each of those lines is read byte rule by byte rule.
  awk 'BEGIN { srand(11); split("! * + ~ $ % x", mark, " ")
    for (i = 0; i < 200000; i++) {
      m = mark[1 + int(rand() * 7)]
      printf "%s line %d%s%s%s", m, i, (i % 7 ? "" : "\0\0 with NULs"), (i % 11 ? "" : "\nand more"),
        (i % 5 ? "\r\n" : "\r") } }' >ACTIVITY.LOG
  split_model ACTIVITY.LOG model Y Y "$DATE_TEXT"
  run_kormel $DAY
  expect_missing kormel.err
  expect_content LOGS/FDLOG.076 model/FDLOG
  expect_content LOGS/FDTRANS.076 model/FDTRANS
  expect_content LOGS/FDFATAL.ERR model/FDFATAL
fi

TEST "room set aside for the day copy is given back when the log ends early"
mkdir LOGS
split_config Y Y
{ crlf A; printf '\032'; head -c 1048576 /dev/zero | tr '\0' x; } >ACTIVITY.LOG
run_kormel $DAY
crlf A | expect_content LOGS/FDLOG.076
expect_no_spare_room LOGS/FDLOG.076
run_kormel $DAY  # now the day copy exists and is replaced
crlf A | expect_content LOGS/FDLOG.076
expect_no_spare_room LOGS/FDLOG.076

TEST "switches off: FDFATAL.ERR and FDTRANS.076 are left alone"
mkdir LOGS
split_config N N
crlf old >LOGS/FDFATAL.ERR
crlf older >LOGS/FDTRANS.076
keep LOGS/FDFATAL.ERR
keep LOGS/FDTRANS.076
crlf '!a' '*b' +c ~d >ACTIVITY.LOG
run_kormel $DAY
expect_unchanged LOGS/FDFATAL.ERR
expect_unchanged LOGS/FDTRANS.076
crlf '!a' '*b' +c ~d | expect_content LOGS/FDLOG.076

TEST "switches off: no FDFATAL.ERR or FDTRANS.076 is made"
mkdir LOGS
split_config N N
crlf '!a' '*b' >ACTIVITY.LOG
run_kormel $DAY
expect_missing LOGS/FDFATAL.ERR
expect_missing LOGS/FDTRANS.076
expect_exists LOGS/FDLOG.076

TEST "FDFATAL.ERR grows; a final 1Ah is overwritten by the next header"
mkdir LOGS
split_config Y N
printf 'old\r\n\032' >LOGS/FDFATAL.ERR
crlf '!new' >ACTIVITY.LOG
run_kormel $DAY
run_kormel $DAY
{ printf 'old\r\n'; crlf "$HEADER" '!new' "$HEADER" '!new'; } | expect_content LOGS/FDFATAL.ERR

TEST "the day copy and the history of the same day number a year before are replaced"
mkdir LOGS
split_config Y Y
crlf x '*long line of the first run' >LOGS/FDLOG.076
crlf '*long line of the first run' >LOGS/FDTRANS.076
touch -d '1 year ago' LOGS/FDLOG.076 LOGS/FDTRANS.076
crlf '*b' >ACTIVITY.LOG
run_kormel $DAY
expect_content LOGS/FDLOG.076 < <(crlf '*b')
expect_content LOGS/FDTRANS.076 < <(crlf '*b')

TEST "output names are the destination text and the fixed parts, nothing between"
mkdir LOGS
split_config Y Y ACTIVITY.LOG LOGS/day
crlf '!a' >ACTIVITY.LOG
run_kormel $DAY
expect_exists LOGS/dayFDLOG.076
expect_exists LOGS/dayFDTRANS.076
expect_exists LOGS/dayFDFATAL.ERR

TEST "an empty destination puts the outputs in the current directory"
split_config Y Y ACTIVITY.LOG ""
crlf '!a' >ACTIVITY.LOG
run_kormel $DAY
expect_exists FDLOG.076
expect_exists FDTRANS.076
expect_exists FDFATAL.ERR

# Failures. What the files hold afterwards: a file whose open failed, and
# every file after it in the opening order, is untouched; a day file opened
# before stays as it was, and none is made; FDFATAL.ERR gets no header.

TEST "a mailer log that names FDFATAL.ERR raises 55 and changes nothing"
mkdir LOGS
split_config Y Y LOGS/FDFATAL.ERR
crlf '!old' >LOGS/FDFATAL.ERR
keep LOGS/FDFATAL.ERR
run_kormel $DAY
expect_error 55
expect_unchanged LOGS/FDFATAL.ERR
expect_missing LOGS/FDTRANS.076
expect_missing LOGS/FDLOG.076

TEST "a mailer log that names the day copy raises 55; the log is kept"
mkdir LOGS
split_config Y Y logs/fdlog.076
crlf '!old' >LOGS/FDFATAL.ERR
keep LOGS/FDFATAL.ERR
crlf '!a' '*b' >LOGS/FDLOG.076
keep LOGS/FDLOG.076
crlf '*older' >LOGS/FDTRANS.076
keep LOGS/FDTRANS.076
run_kormel $DAY
expect_error 55
expect_unchanged LOGS/FDLOG.076
expect_unchanged LOGS/FDFATAL.ERR
expect_unchanged LOGS/FDTRANS.076
expect_missing LOGS/.FDTRANS.*.tmp

TEST "a missing mailer log raises 53 before any output is touched"
mkdir LOGS
split_config Y Y
run_kormel $DAY
expect_error 53
expect_missing LOGS/FDFATAL.ERR
expect_missing LOGS/FDTRANS.076
expect_missing LOGS/FDLOG.076

TEST "an empty mailer log path raises 52"
mkdir LOGS
split_config Y Y ""
run_kormel $DAY
expect_error 52
expect_missing LOGS/FDLOG.076

TEST "a missing destination directory raises 76 and leaves no record"
split_config Y Y ACTIVITY.LOG NOWHERE/
crlf '!a' >ACTIVITY.LOG
run_kormel $DAY
expect_status_zero
expect_missing kormel.err
expect_missing NOWHERE

TEST "a read-only FDFATAL.ERR raises 75; nothing after it is opened"
mkdir LOGS
split_config Y Y
crlf '!a' >ACTIVITY.LOG
crlf old >LOGS/FDFATAL.ERR
chmod a-w LOGS/FDFATAL.ERR
keep LOGS/FDFATAL.ERR
run_kormel $DAY
expect_error 75
expect_unchanged LOGS/FDFATAL.ERR
expect_missing LOGS/FDTRANS.076
expect_missing LOGS/FDLOG.076

TEST "a directory in place of the day copy raises 75; the history opened before is not made"
mkdir -p LOGS/FDLOG.076
split_config Y Y
crlf '!a' '*b' >ACTIVITY.LOG
crlf '!old' >LOGS/FDFATAL.ERR
keep LOGS/FDFATAL.ERR
run_kormel $DAY
expect_error 75
expect_unchanged LOGS/FDFATAL.ERR
expect_missing LOGS/FDTRANS.076
expect_missing LOGS/.FDTRANS.*.tmp

TEST "a line of 32,767 bytes raises 5; FDFATAL.ERR holds the lines before it, the day files stay"
mkdir LOGS
split_config Y Y
crlf 'morning' >LOGS/FDLOG.076
crlf '*morning' >LOGS/FDTRANS.076
keep LOGS/FDLOG.076
keep LOGS/FDTRANS.076
{
  crlf '!one' '*two' +three ~four
  head -c 32767 /dev/zero | tr '\0' x
  crlf '' '!after' '*after'
} >ACTIVITY.LOG
keep ACTIVITY.LOG
run_kormel $DAY
expect_error 5
expect_unchanged ACTIVITY.LOG
expect_unchanged LOGS/FDLOG.076
expect_unchanged LOGS/FDTRANS.076
expect_content LOGS/FDFATAL.ERR < <(crlf "$HEADER" '!one')
expect_missing LOGS/.FDLOG.*.tmp
expect_missing LOGS/.FDTRANS.*.tmp

TEST "a line of 32,766 bytes is still read"
mkdir LOGS
split_config Y Y
{ head -c 32766 /dev/zero | tr '\0' x; printf '\r\n'; } >ACTIVITY.LOG
run_kormel $DAY
expect_missing kormel.err
expect_content LOGS/FDLOG.076 ACTIVITY.LOG

TEST "a disk that fills while FDFATAL.ERR is written: 61, and the day files stay as they were"
mkdir LOGS FULL
# FDFATAL.ERR is the node's own link to a file on a disk that is full (a
# tmpfs of one block, taken), mounted for the run alone.
if ! unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs FULL' 2>/dev/null; then
  SKIP "cannot mount a tmpfs inside unshare -m here"
else
  split_config Y Y
  ln -s ../FULL/FDFATAL.ERR LOGS/FDFATAL.ERR
  crlf 'morning' >LOGS/FDLOG.076
  crlf '*morning' >LOGS/FDTRANS.076
  keep LOGS/FDLOG.076
  keep LOGS/FDTRANS.076
  # More "!" lines than a buffer holds, so that the write fails during the pass.
  awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%s line %05d of the log\r\n", (i % 2 ? "!" : "*"), i }' >ACTIVITY.LOG
  keep ACTIVITY.LOG
  unshare -m bash -c 'mount -t tmpfs -o size=4k tmpfs FULL && head -c 4096 /dev/zero >FULL/filler 2>/dev/null
    : >FULL/FDFATAL.ERR && exec timeout 120 "$AT_DATE" "$1 10:00:00" "$2" >screen 2>stderr </dev/null' full "$DAY" "$KORMEL"
  status=$?
  expect_error 61
  expect_failure_line 61 "LOGS/FDFATAL.ERR: No space left on device"
  expect_unchanged ACTIVITY.LOG
  expect_unchanged LOGS/FDLOG.076
  expect_unchanged LOGS/FDTRANS.076
  expect_missing LOGS/.FDLOG.*.tmp
  expect_missing LOGS/.FDTRANS.*.tmp
fi

summary
