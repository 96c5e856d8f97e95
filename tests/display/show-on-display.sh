#!/usr/bin/env bash
# Starts the staged desktop program on a real X display (a private Xvfb
# server) and checks that it shows its main window and ends cleanly.
# Usage: show-on-display.sh STAGE-FOLDER WORK-FOLDER
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
stage=$1
work=$2
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
[ -n "${HOME:-}" ] && mkdir -p "$HOME"
export TAVRIN_DEVICE_STORE=$work/devices
# A connected phone, so start-up does not stop at the "No device connected" box.
"$stage/tavrin-devices" add-phone "Display phone" --serial 1 >/dev/null

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=$(head -1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

cd "$stage"
status=0
DISPLAY=":$display" QT_QPA_PLATFORM=xcb TAVRIN_QUIT_WHEN_SHOWN=1 timeout 60 ./Tavrin >"$work/tavrin.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
  echo "Tavrin on display :$display ended with $status"
  cat "$work/tavrin.log"
  exit 1
fi
echo "Tavrin showed its main window on display :$display"
