#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb, 1600 x 900) with a window
# manager (openbox), so the program under test gets real focus, real
# window activation and real mouse and keyboard events (xdotool).
# Usage: run-on-display.sh WORK-FOLDER COMMAND [ARGUMENTS...]
# Exit 77 (skipped) when Xvfb, openbox or xdotool is not installed.
set -euo pipefail
work=$1
shift
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done
mkdir -p "$work"
[ -n "${HOME:-}" ] && mkdir -p "$HOME"
[ -n "${XDG_CONFIG_HOME:-}" ] && mkdir -p "$XDG_CONFIG_HOME"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=$(head -1 "$work/display")
[ -n "$display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$display"

# openbox with its built-in defaults (no user configuration is read from
# the test's own XDG folders).
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
  echo "the window manager did not start"
  cat "$work/openbox.log"
  exit 1
}

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit $status
