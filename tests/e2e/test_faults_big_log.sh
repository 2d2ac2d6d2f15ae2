# The one big case: a mailer log of 1 GiB, every line sorted and copied; and
# a log of 1 GiB of nothing but NUL bytes, as a crash leaves a file behind.
source "$(dirname "$0")/fault_helpers.sh"

GIB=$((1024 * 1024 * 1024))

# A block of sixteen lines of 64 bytes, of every kind the splitter sorts. The
# last line ends in CR: yes adds the LF, so that the repeated block is 1 KiB.
line64() { printf '%s%-61.61s\r' "$1" " $2"; }
block=""
for kind in '*' '$' 'plain' '+' '~' '%' '!' 'plain' '+' 'plain' '~' '!' '*' '$' '%' 'plain'; do
  [ "$kind" = plain ] && first=' ' || first=$kind
  block+=$(line64 "$first" "transfer of a file, kind $kind, from 2:5020/52 to 2:5020/1")$'\n'
done
block=${block%$'\n'}
# What one block gives to FDFATAL.ERR and to FDTRANS.<day number>.
fatal_block=$(printf '%s\n' "$block" | grep -a '^!' | sed '$ s/\n$//')
history_block=$(printf '%s\n' "$block" | perl -ne 'BEGIN { $/ = "\n" }
  chomp; my $l = $_; my $f = substr($l, 0, 1);
  if ($f eq "*" || $f eq "%") { print "$l\n" }
  elsif ($f eq "\$") { print "$l\n \r\n" }
  elsif ($f eq "~" && substr($p, 0, 1) eq "+") { print " \r\n$p\n" }
  $p = $l;')
history_block=${history_block%$'\n'}

TEST "a mailer log of 1 GiB: the day copy is the log, byte for byte, and every line is sorted"
mkdir LOGS
yes "$block" | head -c $GIB >ACTIVITY.LOG
[ "$(stat -c %s ACTIVITY.LOG)" = $GIB ] || fail "the log was not made"
config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors
cmp ACTIVITY.LOG LOGS/FDLOG.$DAY || fail "the day copy is not the log"
blocks=$((GIB / 1024))
cmp LOGS/FDFATAL.ERR < <(printf -- '-- %s\r\n' "$DATE_TEXT"; yes "$fatal_block" | head -c $((blocks * 128))) ||
  fail "FDFATAL.ERR does not hold the log's error lines"
cmp LOGS/FDTRANS.$DAY < <(yes "$history_block" | head -c $((blocks * (${#history_block} + 1)))) ||
  fail "FDTRANS.$DAY does not hold the log's transfer lines"
rm -f ACTIVITY.LOG LOGS/*

TEST "a mailer log of 1 GiB of NUL bytes gives one empty line"
mkdir LOGS
truncate -s $GIB ACTIVITY.LOG
config ACTIVITY.LOG Y Y N N N LOGS/ 0 end
run_kormel "$RUN_DATE"
expect_status_zero
expect_errors
expect_bytes LOGS/FDLOG.$DAY '\r\n'
expect_bytes LOGS/FDTRANS.$DAY ''
expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n"
[ "$(stat -c %s ACTIVITY.LOG)" = $GIB ] && [ "$(tr -d '\0' <ACTIVITY.LOG | wc -c)" = 0 ] ||
  fail "the mailer log has changed"

summary
