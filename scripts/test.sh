#!/usr/bin/env bash
# Installs what is missing, builds Tavrin with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test (the harness starts and stops
# the database servers itself), builds the Release configuration once (the
# optimiser finds warnings the debug build does not), then runs the fuzz
# targets for a bounded time.
# The shared public fixtures are required: TAVRIN_FIXTURES_DIR (default
# ../shared/fixtures beside the checkout) must hold them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
fixtures=${TAVRIN_FIXTURES_DIR:-$top/../shared/fixtures}
if [ ! -f "$fixtures/MANIFEST.tsv" ]; then
  echo "test.sh: the shared test fixtures are missing (no $fixtures/MANIFEST.tsv); set TAVRIN_FIXTURES_DIR" >&2
  exit 1
fi
fixtures=$(cd "$fixtures" && pwd)
"$top/scripts/setup.sh"
dir=$top/build-asan
"$top/scripts/build.sh" "$dir" -DTAVRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DTAVRIN_REQUIRE_FIXTURES=ON "-DTAVRIN_FIXTURES_DIR=$fixtures"
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
"$top/scripts/build.sh" "$top/build-release" -DCMAKE_BUILD_TYPE=Release
"$top/scripts/fuzz.sh" "${TAVRIN_FUZZ_SECONDS:-15}"
