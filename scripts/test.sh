#!/usr/bin/env bash
# Installs what is missing, builds Tavrin with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test (the harness starts and stops
# the database servers itself), then runs the fuzz targets for a bounded time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
dir=$top/build-asan
"$top/scripts/build.sh" "$dir" -DTAVRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
"$top/scripts/fuzz.sh" "${TAVRIN_FUZZ_SECONDS:-15}"
