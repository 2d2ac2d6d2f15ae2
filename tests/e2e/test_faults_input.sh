# Hostile mailer logs: binary noise, NUL runs, end-of-file marks in every
# kind of place, the longest line and one byte more, and the bytes that fall
# on the edge of a channel buffer. Every line is copied, none invented.
source "$(dirname "$0")/fault_helpers.sh"

BLOCK=65536

# split_like_model: runs kormel (both switches on, deletion asked) on
# ACTIVITY.LOG and holds the three outputs and kormel.err against the model.
split_like_model() {
  need_split_model || return
  mkdir -p LOGS
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  keep ACTIVITY.LOG
  local verdict; verdict=$(split_model ACTIVITY.LOG model Y Y "$DATE_TEXT")
  # Text behind an end-of-file mark is never read, so a log that holds some
  # is kept and 70 recorded instead of its deletion.
  if [ "$verdict" != 5 ] && perl -0777 -ne 'exit(/\x1a/ && substr($_, $-[0]) =~ /[^\x1a]/ ? 0 : 1)' ACTIVITY.LOG; then
    verdict=70
  fi
  run_kormel "$RUN_DATE"
  expect_status_zero
  case $verdict in 5|70) expect_errors "$verdict" ;; *) expect_errors ;; esac
  if [ "$verdict" = 5 ]; then
    # A failed split leaves the day files as they were: there were none.
    expect_missing LOGS/FDLOG.$DAY
    expect_missing LOGS/FDTRANS.$DAY
    expect_no_temporaries LOGS
  else
    expect_same LOGS/FDLOG.$DAY model/FDLOG
    expect_same LOGS/FDTRANS.$DAY model/FDTRANS
  fi
  expect_same LOGS/FDFATAL.ERR model/FDFATAL
  # The log goes only once the day copy holds all of it; a failed split keeps it.
  case $verdict in 5|70) expect_unchanged ACTIVITY.LOG ;; *) expect_missing ACTIVITY.LOG ;; esac
  [ "$verdict" = 5 ] && return
  expect_no_grep LOGS/FDLOG.$DAY $'\x1a'
  [ "$(tr -dc '\0' <LOGS/FDLOG.$DAY | wc -c)" = 0 ] || fail "a NUL byte reached the day copy"
}

# noise SEED BYTES KIND: seeded random bytes. "flat": every byte value but
# 1Ah alike; "lines": mostly CR, LF, NUL and the six marks among letters, so
# that line ends, in-line LFs and sorted lines of every kind come thick.
noise() {
  perl -e 'my ($seed, $n, $kind) = @ARGV; srand($seed); my $out = "";
    my @dense = ("\r", "\n", "\0", "!", "*", "~", "+", "\$", "%", "\r\n", "a".."h");
    while (length $out < $n) {
      if ($kind eq "flat") { my $c = chr(int rand 256); $out .= $c eq "\x1a" ? "Z" : $c }
      else { $out .= rand() < 0.6 ? $dense[rand @dense] : chr(32 + int rand 95) }
    }
    print substr($out, 0, $n)' "$@"
}

for seed in 1 2; do
  TEST "binary noise (seed $seed, 1 MiB, every byte value): every byte lands where the rules put it"
  noise "$seed" $((16 * BLOCK)) flat >ACTIVITY.LOG
  split_like_model
done
for seed in 3 4 5; do
  TEST "dense noise of line ends, NULs and marks (seed $seed, 1 MiB)"
  noise "$seed" $((16 * BLOCK)) lines >ACTIVITY.LOG
  split_like_model
done

TEST "noise with its 1Ah bytes kept ends at the first of them"
perl -e 'srand(6); print map { chr(int rand 256) } 1 .. 200000' >ACTIVITY.LOG
split_like_model

TEST "NUL runs: a long run inside a line, across buffers, and after the last line end"
{
  printf '!a\r\n*b'
  head -c $((3 * BLOCK + 17)) /dev/zero
  printf 'c\r\n'
  head -c 100000 /dev/zero
} >ACTIVITY.LOG
split_like_model
expect_bytes LOGS/FDLOG.$DAY '!a\r\n*bc\r\n\r\n'

TEST "NUL runs of 40,000 bytes in a line count for nothing against its length"
{ head -c 32766 /dev/zero | tr '\0' x; head -c 40000 /dev/zero; printf '\r\n'; } >ACTIVITY.LOG
split_like_model
[ "$(stat -c %s LOGS/FDLOG.$DAY)" = 32768 ] || fail "the line was not copied whole"

TEST "NUL bytes between the two halves of CR LF and of LF CR"
printf 'a\r\0\nb\r\nc\n\0\rd\r\n\0' >ACTIVITY.LOG
split_like_model

