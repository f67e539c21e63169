#!/usr/bin/env bash
# Times the shared corpus built through gurdo_models() with Bazel: cold
# (a fresh output base and an empty disk cache: the programs compiled, every
# model converted), the conversions alone (the programs already built), and
# cached (another fresh output base on the filled disk cache). The corpus is
# read where it lies (a new_local_repository), never copied. Models the
# converter refuses (faces without a material only) would fail the build
# and are left out: CONVERTER (the CMake build's) tells them.
# Usage: bench/bazel_corpus.sh [WORK_DIR] [JOBS] [CONVERTER]
#   (default build/bazel-corpus, 5, build/test/converter/gurdo_mqo_to_zmd)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$src/build/bazel-corpus}
jobs=${2:-5}
converter=$(realpath "${3:-$src/build/test/converter/gurdo_mqo_to_zmd}")
corpus=$(cd "$src/../shared/mqo-corpus" && pwd)
command -v bazel >/dev/null || { echo "bazel is not installed (scripts/deps.sh bazel)" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
find "$work" -mindepth 1 -maxdepth 1 ! -name root -exec chmod -R u+w {} + -exec rm -rf {} +
ws=$work/ws
mkdir -p "$ws" "$work/probe"
models=()
for model in "$corpus"/*.mqo; do
  cp "$model" "$work/probe/"
  if (cd "$work/probe" && "$converter" "$(basename "$model" .mqo)" >/dev/null 2>&1); then
    models+=("$(basename "$model")")
  else
    echo "left out: $(basename "$model") (the converter refuses it)"
  fi
done
cat >"$ws/WORKSPACE" <<EOF
workspace(name = "corpus_bench")
local_repository(name = "gurdo_mqo_to_zmd", path = "$src")
new_local_repository(
    name = "corpus",
    path = "$corpus",
    build_file_content = 'exports_files(glob(["*.mqo"]))',
)
EOF
{
  echo 'load("@gurdo_mqo_to_zmd//bazel:defs.bzl", "gurdo_models")'
  echo 'filegroup(name = "corpus_models", srcs = ['
  for model in "${models[@]}"; do
    echo "    \"@corpus//:$model\","
  done
  echo '])'
  echo 'gurdo_models(name = "corpus", srcs = [":corpus_models"])'
  # The same conversions under another action key (scale 1.0 is scale 1),
  # for the time of the conversions alone once the programs are built.
  echo 'gurdo_models(name = "again", srcs = [":corpus_models"], scale = "1.0")'
} >"$ws/BUILD.bazel"

bases=()
cleanup() {
  local base
  for base in "${bases[@]}"; do
    bazel --output_user_root="$work/root" --output_base="$base" shutdown >/dev/null 2>&1 || true
  done
}
trap cleanup EXIT
build() {
  local base=$1
  shift
  bases+=("$base")
  (cd "$ws" && bazel --output_user_root="$work/root" --output_base="$base" build --jobs="$jobs" \
    --symlink_prefix=/ --color=no --curses=no --noshow_progress \
    --override_repository=rules_cc="$src/bazel/rules_cc" \
    --override_repository=rules_java="$src/bazel/rules_java" "$@") >"$base.log" 2>&1 ||
    { cat "$base.log"; exit 1; }
}
seconds() {
  grep -E '^INFO: Elapsed time' "$1" | tail -1 | sed -E 's/.*Elapsed time: ([0-9.]+)s.*/\1/'
}
summary() {
  grep -E '^INFO: [0-9]+ process(es)?:' "$1" | tail -1 | sed 's/^INFO: //'
}

# Bazel's server is started before the timed builds.
build "$work/cold" --disk_cache="$work/disk" --nobuild //:corpus
build "$work/cold" --disk_cache="$work/disk" //:corpus
echo "cold build, ${#models[@]} models: $(seconds "$work/cold.log") s ($(summary "$work/cold.log"))"
build "$work/cold" //:again
echo "conversions alone: $(seconds "$work/cold.log") s ($(summary "$work/cold.log"))"
build "$work/cached" --disk_cache="$work/disk" --nobuild //:corpus
build "$work/cached" --disk_cache="$work/disk" //:corpus
echo "cached build: $(seconds "$work/cached.log") s ($(summary "$work/cached.log"))"
