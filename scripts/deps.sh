#!/usr/bin/env bash
# Makes sure the Debian packages that the named make commands need are
# present. As root it installs what is missing; as another user it prints
# the line to run and stops. gltf also installs the glTF validator with npm
# into build/npm (QX_NPM_DIR of the build), never into the source tree.
# Usage: scripts/deps.sh [run|test|package|bench|fuzz|windows|format|bazel|view|browser|gltf]...   (no command: run)
set -euo pipefail
need=(build-essential cmake make zlib1g-dev)
npmpackages=()
for command in "${@:-run}"; do
  case "$command" in
    run) ;;
    test) need+=(libgtest-dev ninja-build pkg-config dpkg-dev file clang-format libjs-three) ;;
    package) need+=(dpkg-dev file lintian) ;;
    bench) need+=(libbenchmark-dev xz-utils zstd gzip) ;;
    fuzz) need+=(clang libclang-rt-14-dev) ;;
    windows) need+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64) ;;
    format) need+=(clang-format git) ;;
    bazel) need+=(bazel-bootstrap nginx curl iproute2) ;;
    view) need+=(libjs-three) ;;  # the page of gurdo_zmd view inlines it at build time
    browser) need+=(libjs-three chromium) ;;  # the test that draws the page headless
    gltf) command -v npm >/dev/null || need+=(nodejs npm); npmpackages+=(gltf-validator@2.0.0-dev.3.10) ;;
    *) echo "deps.sh: unknown command $command (run, test, package, bench, fuzz, windows, format, bazel, view, browser or gltf)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "missing packages; run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    exit 1
  fi
fi
if [ ${#npmpackages[@]} -gt 0 ]; then
  npmdir="$(cd "$(dirname "$0")/.." && pwd)/build/npm"
  absent=()
  for p in "${npmpackages[@]}"; do
    [ -d "$npmdir/node_modules/${p%@*}" ] || absent+=("$p")
  done
  if [ ${#absent[@]} -gt 0 ]; then
    mkdir -p "$npmdir"
    npm install --prefix "$npmdir" --no-audit --no-fund --no-save "${absent[@]}" >/dev/null
  fi
fi
