# Shared by kormel's archivers PKZIP, LHA and ARJ; sourced, never run.
#
# Each archiver adds one file to one archive under the file's bare name,
# replacing an entry of that name, and exits 0 only once a reader has shown
# that the archive holds the file with its current size. The work is done on
# a copy in a hidden directory beside the archive, which takes the archive's
# place only when it has been checked: a failure leaves the old archive, with
# the days it already holds, as it was.
#
# The sourcing script sets ARCHIVER (its own name, for messages) and defines
#   add_entry ARCHIVE NAME       adds NAME, in the current directory, to ARCHIVE
#   holds_entry ARCHIVE NAME SIZE  succeeds when ARCHIVE holds NAME of SIZE bytes
# and then calls archive_file ARCHIVE FILE EXTENSION.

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
  if [ -e "$target" ]; then
    cp -p -- "$target" "$copy" || { say "cannot copy $archive"; exit 1; }
  fi
  if ! (cd -- "$file_dir" && add_entry "$copy" "$name") </dev/null >"$work/output" 2>&1; then
    cat -- "$work/output" >&2
    say "could not add $name to $archive"
    exit 1
  fi
  local size
  size=$(stat -c %s -- "$file") || exit 1
  if ! holds_entry "$copy" "$name" "$size" </dev/null 2>>"$work/output"; then
    cat -- "$work/output" >&2
    say "$archive does not hold $name of $size bytes after adding it"
    exit 1
  fi
  mv -f -- "$copy" "$target" || { say "cannot put the new $archive in place"; exit 1; }
}

# holds_by_7z ARCHIVE NAME SIZE: the 7-Zip listing shows the entry.
holds_by_7z() {
  7z l -slt -- "$1" | awk -v name="$2" -v size="$3" '
    /^Path = / { path = substr($0, 8) }
    /^Size = / { if (path == name && substr($0, 8) == size) found = 1 }
    END { exit !found }'
}
