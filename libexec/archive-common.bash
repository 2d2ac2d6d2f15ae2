# kormel's archiver LHA's; sourced, never run. (PKZIP and ARJ are
# kormel-archiver, the program this script gives way to.)
#
# Each archiver adds one day file to one archive under the file's bare name
# and exits 0 only once a reader has shown that the archive holds exactly the
# bytes meant for that entry. The work is done on a copy in a hidden
# directory beside the archive, which takes the archive's place only when it
# has been checked: a failure leaves the old archive, with the days it
# already holds, as it was. An existing archive that cannot be read is never
# touched.
#
# PKZIP grows a zip archive in place under a journal: a kill leaves a
# journal of what the change overwrote, and LHA too first has
# kormel-archiver play back the journals in the archive's directory, so a
# month's archive killed on its last day is mended by the next day's run,
# whichever archive that run writes.
#
# An entry of the same name that was last changed on the same calendar day
# as the new file (the copy of a run earlier today) is not simply replaced,
# since that run may have deleted the mailer log it came from: when the new
# file begins with what the entry holds, the log was read again and the new
# file replaces the entry; otherwise the new file is stored behind the
# entry's bytes. An entry of another day is replaced.
#
# An entry's time is taken from the file its archiver's reader extracts: the
# readers set it from the archive, converting a local time kept in DOS form
# by the rules of that date. (7-Zip's listing would convert every time with
# today's offset from UTC, an hour off across a change to or from summer
# time.)
#
# The sourcing script sets ARCHIVER (its own name, for messages) and defines
#   add_entry ARCHIVE NAME        adds NAME, in the current directory, to ARCHIVE
#   entry_size ARCHIVE NAME       prints the size of the entry NAME, "many" when
#                                 more than one entry has that name, nothing
#                                 when none has; fails when ARCHIVE cannot be read
#   extract_entry ARCHIVE NAME DIR  puts the entry into DIR/NAME, with its
#                                 stored time; fails on any read or CRC error
# and then calls archive_file ARCHIVE FILE EXTENSION.

say() { printf '%s: %s\n' "$ARCHIVER" "$*" >&2; }