# eof_mark NAME LOG WANT FATAL TRANS LOG-AFTER: the day copy of LOG is WANT
# (printf formats); with deletion asked, the log is "kept" (70: text stands
# behind the mark) or "deleted" (nothing but marks behind it).
eof_mark() {
  TEST "1Ah $1"
  mkdir LOGS
  printf "$2" >ACTIVITY.LOG
  config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
  keep ACTIVITY.LOG
  run_kormel "$RUN_DATE"
  expect_status_zero
  expect_bytes LOGS/FDLOG.$DAY "$3"
  expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n$4"
  expect_bytes LOGS/FDTRANS.$DAY "$5"
  if [ "$6" = kept ]; then
    expect_errors 70
    expect_unchanged ACTIVITY.LOG
  else
    expect_errors
    expect_missing ACTIVITY.LOG
  fi
}
#        where                         log                                day copy              FDFATAL.ERR  FDTRANS      log
eof_mark "as the first byte"           '\032!a\r\n*b\r\n'                 ''                    ''           ''           kept
eof_mark "in the middle of a line"     '!a\r\n*b\032c\r\n!d\r\n'          '!a\r\n*b\r\n'        '!a\r\n'     '*b\r\n'     kept
eof_mark "right after a CR"            '*a\r\032\n!b\r\n'                 '*a\r\n'              ''           '*a\r\n'     kept
eof_mark "right after CR LF"           '!a\r\n\032*b\r\n'                 '!a\r\n'              '!a\r\n'     ''           kept
eof_mark "right after an LF in a line" '*a\n\032\r!b\r\n'                 '*a\n\r\n'            ''           '*a\n\r\n'   kept
eof_mark "as the last byte"            '!a\r\n*b\r\n\032'                 '!a\r\n*b\r\n'        '!a\r\n'     '*b\r\n'     deleted
eof_mark "followed by more marks"      '!a\r\n\032\032\032'                 '!a\r\n'              '!a\r\n'     ''           deleted

# block_log COUNT: COUNT lines of 64 bytes, "!" and "*" lines by turns.
block_log() { perl -e 'printf "%s %060d\r\n", ($_ % 2 ? "!" : "*"), $_ for 1 .. $ARGV[0]' "$1"; }

# The buffer edges of the channel's 64 KiB and of the line reader's 1 MiB reads.
for BLOCK in 65536 1048576; do
  TEST "($BLOCK-byte blocks) 1Ah as the first byte of the second buffer: the first buffer is copied whole"
  { block_log $((BLOCK / 64)); printf '\032'; block_log 10; } >ACTIVITY.LOG
  split_like_model
  expect_content LOGS/FDLOG.$DAY < <(head -c $BLOCK ACTIVITY.LOG)

  TEST "($BLOCK-byte blocks) 1Ah as the last byte of the first buffer, in place of a CR"
  { block_log $((BLOCK / 64)) | head -c $((BLOCK - 2)); printf '\032\n'; block_log 10; } >ACTIVITY.LOG
  split_like_model
  expect_content LOGS/FDLOG.$DAY < <(head -c $((BLOCK - 2)) ACTIVITY.LOG; printf '\r\n')

  TEST "($BLOCK-byte blocks) CR as the last byte of a buffer, its LF the first of the next: one line end"
  { block_log $((BLOCK / 64 - 1)); printf '*%062d\r\n' 0 | head -c 63; printf '\r\n'; block_log 5; } >ACTIVITY.LOG
  [ "$(head -c $BLOCK ACTIVITY.LOG | tail -c 1 | od -An -c | tr -d ' ')" = '\r' ] || fail "the CR is not at the buffer's end"
  split_like_model
  expect_same LOGS/FDLOG.$DAY "$(kept ACTIVITY.LOG)"

  TEST "($BLOCK-byte blocks) an LF in a line as the last byte of a buffer, a CR the first of the next: the CR is kept"
  { block_log $((BLOCK / 64 - 1)); printf '!%062d' 0 | head -c 63; printf '\n\r\r\n'; block_log 5; } >ACTIVITY.LOG
  split_like_model
done

# long_line BYTES [TAIL]: a log of a "!" line, a "*" line, a line of BYTES
# letters (ending in TAIL, which counts among them), and one more "!" line.
long_line() {
  local bytes=$1 tail
  printf -v tail -- "${2:-}"
  printf '!first\r\n*second\r\n'
  head -c $((bytes - ${#tail})) /dev/zero | tr '\0' x
  printf '%s\r\n!after\r\n' "$tail"
}

TEST "a line of 32,766 bytes is copied whole"
long_line 32766 >ACTIVITY.LOG
split_like_model
expect_same LOGS/FDLOG.$DAY "$(kept ACTIVITY.LOG)"
expect_errors

TEST "a line of 32,767 bytes raises 5; FDFATAL.ERR holds the lines before it, no day file is made"
long_line 32767 >ACTIVITY.LOG
split_like_model
expect_errors 5
expect_bytes LOGS/FDFATAL.ERR "-- $DATE_TEXT\r\n!first\r\n"

for BLOCK in 65536 1048576; do
  TEST "($BLOCK-byte blocks) a line of 32,766 bytes that lies across two buffers"
  { block_log $(((BLOCK - 20000) / 64)); long_line 32766; } >ACTIVITY.LOG
  split_like_model
  expect_same LOGS/FDLOG.$DAY "$(kept ACTIVITY.LOG)"

  TEST "($BLOCK-byte blocks) a line of 32,767 bytes that lies across two buffers raises 5"
  { block_log $(((BLOCK - 20000) / 64)); long_line 32767; } >ACTIVITY.LOG
  split_like_model
  expect_errors 5
done

TEST "an LF CR pair inside a line counts both bytes: 32,766 whole, 32,767 raises 5"
long_line 32766 '\n\r' >ACTIVITY.LOG
split_like_model
expect_errors
mkdir -p more && cd more
long_line 32767 '\n\r' >ACTIVITY.LOG
split_like_model
expect_errors 5

summary
