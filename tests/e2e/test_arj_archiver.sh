# kormel's ARJ (kormel-archiver under that name, running Debian's arj) on
# real files, read back with arj and 7z: what arj does with names in the
# archive's directory never happens there, what another account plants there
# changes nothing, and an arj that fails or writes wrong bytes leaves the
# archive as it was.
source "$(dirname "$0")/fault_helpers.sh"
source "$E2E_DIR/../../bench/mailer_log.sh"

ARJ=$LIBEXEC/ARJ
if [ -z "$LIBEXEC" ] || [ ! -x "$ARJ" ]; then
  echo "no ARJ beside $KORMEL" >&2
  exit 1
fi

# arj_run ARGS...: runs ARJ A ARGS; its status goes to $status, its messages to ./stderr.
arj_run() {
  { "$ARJ" A "$@" </dev/null; } 2>stderr
  status=$?
}
expect_status() { [ "$status" = "$1" ] || fail "exit status $status, not $1 ($(head -c 300 stderr))"; }
expect_failed() { [ "$status" != 0 ] || fail "exit status 0"; }
expect_one_line_message() {
  [ "$(wc -l <stderr)" = 1 ] && grep -q '^ARJ: ' stderr || fail "stderr: $(head -c 300 stderr)"
}
# expect_member ARCHIVE NAME FILE: arj and 7-Zip both read the entry NAME as FILE's bytes.
expect_member() {
  rm -rf .read && mkdir .read && arj e -y "$1" "$PWD/.read/" "$2" >/dev/null 2>&1 && cmp -s ".read/$2" "$3" ||
    fail "$1: arj does not read $2 as $3"
  rm -rf .read
  7z e -so -- "$1" "$2" 2>/dev/null | cmp -s - "$3" || fail "$1: 7-Zip does not read $2 as $3"
  arj t -y -- "$1" >/dev/null 2>&1 || fail "$1: arj's test fails"
}
# A month archive: three days, one of them other than today.
month_archive() {
  local day
  for day in 1 2 3; do
    random_lines "$day" 2000 >"FDLOG.00$day"
    touch -d "2099-01-0$day 10:00" "FDLOG.00$day"
    arj a -y -i -e MONTH.ARJ "FDLOG.00$day" >/dev/null || fail "arj cannot make the month archive"
  done
  rm -f FDLOG.00[123]
  cp -p MONTH.ARJ OLD.arj
}
expect_old_month() { cmp -s MONTH.ARJ OLD.arj || fail "MONTH.ARJ is not the old archive"; }
expect_no_work() { [ -z "$(ls -A | grep '\.tmp$\|ARJTEMP')" ] || fail "left behind: $(ls -A | tr '\n' ' ')"; }

TEST "a day joins a month archive arj made; every reader takes it, the other days keep their bytes"
month_archive
random_lines 4 3000 >FDLOG.004
arj_run MONTH.ARJ FDLOG.004
expect_status 0
expect_member MONTH.ARJ FDLOG.004 FDLOG.004
[ "$(arj l MONTH.ARJ | grep -c '^FDLOG\.00')" = 4 ] || fail "MONTH.ARJ lists $(arj l MONTH.ARJ | grep '^FDLOG')"
for day in 1 2 3; do
  random_lines "$day" 2000 >want
  expect_member MONTH.ARJ "FDLOG.00$day" want
done
expect_no_work
# A second run of the same day with a grown copy: replaced, as the copy begins with the entry.
random_lines 4 3500 >FDLOG.004
arj_run MONTH.ARJ FDLOG.004
expect_status 0
expect_member MONTH.ARJ FDLOG.004 FDLOG.004
expect_no_work

