# An XFS file system on a loop device, for the benchmarks that time kormel
# where the file system shares blocks between files; sourced, never run.
#
#   xfs_loop_up MIB   makes an XFS image of MIB MiB (reflinks on) under
#                     $TMPDIR (or /tmp), mounts it through a loop device and
#                     sets XFS_DIR to a directory in it; returns 1, with the
#                     reason in XFS_SKIPPED, where that cannot be done (not
#                     root, no mkfs.xfs, loop devices or mounts refused)
#   xfs_loop_down     unmounts and removes it; safe to call when not up
# The caller calls xfs_loop_down on every way out (an EXIT trap).

XFS_DIR=""
XFS_SKIPPED=""
xfs_loop_base=""

xfs_loop_up() {
  local mib=$1
  if [ "$(id -u)" != 0 ]; then XFS_SKIPPED="not root: a loop device needs root"; return 1; fi
  if ! command -v mkfs.xfs >/dev/null; then XFS_SKIPPED="mkfs.xfs is not installed (Debian package xfsprogs)"; return 1; fi
  xfs_loop_base=$(mktemp -d "${TMPDIR:-/tmp}/kormel-xfs.XXXXXX") || { XFS_SKIPPED="no room for the image"; return 1; }
  mkdir "$xfs_loop_base/mnt"
  local why
  if ! truncate -s "${mib}M" "$xfs_loop_base/image" ||
    ! why=$(mkfs.xfs -q -m reflink=1 "$xfs_loop_base/image" 2>&1); then
    XFS_SKIPPED="mkfs.xfs failed: ${why:-no room for the image}"
    xfs_loop_down
    return 1
  fi
  if ! why=$(mount -o loop "$xfs_loop_base/image" "$xfs_loop_base/mnt" 2>&1); then
    XFS_SKIPPED="loop devices or mounts are refused here: $why"
    xfs_loop_down
    return 1
  fi
  mkdir "$xfs_loop_base/mnt/work"
  XFS_DIR=$xfs_loop_base/mnt/work
}

xfs_loop_down() {
  [ -n "$xfs_loop_base" ] || return 0
  if mountpoint -q "$xfs_loop_base/mnt"; then umount "$xfs_loop_base/mnt" || return 1; fi
  rm -rf "$xfs_loop_base"
  xfs_loop_base=""
  XFS_DIR=""
}
