#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of
# seconds from its seed corpus, with parallel jobs sharing one working
# corpus. Prints the executions of each target; exits 1 when any target
# found something (its inputs are kept in the build folder's crashes/).
# Usage: scripts/fuzz.sh [seconds-each] [jobs]
#   jobs defaults to the number of processors, at most 8; the build folder
#   is build/fuzz unless QX_FUZZ_BUILD names another; QX_FUZZ_TARGETS
#   (names separated by spaces) runs only those targets; the build runs
#   CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one per processor;
#   QX_FUZZ_MAX_LEN lets inputs grow to that many bytes (libFuzzer's own
#   default follows the seeds' sizes, a few KB).
set -euo pipefail
seconds="${1:-60}"
cpus="$(nproc)"
jobs="${2:-$(( cpus < 8 ? cpus : 8 ))}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QX_FUZZ_BUILD:-$root/build/fuzz}"
read -r -a targets <<<"${QX_FUZZ_TARGETS:-fuzz_lzham_decode fuzz_mqo fuzz_zmd_read}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DQX_FUZZ=ON -DQX_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$cpus}" --target "${targets[@]}"

# The converter's target writes its model and scene files on every run:
# keep its scratch folder in memory where the system offers that.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

crashes="$build/crashes"
mkdir -p "$crashes"
status=0
for name in "${targets[@]}"; do
  target="$build/tests/fuzz/$name"
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  # The working corpus grows in build/; the committed seeds stay as written.
  work="$build/corpus/$name"
  logs="$build/logs/$name"
  mkdir -p "$work"
  rm -rf "$logs"
  mkdir -p "$logs"
  echo "== $name: $jobs job(s) for ${seconds}s"
  # Each job writes fuzz-N.log in the current folder. Huge allocations are
  # findings, so the allocator may not quietly return null.
  maxlen=()
  [ -n "${QX_FUZZ_MAX_LEN:-}" ] && maxlen=(-max_len="$QX_FUZZ_MAX_LEN")
  if ! (cd "$logs" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$target" "$work" "$seeds" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/$name-" -print_final_stats=1 "${maxlen[@]}" \
        >"$logs/driver.log" 2>&1); then
    status=1
  fi
  if grep -lE '^(==[0-9]+== ?ERROR|SUMMARY: )' "$logs"/fuzz-*.log >/dev/null 2>&1; then
    status=1
    for log in $(grep -lE '^(==[0-9]+== ?ERROR|SUMMARY: )' "$logs"/fuzz-*.log); do
      echo "$name: FINDING in $log (inputs in $crashes)"
      grep -E '^(==[0-9]+== ?ERROR|SUMMARY: |artifact_prefix|Test unit written)' "$log" | head -n 8
    done
  fi
  executions="$(cat "$logs"/fuzz-*.log 2>/dev/null |
    awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' || true)"
  echo "$name: $executions executions"
done
[ "$status" -eq 0 ] || echo "fuzzing found something: see the lines above"
exit "$status"