TEST "an arj that fails, or writes what it was not given, leaves the archive as it was"
month_archive
random_lines 5 3000 >FDLOG.005
mkdir bin
real_arj=$(command -v arj)
for how in exits-1 cuts-the-archive changes-a-byte-of-the-day stores-other-bytes; do
  case $how in
    exits-1) printf '#!/bin/sh\nexit 1\n' >bin/arj ;;
    cuts-the-archive)  # the archive named last but one in "arj a"; its new bytes cut short
      printf '#!/bin/bash\n"%s" "$@" || exit\n[ "$1" = a ] && truncate -s -40 "${@: -2:1}"\nexit 0\n' "$real_arj" >bin/arj ;;
    changes-a-byte-of-the-day)
      printf '#!/bin/bash\n[ "$1" = e ] && { "%s" "$@" || exit; f=$(ls "${@: -2:1}"*); printf X | dd of="$f" conv=notrunc status=none; exit 0; }\nexec "%s" "$@"\n' "$real_arj" "$real_arj" >bin/arj ;;
    stores-other-bytes)  # the same length, other bytes: only a byte for byte check finds it
      printf '#!/bin/bash\nif [ "$1" = a ]; then f=${@: -1}; tr a-z b-za <"$f" >"$f.x" && touch -r "$f" "$f.x" && mv "$f.x" "$f"; fi\nexec "%s" "$@"\n' "$real_arj" >bin/arj ;;
  esac
  chmod +x bin/arj
  { PATH=$PWD/bin:$PATH "$ARJ" A MONTH.ARJ FDLOG.005 </dev/null; } 2>stderr
  status=$?
  expect_failed
  expect_one_line_message
  expect_old_month
  expect_no_work
  [ "$case_failed" = 0 ] || { fail "when arj $how"; break; }
done

TEST "an archive with no write bit is refused and left as it is"
month_archive
random_lines 5 300 >FDLOG.005
chmod a-w MONTH.ARJ
arj_run MONTH.ARJ FDLOG.005
expect_failed
expect_one_line_message
grep -q 'read-only' stderr || fail "stderr: $(cat stderr)"
cmp -s MONTH.ARJ OLD.arj || fail "MONTH.ARJ changed"
chmod u+w MONTH.ARJ

TEST "what another account plants in the destination changes nothing: ARJTEMP.\$00, a link of that name, work directories, FIFOs"
if need_nobody; then
  chmod 1777 .
  month_archive
  echo "the victim's own bytes" >victim
  cp victim victim.kept
  random_lines 6 3000 >FDLOG.006
  for planted in file link fifo; do
    rm -f 'ARJTEMP.$00'
    case $planted in
      file) as_nobody sh -c 'echo planted >"ARJTEMP.\$00"' ;;
      link) as_nobody ln -s "$PWD/victim" 'ARJTEMP.$00' ;;
      fifo) as_nobody mkfifo 'ARJTEMP.$00' ;;
    esac
    as_nobody mkdir -m 777 .MONTH.ARJ.0000000000000dd0.tmp
    as_nobody mkfifo .MONTH.ARJ.0000000000000dd0.tmp/live
    as_nobody mkfifo .MONTH.ARJ.0000000000000ff0.tmp
    as_nobody ln -s "$PWD" .MONTH.ARJ.0000000000000ee0.tmp
    cp -p OLD.arj MONTH.ARJ
    { timeout 120 "$ARJ" A MONTH.ARJ FDLOG.006 </dev/null; } 2>stderr
    status=$?
    expect_status 0
    expect_member MONTH.ARJ FDLOG.006 FDLOG.006
    cmp -s victim victim.kept || fail "$planted: the victim changed"
    [ -e 'ARJTEMP.$00' ] || [ -L 'ARJTEMP.$00' ] || fail "$planted: the planted ARJTEMP.\$00 is gone"
    [ "$planted" != file ] || [ "$(cat 'ARJTEMP.$00')" = planted ] || fail "the planted ARJTEMP.\$00 was written"
    [ -p .MONTH.ARJ.0000000000000dd0.tmp/live ] && [ -p .MONTH.ARJ.0000000000000ff0.tmp ] &&
      [ -L .MONTH.ARJ.0000000000000ee0.tmp ] || fail "$planted: a planted work name is gone"
    [ "$(ls -A | grep -c '\.tmp$')" = 3 ] || fail "$planted: left behind: $(ls -A | tr '\n' ' ')"
    rm -rf .MONTH.ARJ.*.tmp
    [ "$case_failed" = 0 ] || break
  done
  rm -f 'ARJTEMP.$00'
  # A FIFO at the archive's name is refused at once, never waited on.
  as_nobody mkfifo FIFO.ARJ
  { timeout 120 "$ARJ" A FIFO.ARJ FDLOG.006 </dev/null; } 2>stderr
  status=$?
  expect_failed
  [ "$status" != 124 ] || fail "ARJ waited on a FIFO"
  expect_one_line_message
  [ -p FIFO.ARJ ] || fail "the FIFO is gone"
