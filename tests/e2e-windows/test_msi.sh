# The installer kormel-2.30-win64.msi under wine's msiexec: installed into
# %ProgramFiles%\kormel with what the packages hold and put on the system
# Path, kormel run from there by its bare name on the sample, then removed
# with nothing left in Program Files or on the Path. It runs in a copy of
# the build's wine prefix, so that no other suite ever sees an installed
# kormel.
source "$(dirname "$0")/lib.sh"
BUILD_DIR=$(dirname "$KORMEL")
SAMPLES=$WINDOWS_E2E_DIR/../../samples
msi=$(ls "$BUILD_DIR"/kormel-*-win64.msi 2>/dev/null | head -1)
STAGE=$BUILD_DIR/msi-stage

INSTALL_ROOT=""
msi_cleanup() {
  if [ -n "$INSTALL_ROOT" ]; then
    WINEPREFIX="$INSTALL_ROOT/wine" wineserver -k 2>/dev/null
    rm -rf "$INSTALL_ROOT"
  fi
  windows_cleanup
}
trap msi_cleanup EXIT

# in_prefix COMMAND...: the command with the copy's prefix and its wineserver.
in_prefix() { env WINEPREFIX="$INSTALL_ROOT/wine" "$@"; }
ENVIRONMENT_KEY='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# system_path: the system Path as the registry holds it, one entry a line,
# without empty entries.
system_path() {
  in_prefix wine reg query "$ENVIRONMENT_KEY" /v PATH </dev/null 2>/dev/null |
    tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p' | tr ';' '\n' | sed '/^$/d'
}

windows_test "msiexec installs kormel into Program Files and onto the Path, runs it, removes it without a trace"
if [ -z "$msi" ] || [ ! -d "$STAGE" ]; then
  fail "no installer beside $KORMEL (the build makes kormel-*-win64.msi and msi-stage)"
elif with_7zip; then
  INSTALL_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/kormel-e2e-msi.XXXXXX")
  # Without the copy's drive D: and its note of the build's wineserver.
  cp -a "$WINEPREFIX" "$INSTALL_ROOT/wine" && rm -f "$INSTALL_ROOT/wine/dosdevices/d:" "$INSTALL_ROOT/wine/wineserver"
  in_prefix wineserver -p60
  programs=$INSTALL_ROOT/wine/drive_c/Program\ Files
  system_path >path.before
  grep -qi kormel path.before && fail "kormel is on the Path before the install"

  in_prefix timeout 300 wine msiexec /i "$(windows_name "$msi")" /qn >install.out 2>&1 </dev/null
  status=$?
  [ "$status" = 0 ] || fail "msiexec /i exited $status: $(head -c 300 install.out)"
  # The archivers are kormel's one program under its three names.
  [ "$(cd "$programs/kormel/libexec" && ls | tr '\n' ' ')" = "ARJ.EXE LHA.EXE PKZIP.EXE " ] ||
    fail "libexec holds $(ls "$programs/kormel/libexec" | tr '\n' ' ')"
  cmp -s "$programs/kormel/libexec/PKZIP.EXE" "$programs/kormel/libexec/LHA.EXE" &&
    cmp -s "$programs/kormel/libexec/PKZIP.EXE" "$programs/kormel/libexec/ARJ.EXE" ||
    fail "PKZIP.EXE, LHA.EXE and ARJ.EXE are not one program"
  # Every file of the packages, byte for byte, and nothing else.
  diff <(cd "$STAGE" && find . -type f | sort) <(cd "$programs/kormel" && find . -type f | sort) >tree.diff ||
    fail "Program Files\\kormel is not what the packages hold: $(head -c 400 tree.diff)"
  while IFS= read -r file; do
    cmp -s "$STAGE/$file" "$programs/kormel/$file" || fail "$file differs from the package's"
  done < <(cd "$STAGE" && find . -type f)
  system_path >path.installed
  grep -qix 'C:\\Program Files\\kormel\\\?' path.installed ||
    fail "the Path does not end in the installed folder: $(tr '\n' ';' <path.installed)"
  [ "$(grep -vix 'C:\\Program Files\\kormel\\\?' path.installed)" = "$(cat path.before)" ] ||
    fail "the install changed the Path beyond its own entry: $(tr '\n' ';' <path.installed)"

  # The bare name, through cmd.exe: kormel.exe from the Path the install set.
  mkdir -p node/LOGS
  cp "$SAMPLES/ACTIVITY.LOG" "$SAMPLES/kormel.cfg" node/
  (cd node && in_prefix env WINEPATH="$(windows_name "$SEVEN_ZIP_DIR")" timeout 120 "$AT_DATE" "1996-03-16 10:00:00" \
    wine cmd /c kormel >screen 2>stderr </dev/null)
  expect_grep node/screen 'Done!'
  expect_content <(zip_entry node/LOGS/FDLOG03.ZIP FDLOG.076) <"$SAMPLES/ACTIVITY.LOG"
  [ ! -s node/stderr ] || fail "standard error: $(head -c 300 node/stderr)"

  in_prefix timeout 300 wine msiexec /x "$(windows_name "$msi")" /qn >remove.out 2>&1 </dev/null
  status=$?
  [ "$status" = 0 ] || fail "msiexec /x exited $status: $(head -c 300 remove.out)"
  [ ! -e "$programs/kormel" ] || fail "Program Files\\kormel is left: $(cd "$programs" && find kormel | head -5)"
  # wine's msiexec leaves the separator it added; the entries are as before.
  system_path >path.after
  expect_content path.after path.before
fi

summary
