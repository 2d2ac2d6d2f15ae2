# Helpers shared by the fault suites (test_faults_*.sh): what a run left
# behind, who runs it, and whether a fault can be staged on this machine.
# Sourced by a suite in place of lib.sh, with the same argument.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Immutable files and closed directories must not outlive a suite
# (KEEP_SCRATCH=1 keeps the cases' directories to look at).
[ -n "${KEEP_SCRATCH:-}" ] && trap 'echo "kept $SCRATCH_ROOT"' EXIT ||
  trap 'chattr -R -i "$SCRATCH_ROOT" 2>/dev/null; chmod -R u+rwX "$SCRATCH_ROOT" 2>/dev/null; rm -rf "$SCRATCH_ROOT"' EXIT

# Every fault suite runs on 16 March 1996: day number 076, month 03.
RUN_DATE=1996-03-16
DATE_TEXT=03-16-1996
DAY=076

# The programs the archiving step runs, where a build or an install puts them.
LIBEXEC=""
for dir in "$(dirname "$KORMEL")/libexec/kormel" "$(dirname "$KORMEL")/../libexec/kormel"; do
  [ -e "$dir/PKZIP" ] && { LIBEXEC=$(readlink -f "$dir"); break; }
done

# need_archive_step: the case needs the archiving step (deletion of the
# mailer log, the archivers); it is skipped while they are not there.
need_archive_step() {
  [ -n "$LIBEXEC" ] && return 0
  SKIP "needs the archiving step: $(dirname "$KORMEL")/libexec/kormel/PKZIP does not exist"
  return 1
}

# expect_same FILE WANT: FILE holds exactly the bytes of the file WANT.
expect_same() { expect_content "$1" "$2"; }

# expect_prefix FILE FULL: FILE holds the first bytes of the file FULL, and no other.
expect_prefix() {
  if [ ! -e "$1" ]; then fail "$1 is missing"; return; fi
  local size; size=$(stat -c %s "$1")
  [ "$size" -le "$(stat -c %s "$2")" ] || { fail "$1 is longer than $2"; return; }
  cmp -s -n "$size" "$1" "$2" || fail "$1 is not the start of $2"
}

