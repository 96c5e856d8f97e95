#!/usr/bin/env bash
# Starts the staged Installer from a folder that holds none of its files, on a
# private X display, and checks that it found its own files beside itself:
# its window carries the title from its string database, and it created
# nothing in the folder it was started from.
# Usage: started-elsewhere.sh STAGE-FOLDER WORK-FOLDER
# Exit 77 (skipped) when Xvfb or xdotool is not installed.
set -euo pipefail
stage=$1
work=$2
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work/elsewhere" "$HOME"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
installer=
cleanup() {
  local status=$?
  if [ -n "$installer" ]; then kill "$installer" 2>/dev/null; wait "$installer" 2>/dev/null || true; fi
  kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true
  exit $status
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

(cd "$work/elsewhere" && QT_QPA_PLATFORM=xcb exec "$stage/Installer" >"$work/installer.log" 2>&1) &
installer=$!
title="Mobile Tavrin Setup"
for _ in $(seq 150); do
  if xdotool search --name "^$title\$" >/dev/null 2>&1; then
    leftovers=$(ls -A "$work/elsewhere")
    if [ -n "$leftovers" ]; then
      echo "the Installer created files in the folder it was started from: $leftovers"
      exit 1
    fi
    echo "the Installer started from another folder shows \"$title\""
    exit 0
  fi
  kill -0 "$installer" 2>/dev/null || { echo "the Installer ended"; cat "$work/installer.log"; exit 1; }
  sleep 0.1
done
echo "no window titled \"$title\": the Installer did not find its string database"
xdotool search --name '.*' getwindowname %@ 2>/dev/null || true
exit 1
