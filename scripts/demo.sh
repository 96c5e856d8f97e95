#!/usr/bin/env bash
# The main job on the built-in sample: installs what is missing, builds, and
# turns the sample into a handheld database, then shows it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build"
stage=$top/build/stage
if [ -x "$top/scripts/run-sample.sh" ]; then
  exec "$top/scripts/run-sample.sh" "$top/build"
fi
"$stage/tavrin-cli" dump "$stage/Resources.rs"
"$stage/tavrin-cli" string "$stage/Resources.rs" 1009