# expect_errors NUMBER...: kormel.err holds one trap record for each number,
# in this order, and nothing else; without numbers it must not exist or be empty.
expect_errors() {
  local n want
  if [ $# = 0 ]; then
    [ ! -s kormel.err ] || fail "kormel.err holds: $(tr '\r\n' ' |' <kormel.err | head -c 300)"
    return
  fi
  want=$(mktemp)
  for n in "$@"; do
    if [ "$n" = 53 ]; then
      crlf "$DATE_TEXT" "File KORMEL.CFG not found in specified directoy" "Error number - 53 "
    else
      crlf "$DATE_TEXT" "Unknow error, ending abnormally and cleanly" "Error number - $n "
    fi
  done >"$want"
  if [ ! -e kormel.err ]; then
    fail "kormel.err is missing; expected the record of $*"
  elif ! cmp -s "$want" kormel.err; then
    fail "kormel.err is not the record of $*: $(tr '\r\n' ' |' <kormel.err | head -c 300)"
  fi
  rm -f "$want"
}


# A run that never got to write its files: no output beside the seeds.
expect_no_outputs() {
  local dir=$1 f
  for f in FDLOG.$DAY FDTRANS.$DAY FDFATAL.ERR; do expect_missing "$dir$f"; done
}

# The unprivileged user and its group.
NOBODY=nobody
NOGROUP=$(id -gn nobody 2>/dev/null || echo nogroup)

# as_nobody COMMAND...: runs a command as nobody with no groups.
as_nobody() { setpriv --reuid="$NOBODY" --regid="$NOGROUP" --clear-groups "$@"; }

# need_nobody: the case runs kormel as nobody in a case directory it owns.
need_nobody() {
  need_root || return 1
  chmod o+x "$SCRATCH_ROOT"
  chown "$NOBODY:$NOGROUP" "$CASE_DIR"
  if ! as_nobody test -x "$KORMEL" || ! as_nobody test -w "$CASE_DIR"; then
    SKIP "nobody cannot reach $KORMEL or $CASE_DIR"
    return 1
  fi
}

# run_kormel_as_nobody DATE [ARGS...]: run_kormel, as nobody.
run_kormel_as_nobody() {
  local when=$1; shift
  as_nobody "$AT_DATE" "$when 10:00:00" "$KORMEL" "$@" >screen 2>stderr </dev/null
  status=$?
}

# make_immutable FILE...: chattr +i, or skips the case where the file system
# does not take it.
make_immutable() {
  need_root || return 1
  chattr +i "$@" 2>/dev/null && return 0
  SKIP "the file system does not take chattr +i here"
  return 1
}

# need_tmpfs: skips the case unless a tmpfs can be mounted in a mount namespace.
need_tmpfs() {
  need_root || return 1
  mkdir -p "$CASE_DIR/.probe"
  if unshare -m sh -c "mount -t tmpfs -o size=4k tmpfs '$CASE_DIR/.probe'" 2>/dev/null; then
    rmdir "$CASE_DIR/.probe"
    return 0
  fi
  rmdir "$CASE_DIR/.probe"
  SKIP "cannot mount a tmpfs inside unshare -m here"
  return 1
}

# on_small_disk DIR FREE_KIB [ARGS...]: runs kormel on the run date, as
# run_kormel does, with DIR on a tmpfs of its own that holds what DIR holds now
# and has FREE_KIB KiB left free (and $SMALL_DISK_FREE_INODES more
# entries, when that is set; mounted read-only when $SMALL_DISK_READ_ONLY is
# set). The run starts in $RUN_IN (default: the case
# directory). The tmpfs lives only in a mount namespace for the run;
# afterwards DIR holds what was on it, and $free_after the bytes left free.
on_small_disk() {
  local dir=$1 free_kib=$2; shift 2
  rm -rf "$dir.seed" "$dir.after"
  mv "$dir" "$dir.seed" && mkdir "$dir"
  unshare -m bash -c '
    dir=$1 free_kib=$2 run_in=$3 kormel=$4 when=$5 out=$6 free_inodes=$7 read_only=$8; shift 8
    mount -t tmpfs -o size=1g tmpfs "$dir" || exit 90
    cp -a "$dir.seed/." "$dir/" || exit 91
    used_kib=$(df -k --output=used "$dir" | tail -1)
    inodes=""
    [ -z "$free_inodes" ] || inodes=,nr_inodes=$(($(df --output=iused "$dir" | tail -1) + free_inodes))
    mount -o remount,size=$((used_kib + free_kib))k$inodes$read_only "$dir" || exit 92
    (cd "$run_in" && "$AT_DATE" "$when 10:00:00" "$kormel" "$@" >"$out/screen" 2>"$out/stderr" </dev/null)
    echo $? >"$out/.status"
    df -B1 --output=avail "$dir" | tail -1 >"$out/.free"
    mkdir "$dir.after" && cp -a "$dir/." "$dir.after/"
  ' on_small_disk "$dir" "$free_kib" "${RUN_IN:-$CASE_DIR}" "$KORMEL" "$RUN_DATE" "$CASE_DIR" "${SMALL_DISK_FREE_INODES:-}" "${SMALL_DISK_READ_ONLY:+,ro}" "$@"
  local rc=$?
  [ "$rc" -lt 90 ] || fail "could not stage the small disk ($rc)"
  rm -rf "$dir"
  mv "$dir.after" "$dir"
  rm -rf "$dir.seed"
  status=$(cat "$CASE_DIR/.status")
  free_after=$(tr -d ' ' <"$CASE_DIR/.free")
  rm -f "$CASE_DIR/.status" "$CASE_DIR/.free"
}

# expect_disk_full: the small disk was still full when the run had ended,
# so that no byte a write-out stored was given up again.
expect_disk_full() { [ "${free_after:-x}" -lt 4096 ] 2>/dev/null || fail "the disk has $free_after bytes free again"; }

# failed_write_out FILE [OLD_BYTES]: which write-out of a channel buffer
# (numbered from 1) stopped FILE, given that it already held OLD_BYTES.
failed_write_out() { echo $((($(stat -c %s "$1") - ${2:-0}) / (CHANNEL_BUFFER_KIB * 1024) + 1)); }

# CHANNEL_BUFFER_KIB, the size of a channel buffer as the build has it,
# comes from the build's values (lib.sh); empty for an installed kormel.
# need_buffer_size: the case counts write-outs of a channel buffer; it is
# skipped where the build's buffer size is not known.
need_buffer_size() {
  [ -n "$CHANNEL_BUFFER_KIB" ] && return 0
  SKIP "needs the channel buffer size: $BUILD_VALUES does not exist"
  return 1
}

# random_lines SEED COUNT: COUNT lines of 62 random letters and digits each,
# the same for the same seed; they hardly compress.
random_lines() {
  perl -e 'srand($ARGV[0]); my @c = ("A".."Z", "a".."z", "0".."9");
    for (1 .. $ARGV[1]) { print join("", map { $c[rand @c] } 1 .. 62), "\r\n" }' "$1" "$2"
}

# archive_member ARCHIVE NAME: the bytes of one member of a ZIP, LZH or ARJ archive.
archive_member() { 7z x -so "$1" "$2" 2>/dev/null; }

# expect_no_line_lost ORIGINAL LOG DEST: the mailer log LOG still holds the
# bytes of ORIGINAL, or its day copy in DEST does, or an archive in DEST
# holds that complete day copy. Never may all of them be missing.
expect_no_line_lost() {
  local original=$1 log=$2 dest=$3 archive
  cmp -s "$original" "$log" && return
  cmp -s "$original" "$dest/FDLOG.$DAY" && return
  for archive in "$dest"FDLOG03.* "$dest"FDLOG$DAY.*; do
    [ -e "$archive" ] && archive_member "$archive" "FDLOG.$DAY" | cmp -s - "$original" && return
  done
  fail "lines lost: neither $log, nor $dest/FDLOG.$DAY, nor an archive holds them all"
}

# mixed_log BYTES: a mailer log of BYTES (a multiple of 1 KiB) made fast: a
# block of sixteen lines of 64 bytes, of every kind the splitter sorts, over
# and over. The last line of the block ends in CR: yes adds the LF.
# mixed_log_errors and mixed_log_history BYTES give what the pass over it
# must put into FDFATAL.ERR (after the header) and FDTRANS.<day number>;
# a case that uses them asks need_split_model first.
MIXED_BLOCK=""
for kind in '*' '$' 'plain' '+' '~' '%' '!' 'plain' '+' 'plain' '~' '!' '*' '$' '%' 'plain'; do
  [ "$kind" = plain ] && first=' ' || first=$kind
  MIXED_BLOCK+=$(printf '%s%-61.61s\r' "$first" " transfer of a file, kind $kind, from 2:5020/52 to 2:5020/1")$'\n'
done
MIXED_BLOCK=${MIXED_BLOCK%$'\n'}
MIXED_ERRORS=""
MIXED_HISTORY=""
if [ -x "$SPLIT_MODEL" ]; then
  split_model <(printf '%s\n' "$MIXED_BLOCK") "$SCRATCH_ROOT/mixed" Y Y "$DATE_TEXT" >/dev/null
  MIXED_ERRORS=$(tail -n +2 "$SCRATCH_ROOT/mixed/FDFATAL")
  MIXED_HISTORY=$(cat "$SCRATCH_ROOT/mixed/FDTRANS")
fi
mixed_log() { yes "$MIXED_BLOCK" | head -c "$1"; }
mixed_log_errors() { yes "$MIXED_ERRORS" | head -c $(($1 / 1024 * (${#MIXED_ERRORS} + 1))); }
mixed_log_history() { yes "$MIXED_HISTORY" | head -c $(($1 / 1024 * (${#MIXED_HISTORY} + 1))); }

# Faults staged at the host's calls, for any user: the fault injector the
# build makes beside kormel (tests/faults/fault_injector.cpp), preloaded.
FAULT_INJECTOR=$(dirname "$KORMEL")/libkormel_faults.so
# need_fault_injector: skips the case where the build made no injector.
need_fault_injector() {
  [ -e "$FAULT_INJECTOR" ] && return 0
  SKIP "needs the fault injector: $FAULT_INJECTOR does not exist (it is built with the tests)"
  return 1
}
# with_faults PLAN COMMAND...: runs COMMAND (run_kormel, say) with the faults
# of PLAN staged, rules of CALL:SUFFIX:NTH:OUTCOME separated by ';' (see the
# injector). Which faults struck goes to ./faults, and a plan none of whose
# rules struck fails the case: it would have tested nothing.
with_faults() {
  local plan=$1; shift
  rm -f "$CASE_DIR/faults"
  LD_PRELOAD=$FAULT_INJECTOR${LD_PRELOAD:+:$LD_PRELOAD} KORMEL_FAULTS=$plan \
    KORMEL_FAULTS_LOG=$CASE_DIR/faults "$@"
  [ -s "$CASE_DIR/faults" ] || fail "no fault of '$plan' struck"
}
