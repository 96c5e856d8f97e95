#!/usr/bin/env bash
# Configures and builds Tavrin. Usage: scripts/build.sh [BUILD-DIR] [CMAKE-OPTIONS...]
# The default build folder is build/; everything a run needs lands in BUILD-DIR/stage.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
# Developers and CI build with warnings as errors; a later option overrides.
cmake -G Ninja -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_WERROR=ON "$@"
cmake --build "$dir" -j "$jobs"