fi

TEST "a root run keeps the node user's archive the node user's, and the node user's next run writes it"
if need_nobody; then
  month_archive
  chown nobody:"$NOGROUP" MONTH.ARJ
  chmod 640 MONTH.ARJ
  random_lines 7 3000 >FDLOG.007
  arj_run MONTH.ARJ FDLOG.007
  expect_status 0
  expect_member MONTH.ARJ FDLOG.007 FDLOG.007
  [ "$(stat -c '%U %G %a' MONTH.ARJ)" = "nobody $NOGROUP 640" ] || fail "MONTH.ARJ is $(stat -c '%U %G %a' MONTH.ARJ)"
  random_lines 8 3000 >FDLOG.008
  chmod o+r FDLOG.008
  { as_nobody "$ARJ" A MONTH.ARJ FDLOG.008 </dev/null; } 2>stderr
  status=$?
  expect_status 0
  expect_member MONTH.ARJ FDLOG.008 FDLOG.008
  expect_no_work
fi

TEST "an ordinary user cannot take another user's archive over: the run fails, the archive stays"
if need_nobody; then
  month_archive
  chmod 666 MONTH.ARJ
  cp -p MONTH.ARJ OLD.arj
  random_lines 9 3000 >FDLOG.009
  chmod o+r FDLOG.009
  { as_nobody "$ARJ" A MONTH.ARJ FDLOG.009 </dev/null; } 2>stderr
  status=$?
  expect_failed
  expect_one_line_message
  expect_old_month
  [ "$(stat -c %U MONTH.ARJ)" = root ] || fail "MONTH.ARJ is $(stat -c %U MONTH.ARJ)'s"
  expect_no_work
fi

TEST "a day copy that is the user's own link is read through it; another account's link is refused"
if need_nobody; then
  random_lines 10 3000 >kept.log
  ln -s kept.log FDLOG.076
  arj_run A.ARJ FDLOG.076
  expect_status 0
  expect_member A.ARJ FDLOG.076 kept.log
  rm FDLOG.076
  as_nobody ln -s "$PWD/kept.log" FDLOG.076
  arj_run B.ARJ FDLOG.076
  expect_failed
  expect_one_line_message
  expect_missing B.ARJ
fi

TEST "a day copy the host will not link is given to arj as a copy with its time"
if need_nobody; then
  # Root's, readable by all: with fs.protected_hardlinks set, nobody may not link it.
  random_lines 11 3000 >FDLOG.077
  touch -d "2099-03-18 10:00" FDLOG.077
  if as_nobody ln FDLOG.077 probe 2>/dev/null; then
    rm -f probe
    SKIP "the host lets any user link another's file (fs.protected_hardlinks is off)"
  else
    { as_nobody "$ARJ" A C.ARJ FDLOG.077 </dev/null; } 2>stderr
    status=$?
    expect_status 0
    expect_member C.ARJ FDLOG.077 FDLOG.077
    [ "$(arj l C.ARJ | awk '$1 == "FDLOG.077" { print $5, $6 }')" = "99-03-18 10:00:00" ] ||
      fail "C.ARJ keeps another time: $(arj l C.ARJ | grep FDLOG.077)"
    expect_no_work
  fi
fi

summary
