#!/usr/bin/env bash
# make-msi.sh STAGE VERSION OUTPUT.msi: the Windows installer of the tree
# STAGE (what `cmake --install` puts in a package: kormel.exe, libexec\, the
# texts, examples\), made with wixl. It installs that tree into
# %ProgramFiles%\kormel and adds the folder to the end of the system Path;
# uninstalling removes both, and nothing else was written.
#
# wixl writes no Environment table, so the Path entry and the two standard
# actions that set and remove it are added to its package with msibuild.
set -euo pipefail
stage=$(cd "$1" && pwd) version=$2 output=$(realpath -m "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same upgrade code for every version: a newer package replaces an older.
upgrade_code=8a3f6c1e-52d4-4b7a-9e0f-2c6d8b1a7e43
component_ids=()
n=0

# emit_directory DIR INDENT: the Component of each file of DIR, then each
# folder of DIR as a Directory of its own.
emit_directory() {
  local dir=$1 indent=$2 entry
  for entry in "$dir"/*; do
    [ -f "$entry" ] || continue
    n=$((n + 1))
    component_ids+=("file$n")
    printf '%s<Component Id="file%d" Guid="*" Win64="yes">\n' "$indent" "$n"
    printf '%s  <File Id="file%d" Name="%s" Source="%s" KeyPath="yes"/>\n' "$indent" "$n" \
      "$(basename "$entry")" "${entry#./}"
    printf '%s</Component>\n' "$indent"
  done
  for entry in "$dir"/*; do
    [ -d "$entry" ] || continue
    n=$((n + 1))
    printf '%s<Directory Id="dir%d" Name="%s">\n' "$indent" "$n" "$(basename "$entry")"
    emit_directory "$entry" "$indent  "
    printf '%s</Directory>\n' "$indent"
  done
}

{
  cat <<HEAD
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="kormel $version" Language="1033" Version="$version.0"
           Manufacturer="kormel" UpgradeCode="$upgrade_code">
    <Package InstallerVersion="500" Compressed="yes" InstallScope="perMachine"
             Description="kormel: daily split and archive of a FidoNet mailer log"/>
    <Media Id="1" Cabinet="kormel.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="kormel">
HEAD
  # wixl takes each file's source relative to the folder it runs in.
  cd "$stage"
  emit_directory . "          "
  # The Path entry belongs to a component of its own that holds no file.
  cat <<TAIL
          <Component Id="path" Guid="4d1b7e2a-9c3f-4a68-b5e0-7f2a1c9d3e56" Win64="yes">
            <CreateFolder/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="kormel" Level="1">
TAIL
  for id in "${component_ids[@]}" path; do printf '      <ComponentRef Id="%s"/>\n' "$id"; done
  cat <<END
    </Feature>
  </Product>
</Wix>
END
} >"$work/kormel.wxs"

(cd "$stage" && wixl -a x64 -o "$work/kormel.msi" "$work/kormel.wxs")

# The system Path (*), set at install (=) and given back at removal (-),
# with the folder appended ([~];) to what the Path already holds.
printf 'Environment\tName\tValue\tComponent_\r\ns72\tl255\tL255\ts72\r\nEnvironment\tEnvironment\r\n' \
  >"$work/Environment.idt"
printf 'Path\t=-*Path\t[~];[INSTALLDIR]\tpath\r\n' >>"$work/Environment.idt"
(
  cd "$work"
  msiinfo export kormel.msi InstallExecuteSequence >InstallExecuteSequence.idt
  printf 'RemoveEnvironmentStrings\t\t3300\r\nWriteEnvironmentStrings\t\t5200\r\n' >>InstallExecuteSequence.idt
  msibuild kormel.msi -i InstallExecuteSequence.idt -i Environment.idt
)
mv "$work/kormel.msi" "$output"
