#!/usr/bin/env bash
# Runs a Windows program under Wine:
#
#   scripts/wine-run.sh <program.exe> [args...]
#
# The exit status is the program's; its output goes to this script's output.
# Arguments are passed on unchanged (Wine sees the Linux file system as drive
# Z:, so Z:\tmp\x is /tmp/x). ctest uses this script as the emulator of the
# Windows build, so several copies may run at once.
#
# Wine prefix: $DRAVIN_WINEPREFIX, or else build/windows/wineprefix in this
# source tree. It is created once, by the first caller (`wineboot -i`, without
# the Mono and Gecko installers); the others wait for it (flock).
# A folder at that place that this script did not make is refused, never
# used or deleted: the marker .dravin-prefix (or .dravin-ready, once it is
# complete) inside says the script made it.
# Debug output of Wine is off (WINEDEBUG=-all).
#
# Locale: Wine maps Windows file names to Linux ones in the character set of
# the caller's locale; in a non-UTF-8 one (a shell started with no LANG runs
# in POSIX) every non-ASCII name fails, so such a caller's is replaced by
# C.UTF-8, as a desktop session would have it.
#
# Display: with DISPLAY set, the program uses that X server. Without, all
# callers of one prefix share one Xvfb (1280x1024x24, -nolisten tcp): the first
# starts it on a free display number, and once the last has finished and the
# prefix's wineserver has exited, it is stopped.
#
# Every Wine process of a prefix should be started through this script (or
# given a prefix of its own), so that the shared X server is not stopped while
# that prefix's Wine desktop still uses it. State lives in <prefix>.run/.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${DRAVIN_WINEPREFIX:-$root/build/windows/wineprefix}
state=$prefix.run
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all

if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  if [ -n "${LC_ALL:-}" ]; then export LC_ALL=C.UTF-8; else export LC_CTYPE=C.UTF-8; fi
fi

# Refuses a prefix folder that this script did not make. Checked first
# before anything is written beside a folder that has no state folder yet,
# then under the lock, where another caller may have been making it.
refuse_foreign() {
  if { [ -e "$prefix" ] || [ -L "$prefix" ]; } && [ ! -f "$prefix/.dravin-prefix" ] \
     && [ ! -f "$prefix/.dravin-ready" ]; then
    echo "wine-run.sh: $prefix already exists and was not made by this script; refusing to use or delete it." >&2
    echo "Set DRAVIN_WINEPREFIX to a folder that does not exist yet, or remove that one yourself." >&2
    exit 1
  fi
}
[ "${1:-}" = --reap ] || [ -d "$state" ] || refuse_foreign

mkdir -p "$state/users"
exec 9>"$state/lock"

# Forgets callers that ended without signing off (killed on a timeout).
prune_users() {
  local f
  for f in "$state"/users/*; do
    [ -e "$f" ] || continue
    kill -0 "${f##*/}" 2>/dev/null || rm -f "$f"
  done
}

users_left() {
  local f
  for f in "$state"/users/*; do
    [ -e "$f" ] && return 0
  done
  return 1
}

# The shared Xvfb's pid, if it still runs.
xvfb_pid() {
  local pid
  pid=$(cat "$state/xvfb.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = Xvfb ] && echo "$pid"
}

# Hidden mode, started detached by the last caller: once Wine has shut
# down, stop the shared Xvfb unless somebody has started using it again.
if [ "${1:-}" = --reap ]; then
  wineserver -w
  flock 9
  prune_users
  if ! users_left && [ "$(xvfb_pid)" = "$2" ]; then
    kill "$2" 2>/dev/null
    rm -f "$state/xvfb.pid" "$state/display"
  fi
  exit 0
fi

if [ $# -lt 1 ]; then
  echo "usage: $0 <program.exe> [args...]" >&2
  exit 2
fi

flock 9

refuse_foreign
if [ ! -f "$prefix/.dravin-ready" ]; then
  # Made by this script but never finished (its wineboot was interrupted).
  [ -f "$prefix/.dravin-prefix" ] && rm -rf "$prefix"
  mkdir -p "$prefix" && touch "$prefix/.dravin-prefix" || exit 1
  (
    unset DISPLAY
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
    wineserver -w
  ) </dev/null >"$state/wineboot.log" 2>&1
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine-run.sh: could not create the Wine prefix $prefix (see $state/wineboot.log)" >&2
    exit 1
  fi
  touch "$prefix/.dravin-ready"
fi

prune_users
if [ -z "${DISPLAY:-}" ]; then
  if ! pid=$(xvfb_pid); then
    rm -f "$state/display"
    # -displayfd picks a free display number and reports it once it listens.
    setsid Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp \
      8>"$state/display" </dev/null >/dev/null 2>&1 9>&- &
    pid=$!
    echo "$pid" >"$state/xvfb.pid"
    for _ in $(seq 100); do
      grep -q '^[0-9]' "$state/display" 2>/dev/null && break
      sleep 0.1
    done
  fi
  number=$(head -n 1 "$state/display" 2>/dev/null)
  if [ -z "$number" ]; then
    echo "wine-run.sh: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=:$number
fi
touch "$state/users/$$"
flock -u 9

wine "$@" 9>&-
rc=$?

flock 9
rm -f "$state/users/$$"
prune_users
if ! users_left && pid=$(xvfb_pid); then
  setsid "$0" --reap "$pid" </dev/null >/dev/null 2>&1 9>&- &
fi
exit "$rc"
