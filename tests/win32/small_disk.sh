#!/bin/sh
# Runs the Windows save test's small-disk cases under Wine with a 64 KiB
# tmpfs as the disk, in a mount namespace of their own, with a Wine prefix of
# their own laid over the shared one (so its wineserver sees the same mounts).
# Also the cases whose result only the host shows: files of modes 0600 and
# 0640 keep their modes, a link stays a link and its target gets the bytes,
# a dangling link gets its target created.
# Exit 77, a skip, where the machine cannot mount.
# Usage: small_disk.sh <wine-run.sh> <save_test.exe>
set -eu
run=$1
exe=$2
if [ "${DRAVIN_SMALL_DISK_INSIDE:-}" != 1 ]; then
  # The shared prefix exists once any Wine program has run through the script.
  "$run" "$exe" --gtest_list_tests >/dev/null
  unshare -m --propagation private true 2>/dev/null || { echo "no mount namespace here: skipped"; exit 77; }
  export DRAVIN_SMALL_DISK_INSIDE=1
  exec unshare -m --propagation private "$0" "$@"
fi

shared=${DRAVIN_WINEPREFIX:-$(cd "$(dirname "$run")/.." && pwd)/build/windows/wineprefix}
work=$(mktemp -d /tmp/dravin-small-disk-XXXXXX)
mkdir "$work/disk" "$work/upper" "$work/work" "$work/prefix"
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$work/disk" || { echo "cannot mount a tmpfs: skipped"; exit 77; }
mount -t overlay overlay -o "lowerdir=$shared,upperdir=$work/upper,workdir=$work/work" "$work/prefix" ||
  { echo "cannot lay a prefix over the shared one: skipped"; exit 77; }
kept=$work/kept
mkdir "$kept"
echo old >"$kept/private.txt"; chmod 0600 "$kept/private.txt"
echo old >"$kept/group.txt"; chmod 0640 "$kept/group.txt"
echo old >"$kept/real.txt"; ln -s real.txt "$kept/link.txt"
ln -s made.txt "$kept/dangling.txt"
rc=0
DRAVIN_WINEPREFIX=$work/prefix DRAVIN_SMALL_DISK="Z:$(echo "$work/disk" | tr / '\\')" \
  "$run" "$exe" --gtest_filter='*SmallDisk*' >"$work/out" 2>&1 || rc=$?
cat "$work/out"
# A filter that matches nothing must not pass.
grep -q 'Running [1-9][0-9]* tests' "$work/out" || { echo "no small-disk case ran"; rc=1; }
check() { "$@" || { echo "on the host, not true: $*"; rc=1; }; }
check [ "$(stat -c %a "$kept/private.txt")" = 600 ]
check [ "$(stat -c %a "$kept/group.txt")" = 640 ]
check [ -L "$kept/link.txt" ]
check [ -L "$kept/dangling.txt" ]
for f in private group real made; do
  check [ -f "$kept/$f.txt" ]
  check [ "$(cat "$kept/$f.txt" 2>/dev/null)" != old ]
done
check [ "$(ls -A "$kept" | wc -l)" = 6 ]
WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
umount -l "$work/prefix" "$work/disk"
rm -rf "$work"
exit $rc
