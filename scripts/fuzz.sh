#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time over
# its corpus (crash inputs kept in the corpus are replayed as regression cases).
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 15)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
dir=$top/build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
cmake -G Ninja -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_FUZZ=ON -DTAVRIN_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
[ -f "$dir/fuzzers.list" ] || { echo "fuzz: no fuzz targets"; exit 0; }
mapfile -t targets < <(cut -d' ' -f1 "$dir/fuzzers.list")
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
status=0
while read -r name corpus; do
  work=$(mktemp -d)
  echo "fuzz: $name for ${seconds}s"
  if ! "$dir/fuzzers/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$work/" "$work" "$corpus" >"$work/log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -40 "$work/log"; ls "$work"; status=1
  fi
  rm -rf "$work"
done < "$dir/fuzzers.list"
exit $status
