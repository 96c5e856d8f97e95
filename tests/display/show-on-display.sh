#!/usr/bin/env bash
# Starts the staged desktop program on a real X display (a private Xvfb
# server with a window manager, see run-on-display.sh) and checks that it
# shows its main window and ends cleanly.
# Usage: show-on-display.sh STAGE-FOLDER WORK-FOLDER
# Exit 77 (skipped) when the display tools are not installed.
set -euo pipefail
stage=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
[ -n "${HOME:-}" ] && mkdir -p "$HOME"
export TAVRIN_DEVICE_STORE=$work/devices
# A connected phone, so start-up does not stop at the "No device connected" box.
"$stage/tavrin-devices" add-phone "Display phone" --serial 1 >/dev/null

cd "$stage"
status=0
TAVRIN_QUIT_WHEN_SHOWN=1 "$here/run-on-display.sh" "$work" timeout 60 ./Tavrin >"$work/tavrin.log" 2>&1 || status=$?
if [ $status -eq 77 ]; then
  cat "$work/tavrin.log"
  exit 77
fi
if [ $status -ne 0 ]; then
  echo "Tavrin on a private display ended with $status"
  cat "$work/tavrin.log"
  exit 1
fi
echo "Tavrin showed its main window on a private display"