# Where the archivers and kormel-archiver lie.
libexec=${BASH_SOURCE[0]%/*}

# require TOOL PACKAGE...: stops when a tool is not installed.
require() {
  while [ $# -ge 2 ]; do
    if ! command -v "$1" >/dev/null 2>&1; then
      say "$1 is not installed (Debian package $2)"
      exit 127
    fi
    shift 2
  done
}

# The absolute, symlink-free directory of a path.
directory_of() {
  local dir=.
  case $1 in */*) dir=${1%/*}; dir=${dir:-/} ;; esac
  (cd -- "$dir" 2>/dev/null && pwd -P)
}

# The date before a yyyy-mm-dd date (reckoned in UTC, where no day is short).
day_before() { date -u -d "@$(($(date -u -d "$1" +%s) - 86400))" +%F; }

# same_day STORED FILE NAME: the entry NAME, extracted as the file STORED,
# was last changed on FILE's calendar day (local time). A time kept with
# two-second resolution may have been rounded up across midnight, so a
# stored 00:00:00 or 00:00:01 counts for the day before as well. Day number
# 060 is both 29 February and 1 March in some leap years: on 1 March an
# entry .060 from the 29 February just before is of the same day.
same_day() {
  local stored
  stored=$(date -d "@$(stat -c %Y -- "$1")" '+%F %T') || return 1
  same_day_as "$stored" "$2" "$3"
}

# same_day_as 'yyyy-mm-dd hh:mm:ss' FILE NAME: same_day, for an entry's time
# (local) as a listing gives it.
same_day_as() {
  local stored=$1 file_day
  file_day=$(date -d "@$(stat -c %Y -- "$2")" +%F) || return 1
  local days=" ${stored% *} "
  case ${stored#* } in 00:00:0[01]) days+="$(day_before "${stored% *}") " ;; esac
  local year=${file_day%%-*}
  [[ $3 == *.060 && $file_day == "$year-03-01" && $days == *" $year-02-29 "* ]] && return 0
  [[ $days == *" $file_day "* ]]
}

# The number of bytes before a file's first end-of-file mark (1Ah), or its
# whole size when it has none.
bytes_before_eof_mark() {
  local at
  at=$(LC_ALL=C grep -a -b -o -m 1 $'\x1a' -- "$1" | head -n 1)
  if [ -n "$at" ]; then echo "${at%%:*}"; else stat -c %s -- "$1"; fi
}

# read_entry ARCHIVE NAME DIR SIZE: extracts the entry NAME of SIZE bytes
# into DIR, a new directory; fails when it does not read back whole.
read_entry() {
  mkdir -- "$3" && extract_entry "$1" "$2" "$3" </dev/null >>"$work/output" 2>&1 &&
    [ -f "$3/$2" ] && [ "$(stat -c %s -- "$3/$2")" = "$4" ]
}

# combine STORED NEW OUT: the day-file rule. STORED holds the entry's bytes;
# when NEW begins with them (up to the first 1Ah, a final CR LF not counted)
# nothing is written and 1 returned; otherwise OUT gets the stored bytes up
# to the first 1Ah, a CR LF when they do not end with one, and then NEW,
# with NEW's time.
combine() {
  local kept ends=""
  kept=$(bytes_before_eof_mark "$1") || return 2
  [ "$kept" -ge 2 ] && ends=$(tail -c +"$((kept - 1))" -- "$1" | head -c 2 | od -An -tx1 | tr -d ' \n')
  local compared=$kept
  [ "$ends" = 0d0a ] && compared=$((kept - 2))
  if [ "$(stat -c %s -- "$2")" -ge "$compared" ] && cmp -s -n "$compared" -- "$1" "$2"; then
    return 1
  fi
  {
    head -c "$kept" -- "$1" &&
      { [ "$ends" = 0d0a ] || printf '\r\n'; } &&
      cat -- "$2"
  } >"$3" || return 2
  touch -r "$2" -- "$3" || return 2
}

# roll_back_journals DIR: has kormel-archiver put back every archive in DIR
# that a killed change left with a journal, and remove its dead work.
roll_back_journals() {
  local archiver=$libexec/kormel-archiver
  if [ ! -x "$archiver" ]; then say "kormel-archiver is missing from $libexec"; exit 1; fi
  if ! "$archiver" --recover "$1" </dev/null; then
    say "cannot roll back what a killed run left in $1: every archive there is left as it is"
    exit 1
  fi
}

# remove_left_work DIR: removes the work directories that killed runs left in
# DIR (a month archive's copy among them, so they would fill the disk).
# Each names the process that made it; one whose process still runs is
# another archiver's, now.
remove_left_work() {
  local left pid
  for left in "$1"/.kormel-archive.*; do
    [ -d "$left" ] || continue
    pid=$(cat -- "$left/pid" 2>/dev/null) || pid=""
    if [[ $pid =~ ^[0-9]+$ ]]; then
      [ -d "/proc/$pid" ] && continue
    elif [ -n "$(find "$left" -maxdepth 0 -mmin -60)" ]; then
      # Made this hour and not yet named: another archiver, just starting.
      continue
    fi
    rm -rf -- "$left"
  done
}

archive_file() {
  local archive=$1 file=$2 extension=$3
  local name=${file##*/} archive_name=${archive##*/}
  local file_dir archive_dir
  if [ ! -f "$file" ] || [ ! -r "$file" ]; then say "cannot read $file"; exit 1; fi
  file_dir=$(directory_of "$file") || { say "cannot reach the directory of $file"; exit 1; }
  archive_dir=$(directory_of "$archive") || { say "no directory for $archive"; exit 1; }
  if [ -z "$archive_name" ]; then say "no archive name in $archive"; exit 1; fi
  local target=$archive_dir/$archive_name
  if [ -e "$target" ] && [ ! -f "$target" ]; then say "$archive is not a file"; exit 1; fi
  roll_back_journals "$archive_dir"

  remove_left_work "$archive_dir"
  work=$(mktemp -d "$archive_dir/.kormel-archive.XXXXXX") || { say "cannot write in $archive_dir"; exit 1; }
  trap 'rm -rf -- "$work"' EXIT
  echo $$ >"$work/pid" || { say "cannot write in $archive_dir"; exit 1; }
  : >"$work/output"
  local copy=$work/archive.$extension
  local added=$file_dir/$name from_dir=$file_dir
  # The archive itself is only read until it is known how the day goes in.
  local stored=""
  if [ -e "$target" ]; then
    if ! stored=$(entry_size "$target" "$name" 2>>"$work/output"); then
      cat -- "$work/output" >&2
      say "cannot read the archive $archive: it is left as it is"
      exit 1
    fi
    if ! [[ $stored =~ ^[0-9]*$ ]]; then
      say "$archive holds more than one $name: it is left as it is"
      exit 1
    fi
    if [ -n "$stored" ]; then
      if ! read_entry "$target" "$name" "$work/stored" "$stored"; then
        cat -- "$work/output" >&2
        say "cannot read back $name from $archive: it is left as it is"
        exit 1
      fi
      if same_day "$work/stored/$name" "$file" "$name"; then
        combine "$work/stored/$name" "$file" "$work/$name"
        case $? in
          0) added=$work/$name from_dir=$work ;;
          1) ;;
          *) say "cannot put today's $name together in $archive_dir"; exit 1 ;;
        esac
      fi
      rm -rf -- "$work/stored"
    fi
  fi
  if [ -e "$target" ]; then
    cp -p -- "$target" "$copy" || { say "cannot copy $archive"; exit 1; }
  fi
  if ! (cd -- "$from_dir" && add_entry "$copy" "$name") </dev/null >>"$work/output" 2>&1; then
    cat -- "$work/output" >&2
    say "could not add $name to $archive"
    exit 1
  fi
  # The entry must read back as the bytes meant for it, and with a time of
  # their day, by which a later run today knows it for today's.
  local size listed
  size=$(stat -c %s -- "$added") || exit 1
  listed=$(entry_size "$copy" "$name" 2>>"$work/output")
  if [ "$listed" != "$size" ] || ! read_entry "$copy" "$name" "$work/check" "$size" ||
    ! cmp -s -- "$work/check/$name" "$added" || ! same_day "$work/check/$name" "$file" "$name"; then
    cat -- "$work/output" >&2
    say "$archive does not hold $name of $size bytes after adding it"
    exit 1
  fi
  mv -f -- "$copy" "$target" || { say "cannot put the new $archive in place"; exit 1; }
}

# size_by_7z TYPE ARCHIVE NAME: entry_size for a format 7-Zip reads.
size_by_7z() {
  7z l -slt -t"$1" -- "$2" | awk -v name="$3" '
    /^Path = / { path = substr($0, 8); next }
    path == name && /^Size = / { found++; size = substr($0, 8) }
    END { if (found == 1) print size; else if (found > 1) print "many" }'
  [ "${PIPESTATUS[0]}" = 0 ]
}
