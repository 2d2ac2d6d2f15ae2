# The archiver's own promises under faults, for each format it writes:
# what it flushes before each step that a crash could tear (read from a
# trace of its calls), an archive that reads back otherwise than it was
# written, and a roll-back that fails. A format joins by a line in FORMATS.
source "$(dirname "$0")/fault_helpers.sh"

# EXTENSION COMMAND: the archive's extension and the command that adds a file
# to one ("ARCHIVE FILE" follow it). Each command writes its archive itself,
# in place under a journal or on a copy.
FORMATS=("ZIP PKZIP")

# add EXTENSION ARCHIVE FILE [ENV...]: the format's command adds FILE to
# ARCHIVE; its status in $status, its messages in ./stderr.
add() {
  local extension=$1 archive=$2 file=$3; shift 3
  local row words
  for row in "${FORMATS[@]}"; do
    [ "${row%% *}" = "$extension" ] && words=${row#* }
  done
  local program=${words%% *} rest=""
  [ "$program" = "$words" ] || rest=${words#* }
  # shellcheck disable=SC2086
  { env "$@" "$LIBEXEC/$program" $rest "$archive" "$file" </dev/null; } 2>stderr
  status=$?
}
expect_status() { [ "$status" = "$1" ] || fail "exit status $status, not $1 ($(head -c 300 stderr))"; }
expect_one_line_message() { [ "$(wc -l <stderr)" = 1 ] || fail "stderr: $(head -c 300 stderr)"; }
# entries ARCHIVE [NAME]: how many entries 7-Zip lists (of the name NAME).
entries() { 7z l -slt -- "$1" | awk -v name="${2:-}" '/^----------$/ { body = 1 }
  body && /^Path = / && (name == "" || substr($0, 8) == name) { n++ } END { print n + 0 }'; }
# expect_member ARCHIVE NAME FILE: ARCHIVE holds NAME once, with FILE's bytes.
expect_member() {
  [ "$(entries "$1" "$2")" = 1 ] || fail "$1 does not hold $2 once"
  archive_member "$1" "$2" | cmp -s - "$3" || fail "$1: $2 is not $3 byte for byte"
}

# month EXTENSION: MONTH.EXTENSION holding two days, made by the format's
# command; its bytes kept as OLD.
month() {
  random_lines 1 3000 >FDLOG.001
  random_lines 2 2000 >FDLOG.002
  add "$1" "MONTH.$1" FDLOG.001 && add "$1" "MONTH.$1" FDLOG.002
  [ "$status" = 0 ] || fail "could not make MONTH.$1: $(cat stderr)"
  cp "MONTH.$1" OLD
}

# traced ENV... -- EXTENSION ARCHIVE FILE: add, under strace, the trace in ./trace.
traced() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  add "$@" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${env[@]}" \
    strace -f -qq -y -o "$CASE_DIR/trace" -e trace=openat,open,creat,write,pwrite64,ftruncate,fchmod,fchown,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat
}

# expect_flushed AT TARGET FILE...: the trace, read in order, at the first AT
# (change: a write or a cut; rename: a rename from TARGET; unlink; or end:
# the trace's end, TARGET unused) of TARGET in the case directory: each FILE
# there (. for the directory itself; a * stands for any part of one name) is
# known to the trace and flushed since it last changed. A file changes by a
# write, a cut, a new owner or mode; a directory by a name made, renamed or
# removed in it. A file renamed takes its state along.
expect_flushed() {
  [ -s trace ] || { fail "no trace"; return; }
  local verdict
  verdict=$(perl -e '
    my ($at, $target, $dir, @files) = @ARGV;
    my (%clean, %pending);
    sub full { my $p = shift; $p eq "." ? $dir : "$dir/$p" }
    sub matches {
      my ($path, $end) = @_;
      my $pattern = join "[^/]*", map { quotemeta } split /\*/, full($end), -1;
      $path =~ m{^$pattern$};
    }
    sub parent { my $p = shift; $p =~ s{/[^/]*$}{}; $p }
    sub verdict {
      my @bad;
      for my $f (@files) {
        my @known = grep { matches($_, $f) } keys %clean;
        push @bad, @known ? (grep { !$clean{$_} } @known) ? "$f not flushed" : () : "$f not in the trace";
      }
      print @bad ? join("; ", @bad) : "ok";
      exit;
    }
    while (my $line = <STDIN>) {
      # A call another thread interrupted counts where it ends.
      if ($line =~ /^(\d+)\s+(.*) <unfinished \.\.\.>$/) { $pending{$1} = $2; next }
      if ($line =~ /^(\d+)\s+<\.\.\. \w+ resumed>(.*)$/) { $line = "$1 " . (delete $pending{$1} // "") . $2 }
      next if $line =~ /\)\s+= -1 /;
      my ($what, $args) = $line =~ /^\d+\s+(\w+)\((.*)\)\s+=/ or next;
      my (@paths, $base, $fd);
      for ($args =~ /((?:\d+|AT_FDCWD)<[^>]*>|"(?:[^"\\]|\\.)*")/g) {
        if (/^(\d+|AT_FDCWD)<(.*)>$/) { $base = $2; $fd //= $2 if $1 ne "AT_FDCWD"; next }
        my $p = substr($_, 1, -1);
        $p = (defined $base ? $base : $dir) . "/$p" if $p !~ m{^/};
        push @paths, $p;
        undef $base;
      }
      if ($what =~ /^f(?:data)?sync$/) { $clean{$fd} = 1 if defined $fd; next }
      if ($what =~ /^(?:p?write(?:64)?|ftruncate|fchmod|fchown)$/) {
        next unless defined $fd && $fd =~ m{^/};
        verdict() if $at eq "change" && $what !~ /^fch/ && matches($fd, $target);
        $clean{$fd} = 0;
        next;
      }
      if ($what =~ /^(?:open|openat|creat)$/) {
        next unless $what eq "creat" || $args =~ /O_CREAT/;
        my ($made) = $line =~ /=\s+\d+<([^>]*)>/ or next;
        $clean{$made} //= 0;
        $clean{parent($made)} = 0;
        next;
      }
      if ($what =~ /^rename/) {
        my ($from, $to) = @paths;
        verdict() if $at eq "rename" && matches($from, $target);
        $clean{$to} = delete $clean{$from} // 0;
        $clean{parent($to)} = 0;
        $clean{parent($from)} = 0;
        next;
      }
      if ($what =~ /^unlink/) {
        my ($gone) = @paths;
        verdict() if $at eq "unlink" && matches($gone, $target);
        delete $clean{$gone};
        $clean{parent($gone)} = 0;
      }
    }
    verdict() if $at eq "end";
    print "no $at of $target in the trace";
  ' "$1" "$2" "$PWD" "${@:3}" <trace)
  [ "$verdict" = ok ] || fail "at the $1 of $2: $verdict"
}

for row in "${FORMATS[@]}"; do
  read -r ext _ <<<"$row"
  journal=.MONTH.$ext.kormel-journal

  # A change in place: an append, and the last entry (today's) replaced by a
  # grown copy of the day, which cuts the archive at it.
  for kind in append replace-last; do
    TEST "$ext, $kind in place: the journal and its directory are flushed before the archive changes, the archive before the journal goes"
    need_archive_step || continue
    month "$ext"
    if [ "$kind" = append ]; then
      random_lines 3 20000 >FDLOG.076
    else
      cp FDLOG.002 FDLOG.076
      add "$ext" "MONTH.$ext" FDLOG.076
      cp "MONTH.$ext" OLD
      crlf "more of the day" >>FDLOG.076
    fi
    traced -- "$ext" "MONTH.$ext" FDLOG.076
    expect_status 0
    expect_member "MONTH.$ext" FDLOG.076 FDLOG.076
    expect_missing "$journal"
    expect_flushed change "MONTH.$ext" "$journal" .
    expect_flushed unlink "$journal" "MONTH.$ext"
    expect_flushed end - .
  done

  TEST "$ext: the roll-back after a kill flushes the archive before the journal goes, and the directory after"
  if need_archive_step; then
    month "$ext"
    random_lines 3 20000 >FDLOG.076
    add "$ext" "MONTH.$ext" FDLOG.076 KORMEL_ZIP_KILL_AT=after-directory
    expect_status 137
    random_lines 4 2000 >FDLOG.077
    traced -- "$ext" "NEXT.$ext" FDLOG.077    # another archive: the roll-back alone on MONTH
    expect_status 0
    expect_same "MONTH.$ext" OLD
    expect_missing "$journal"
    expect_flushed unlink "$journal" "MONTH.$ext"
    expect_flushed end - .
  fi

  # A change on a copy: a new archive, and an entry further in replaced.
  for kind in new rewrite; do
    TEST "$ext, $kind on a copy: the copy is flushed, owner and mode given, before it is renamed over; the directory after"
    need_archive_step || continue
    month "$ext"
    if [ "$kind" = new ]; then
      rm "MONTH.$ext"
      random_lines 4 20000 >FDLOG.076
    else
      random_lines 4 20000 >FDLOG.001
      touch -d "2099-01-01 10:00" FDLOG.001    # another day's copy: the stored day is replaced
    fi
    chmod 640 "MONTH.$ext" 2>/dev/null
    file=$([ "$kind" = new ] && echo FDLOG.076 || echo FDLOG.001)
    traced -- "$ext" "MONTH.$ext" "$file"
    expect_status 0
    expect_member "MONTH.$ext" "$file" "$file"
    expect_flushed rename ".MONTH.$ext.*.tmp" ".MONTH.$ext.*.tmp"
    expect_flushed end - .
    [ "$kind" = new ] || [ "$(stat -c %a "MONTH.$ext")" = 640 ] || fail "MONTH.$ext has mode $(stat -c %a "MONTH.$ext")"
  done

  # Other bytes of the same length, stored where the entry's data goes: the
  # archiver reads back what it wrote and fails, kormel records 5, and the
  # archive and the day copy are as they were.
  for where in in-place on-a-copy; do
    TEST "$ext, $where: an entry whose data reads back otherwise fails the archiver, kormel records 5, the archive and the day copy stay"
    need_archive_step || continue
    mkdir LOGS
    random_lines 75 2000 >ACTIVITY.LOG
    cp ACTIVITY.LOG day075
    case $ext in ZIP) letter=Z ;; LZH) letter=L ;; ARJ) letter=A ;; esac
    config ACTIVITY.LOG Y Y Y "$letter" M LOGS/ 0 end
    if [ "$where" = in-place ]; then
      run_kormel 1996-03-15
      [ ! -s kormel.err ] && [ -e "LOGS/FDLOG03.$ext" ] || fail "the run on 15 March failed"
      cp "LOGS/FDLOG03.$ext" OLD
      written=FDLOG03.$ext
    else
      written=.FDLOG03.$ext.*.tmp
    fi
    random_lines 76 30000 >ACTIVITY.LOG
    keep ACTIVITY.LOG
    with_faults "pwrite:LOGS/$written:1:flip" run_kormel "$RUN_DATE"
    expect_status_zero
    expect_errors 5
    expect_grep stderr '^PKZIP: \|^LHA: \|^ARJ: '
    expect_grep stderr 'Exited with status [1-9]'
    expect_unchanged ACTIVITY.LOG
    expect_same "LOGS/FDLOG.$DAY" ACTIVITY.LOG
    if [ "$where" = in-place ]; then expect_same "LOGS/FDLOG03.$ext" OLD; else expect_missing "LOGS/FDLOG03.$ext"; fi
    expect_no_temporaries LOGS
    expect_missing "LOGS/.FDLOG03.$ext.kormel-journal"
  done

  # The host refuses a step (a full disk, a failing device, a refused
  # rename), staged at the call by the injector, as any user can: the run
  # fails in one line, and once the next run has played back what was left,
  # the archive is the old one byte for byte and nothing of the run is left.
  for fault in "append pwrite:$journal:1:ENOSPC" "append fsync:$journal:1:EIO" \
    "append pwrite:MONTH.$ext:2:ENOSPC" "append fsync:MONTH.$ext:1:EIO" "rewrite pwrite:.MONTH.$ext.*.tmp:1:ENOSPC" \
    "rewrite fsync:.MONTH.$ext.*.tmp:1:EIO" "rewrite rename:MONTH.$ext:1:EACCES"; do
    read -r kind plan <<<"$fault"
    TEST "$ext, $kind, the host failing at $plan: one line, and the old archive once the next run is done"
    need_archive_step || continue
    month "$ext"
    if [ "$kind" = append ]; then
      random_lines 3 20000 >FDLOG.076
      day=FDLOG.076
    else
      random_lines 4 20000 >FDLOG.001
      touch -d "2099-01-01 10:00" FDLOG.001
      day=FDLOG.001
    fi
    with_faults "$plan" add "$ext" "MONTH.$ext" "$day"
    [ "$status" != 0 ] || fail "exit status 0"
    expect_one_line_message
    random_lines 5 100 >FDLOG.077
    add "$ext" "NEXT.$ext" FDLOG.077
    expect_status 0
    expect_same "MONTH.$ext" OLD
    expect_missing "$journal"
    expect_no_temporaries .
  done

  # Compressed bytes that do not inflate back to the day (bad memory, a
  # broken zlib): the entry is never taken for stored. Staged in zlib's
  # deflate, which only ZIP's compressor calls.
  [ "$ext" = ZIP ] && kinds="append new" || kinds=""
  for kind in $kinds; do
    TEST "$ext, $kind: a compressed piece changed before it is written fails the run in one line, the archive as it was"
    need_archive_step || continue
    month "$ext"
    [ "$kind" = append ] || rm "MONTH.$ext"
    random_lines 3 60000 >FDLOG.076
    with_faults "deflate:*:2:flip" add "$ext" "MONTH.$ext" FDLOG.076
    [ "$status" != 0 ] || fail "exit status 0"
    expect_one_line_message
    if [ "$kind" = append ]; then expect_same "MONTH.$ext" OLD; else expect_missing "MONTH.$ext"; fi
    expect_missing "$journal"
    expect_no_temporaries .
  done

  # A roll-back whose write fails (after a kill left the journal): never
  # taken for done. The journal stays for the next run, which rolls back.
  TEST "$ext: a roll-back that cannot write fails the run in one line and keeps the journal; the next run rolls back, then adds its day"
  need_archive_step || continue
  month "$ext"
  random_lines 5 20000 >FDLOG.076
  add "$ext" "MONTH.$ext" FDLOG.076 KORMEL_ZIP_KILL_AT=after-directory
  expect_status 137
  expect_exists "$journal"
  cp "$journal" journal.kept
  with_faults "pwrite:MONTH.$ext:1:EIO" add "$ext" "MONTH.$ext" FDLOG.076
  [ "$status" != 0 ] || fail "exit status 0"
  expect_one_line_message
  expect_grep stderr 'Input/output error'
  expect_same "$journal" journal.kept
  # Another day: had the killed run's change stayed, the archive would hold four.
  random_lines 6 20000 >FDLOG.077
  add "$ext" "MONTH.$ext" FDLOG.077
  expect_status 0
  expect_missing "$journal"
  for day in 001 002 077; do expect_member "MONTH.$ext" FDLOG.$day FDLOG.$day; done
  [ "$(entries "MONTH.$ext")" = 3 ] || fail "MONTH.$ext holds $(entries "MONTH.$ext") entries"
done

summary
