#!/usr/bin/env bash
# scripts/wine-run.sh and the folder it is pointed at: a folder, file or link
# it did not make is refused and left exactly as it was; a prefix it began
# and never finished is made anew; the program's exit status comes back.
# Usage: wine_run_test.sh <scripts/wine-run.sh>
set -u
run=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What the refused place looks like afterwards, to compare with before.
snapshot() { (cd "$work" && find . -path ./ours -prune -o -print0 | sort -z | xargs -0 ls -ld --time-style=+%s); }

mkdir -p "$work/foreign/drive_c" "$work/elsewhere"
echo keep >"$work/foreign/drive_c/user-file"
echo keep >"$work/elsewhere/user-file"
echo keep >"$work/plain-file"
ln -s "$work/elsewhere" "$work/link"
mkdir "$work/empty"

# name of the place | what it is
cases=(
  "foreign|a folder of someone else's, with files"
  "empty|an empty folder"
  "plain-file|a file"
  "link|a link to someone else's folder"
)
for c in "${cases[@]}"; do
  name=${c%%|*} what=${c#*|}
  before=$(snapshot)
  err=$(DRAVIN_WINEPREFIX="$work/$name" "$run" cmd /c exit 0 2>&1 >/dev/null)
  rc=$?
  [ "$rc" = 1 ] || fail "$what: exit status $rc, not 1"
  case $err in
    *"$work/$name"*refusing*) ;;
    *) fail "$what: no clear refusal naming the folder: $err" ;;
  esac
  [ "$(snapshot)" = "$before" ] || fail "$what: something changed in or beside it"
done

# Begun by this script and never finished: made anew, the leftovers gone,
# while several callers start at once (as ctest starts them); each one gets
# its own program's exit status.
mkdir -p "$work/ours"
touch "$work/ours/.dravin-prefix" "$work/ours/leftover"
for code in 3 4 5 6 7; do
  (DRAVIN_WINEPREFIX="$work/ours" "$run" cmd /c exit $code </dev/null >"$work/out$code" 2>&1
   echo $? >"$work/rc$code") &
done
wait
for code in 3 4 5 6 7; do
  rc=$(cat "$work/rc$code")
  [ "$rc" = $code ] || fail "a caller's exit status came back as $rc, not $code: $(cat "$work/out$code")"
done
[ -f "$work/ours/.dravin-ready" ] && [ -f "$work/ours/system.reg" ] || fail "the unfinished prefix was not made anew"
[ -e "$work/ours/leftover" ] && fail "the unfinished prefix's leftovers are still there"

# Once made, it is used as it is.
touch "$work/ours/drive_c/kept"
DRAVIN_WINEPREFIX="$work/ours" "$run" cmd /c exit 0 </dev/null >/dev/null 2>&1 || fail "a ready prefix was not used"
[ -e "$work/ours/drive_c/kept" ] || fail "a ready prefix was made anew"

# The last caller's clean-up stops the X server it started, once Wine is done.
for _ in $(seq 300); do
  [ -e "$work/ours.run/xvfb.pid" ] || break
  sleep 0.1
done
[ -e "$work/ours.run/xvfb.pid" ] && fail "the X server of the prefix was left running"

[ "$failures" = 0 ] && echo "wine-run.sh: all cases passed"
[ "$failures" = 0 ]
