# Shared by kormel's archivers PKZIP, LHA and ARJ; sourced, never run.
#
# Each archiver adds one day file to one archive under the file's bare name
# and exits 0 only once a reader has shown that the archive holds exactly the
# bytes meant for that entry. The work is done on a copy in a hidden
# directory beside the archive, which takes the archive's place only when it
# has been checked: a failure leaves the old archive, with the days it
# already holds, as it was. An existing archive that cannot be read is never
# touched.
#
# An entry of the same name that was stored on the same calendar day as the
# new file (the day of a run earlier today) is not simply replaced, since
# that run may have deleted the mailer log it came from: when the new file
# begins with what the entry holds, the log was read again and the new file
# replaces the entry; otherwise the new file is stored behind the entry's
# bytes. An entry from another day is replaced.
#
# The sourcing script sets ARCHIVER (its own name, for messages) and defines
#   add_entry ARCHIVE NAME    adds NAME, in the current directory, to ARCHIVE
#   list_entry ARCHIVE NAME   prints "SIZE YYYY-MM-DD HH:MM:SS" for the entry
#                             NAME (its local modification time), "many" when
#                             more than one entry has that name, nothing when
#                             none has; fails when ARCHIVE cannot be read
#   entry_bytes ARCHIVE NAME  writes the entry's bytes to standard output,
#                             failing on any read or CRC error
# and then calls archive_file ARCHIVE FILE EXTENSION. The hooks may use the
# work directory, $work.

say() { printf '%s: %s\n' "$ARCHIVER" "$*" >&2; }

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

# same_day STORED FILE NAME: the entry NAME, stored at the local time STORED
# ("YYYY-MM-DD HH:MM:SS"), was last changed on FILE's calendar day. A time
# kept with two-second resolution may have been rounded up across midnight,
# so a stored 00:00:00 or 00:00:01 counts for the day before as well. Day
# number 060 is both 29 February and 1 March in some leap years: on 1 March
# an entry .060 from the 29 February just before is of the same day.
same_day() {
  local stored_day=${1%% *} clock=${1#* } file_day
  file_day=$(date -d "@$(stat -c %Y -- "$2")" +%F) || return 1
  local days=" $stored_day "
  case $clock in 00:00:0[01]) days+="$(day_before "$stored_day") " ;; esac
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

# entry_holds ARCHIVE NAME FILE: the entry NAME reads back as FILE's bytes.
entry_holds() {
  entry_bytes "$1" "$2" | cmp -s - "$3"
  local read=${PIPESTATUS[0]} compared=${PIPESTATUS[1]}
  [ "$read" = 0 ] && [ "$compared" = 0 ]
}

# stored_entry ARCHIVE NAME: list_entry, with its answer checked; stops on
# anything but an entry of one size and time, or none.
stored_entry() {
  local listing
  if ! listing=$(list_entry "$1" "$2" 2>/dev/null); then
    say "cannot read the archive $archive: it is left as it is"
    exit 1
  fi
  if [ -n "$listing" ] && ! [[ $listing =~ ^[0-9]+\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
    say "cannot tell which entry $2 in $archive is, or when it was stored"
    exit 1
  fi
  printf '%s' "$listing"
}

# combine STORED NEW OUT: the day-file rule. STORED holds the entry's bytes;
# when NEW begins with them (up to the first 1Ah, a final CR LF not counted)
# nothing is written and 1 returned; otherwise OUT gets the stored bytes up
# to the first 1Ah, a CR LF when they do not end with one, and then NEW.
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

  work=$(mktemp -d "$archive_dir/.kormel-archive.XXXXXX") || { say "cannot write in $archive_dir"; exit 1; }
  trap 'rm -rf -- "$work"' EXIT
  local copy=$work/archive.$extension
  local added=$file_dir/$name from_dir=$file_dir
  if [ -e "$target" ]; then
    cp -p -- "$target" "$copy" || { say "cannot copy $archive"; exit 1; }
    local stored
    stored=$(stored_entry "$copy" "$name") || exit 1
    if [ -n "$stored" ] && same_day "${stored#* }" "$file" "$name"; then
      local old=$work/stored
      if ! entry_bytes "$copy" "$name" >"$old" 2>"$work/output" ||
        [ "$(stat -c %s -- "$old")" != "${stored%% *}" ]; then
        cat -- "$work/output" >&2
        say "cannot read back today's $name from $archive: it is left as it is"
        exit 1
      fi
      combine "$old" "$file" "$work/$name"
      case $? in
        0) added=$work/$name from_dir=$work ;;
        1) ;;
        *) say "cannot put today's $name together in $archive_dir"; exit 1 ;;
      esac
      rm -f -- "$old"
    fi
  fi
  if ! (cd -- "$from_dir" && add_entry "$copy" "$name") </dev/null >"$work/output" 2>&1; then
    cat -- "$work/output" >&2
    say "could not add $name to $archive"
    exit 1
  fi
  # The entry must read back as the bytes meant for it, and carry a time of
  # their day, by which a later run today knows it for today's.
  local size listed
  size=$(stat -c %s -- "$added") || exit 1
  listed=$(list_entry "$copy" "$name" 2>>"$work/output")
  if [ "${listed%% *}" != "$size" ] || ! same_day "${listed#* }" "$file" "$name" ||
    ! entry_holds "$copy" "$name" "$added" </dev/null 2>>"$work/output"; then
    cat -- "$work/output" >&2
    say "$archive does not hold $name of $size bytes after adding it"
    exit 1
  fi
  mv -f -- "$copy" "$target" || { say "cannot put the new $archive in place"; exit 1; }
}

# list_by_7z TYPE ARCHIVE NAME: list_entry for a format 7-Zip reads.
list_by_7z() {
  7z l -slt -t"$1" -- "$2" | awk -v name="$3" '
    /^Path = / { path = substr($0, 8); size = ""; next }
    path != name { next }
    /^Size = / { size = substr($0, 8) }
    /^Modified = / { found++; modified = substr($0, 12, 19); entry = size " " modified }
    END { if (found == 1) print entry; else if (found > 1) print "many" }'
  [ "${PIPESTATUS[0]}" = 0 ]
}

# bytes_by_7z TYPE ARCHIVE NAME: entry_bytes for a format 7-Zip reads.
bytes_by_7z() { 7z x -so -t"$1" -- "$2" "$3"; }
