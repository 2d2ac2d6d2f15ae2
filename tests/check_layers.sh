#!/bin/bash
# Fails when a source file includes a header of a layer above its own.
#
# The folders of src/ are layers, lowest first: platform, base, files, then
# run, log and archive side by side (none includes another), then driver,
# and main.cpp on top. A file may include its own folder and the folders below.
# Only platform/ may include the host's own headers. The libraries link in
# the same order, but a header-only include the wrong way would still build;
# this catches it. Usage: check_layers.sh SOURCE_DIR
set -u
root=${1:-$(dirname "$0")/..}
cd "$root/src" || exit 2

declare -A rank=([platform]=0 [base]=1 [files]=2 [run]=3 [log]=3 [archive]=3 [driver]=4)
host_headers='unistd\.h|fcntl\.h|dirent\.h|sys/|windows\.h|winbase\.h|io\.h|direct\.h|spawn\.h|termios\.h|signal\.h|pwd\.h|grp\.h|poll\.h'

bad=0
complain() {
  echo "$1:$2: $3"
  bad=1
}

for file in main.cpp */*.cpp */*.h; do
  layer=${file%%/*}
  [[ $file == main.cpp ]] && layer=main
  if [[ $layer != main && -z ${rank[$layer]+x} ]]; then
    complain "$file" 0 "folder $layer is no layer"
    continue
  fi
  own=${rank[$layer]:-5}
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      target=${header%%/*}
      if [[ $header != */* ]]; then
        # A helper of the tests' own (tests/unit); production code has none.
        [[ $file == *_test.cpp ]] || complain "$file" "$line" "\"$header\" is not rooted at a layer"
        continue
      fi
      if [[ -z ${rank[$target]+x} ]]; then
        complain "$file" "$line" "\"$header\" is in no layer"
      elif [[ $target != "$layer" ]] && ((rank[$target] >= own)); then
        complain "$file" "$line" "$layer includes \"$header\", which is not below it"
      fi
    elif [[ $layer != platform && $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<($host_headers) ]]; then
      complain "$file" "$line" "only platform/ includes the host's headers"
    fi
  done < "$file"
done

# The check itself must see the layers: a tree it cannot read passes nothing.
[[ -f main.cpp && -d platform && -d driver ]] || { echo "no source tree at $root"; exit 2; }
((bad == 0)) && echo "every include goes down"
exit $bad
