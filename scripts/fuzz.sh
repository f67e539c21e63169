#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds from its seed corpus. Crash inputs are kept in build/fuzz/crashes/.
# Usage: scripts/fuzz.sh [seconds-each] [jobs]
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQX_FUZZ=ON -DQX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target all
crashes="$build/crashes"
mkdir -p "$crashes"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  work="$build/corpus/$name"
  mkdir -p "$work"
  echo "== $name for ${seconds}s"
  # The working corpus grows in build/; the committed seeds stay as written.
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      "$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/$name-" -print_final_stats=1 2>"$build/$name.log"; then
    echo "$name: FINDING (see $build/$name.log and $crashes)"
    tail -n 40 "$build/$name.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units' "$build/$name.log" | sed "s/^/$name /" || true
done
exit $status
