# What a crash at any moment must not lose: each file that holds the mailer
# log's lines is on the disk before the one it stands in for goes. A run is
# traced (strace: the flushes, renames and deletions of kormel and of what it
# starts), and the trace is read in order: at the moment a file is deleted
# or replaced, the files named for it were flushed since they last took a
# place, and so was the directory of that place.
source "$(dirname "$0")/fault_helpers.sh"

# traced DATE [ARGS...]: run_kormel, under strace, the trace in ./trace.
# The leak checker of a sanitizer build cannot work under a tracer.
traced() {
  local when=$1; shift
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout "$HANG_GUARD" "$AT_DATE" "$when 10:00:00" strace -f -qq -y -o trace \
    -e trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat "$KORMEL" "$@" \
    >screen 2>stderr </dev/null
  status=$?
}

# expect_flushed_before CALL NAME FILE...: at the first CALL (rename or
# unlink) of the file NAME, each FILE is flushed: fsync'ed after the rename
# that put it in its place, or a stand-in fsync'ed before that rename; and
# the directory of each such rename is fsync'ed after it. NAME and FILE are
# ends of paths (LOGS/FDLOG.076; LOGS for the directory).
expect_flushed_before() {
  local call=$1 name=$2; shift 2
  [ -s trace ] || { fail "no trace"; return; }
  local verdict
  verdict=$(perl -e '
    my ($call, $name, @files) = @ARGV;
    my (%flushed, %directory_of);
    sub ends { my ($path, $end) = @_; $path eq $end || substr($path, -length($end) - 1) eq "/$end" }
    sub keys_of { my $end = shift; grep { ends($_, $end) } keys %flushed }
    sub parent { my $p = shift; $p =~ s{/[^/]*$}{} ? $p : undef }
    while (my $line = <STDIN>) {
      next if $line =~ /= -1 /;
      my ($what, $args) = $line =~ /^\d+\s+(\w+)\((.*)\)\s+=/ or next;
      # The paths of the call, each joined to the directory handle before it.
      my (@paths, $base);
      for ($args =~ /((?:\d+|AT_FDCWD)<[^>]*>|"(?:[^"\\]|\\.)*")/g) {
        if (/^(?:\d+|AT_FDCWD)<(.*)>$/) { $base = $1; next }
        my $p = substr($_, 1, -1);
        $p = "$base/$p" if defined $base && $p !~ m{^/};
        push @paths, $p;
        undef $base;
      }
      if ($what =~ /^f(?:data)?sync$/) {
        $flushed{$base} = 1 if defined $base;
        next;
      }
      my $is_rename = $what =~ /^rename/;
      next unless $is_rename || $what =~ /^unlink/;
      my $first = $paths[0] // "";
      if (ends($first, $name) && ($is_rename ? "rename" : "unlink") eq $call) {
        my @unflushed;
        for my $f (@files) {
          my @keys = keys_of($f);
          push @unflushed, $f if !@keys || grep { !$flushed{$_} } @keys;
          for my $d (grep { defined } map { $directory_of{$_} } @keys) {
            push @unflushed, "the directory of $f" unless $flushed{$d};
          }
        }
        print @unflushed ? "not flushed: @unflushed" : "ok";
        exit;
      }
      if ($is_rename) {
        my $to = $paths[1] // "";
        $flushed{$to} = delete $flushed{$first} // 0;
        my $d = parent($to);
        if (defined $d) { $directory_of{$to} = $d; $flushed{$d} = 0 }
      } else {
        delete $flushed{$first};
      }
    }
    print "no $call of $name in the trace";
  ' "$call" "$name" "$@" <trace)
  [ "$verdict" = ok ] || fail "at the $call of $name: $verdict"
}

# Three kinds of line, so that every day file gets some.
mixed() { crlf '* sent a file' '! a failure' 'a plain line' "$@"; }

TEST "the day files, FDFATAL.ERR and their directory are flushed before the mailer log is deleted"
mkdir LOGS
mixed >ACTIVITY.LOG
config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
traced "$RUN_DATE"
expect_status_zero
expect_errors
expect_missing ACTIVITY.LOG
expect_flushed_before unlink ACTIVITY.LOG LOGS/FDLOG.$DAY LOGS/FDTRANS.$DAY LOGS/FDFATAL.ERR LOGS

TEST "a day copy that takes an earlier run's place is flushed before it does"
mkdir LOGS
mixed 'the morning' >ACTIVITY.LOG
config ACTIVITY.LOG Y Y Y N N LOGS/ 0 end
run_kormel "$RUN_DATE"
# Other lines of every kind: each day file holds the morning's, then these.
crlf '* sent another file' '! another failure' 'the afternoon' >ACTIVITY.LOG
traced "$RUN_DATE"
expect_status_zero
expect_errors
expect_grep LOGS/FDLOG.$DAY 'the morning'
expect_grep LOGS/FDTRANS.$DAY 'sent a file'
expect_flushed_before rename LOGS/.FDLOG.TMP LOGS/.FDLOG.TMP
expect_flushed_before rename LOGS/.FDTRANS.TMP LOGS/.FDTRANS.TMP

# The archive command's own tools may or may not flush what they write; the
# archive must be on the disk before the day copy goes, whoever flushed it.
for letter in Z L A; do
  case $letter in Z) archive=FDLOG03.ZIP ;; L) archive=FDLOG03.LZH ;; A) archive=FDLOG03.ARJ ;; esac
  TEST "the archive $archive and its directory are flushed before the day copy is deleted"
  need_archive_step || continue
  mkdir LOGS
  mixed >ACTIVITY.LOG
  config ACTIVITY.LOG Y Y N "$letter" M LOGS/ 0 end
  traced "$RUN_DATE"
  expect_status_zero
  expect_errors
  expect_missing LOGS/FDLOG.$DAY
  expect_flushed_before unlink LOGS/FDLOG.$DAY "LOGS/$archive" LOGS
done

summary
