#!/usr/bin/env bash
# Makes sure the Debian packages that the named make commands need are
# present. As root it installs what is missing; as another user it prints
# the line to run and stops.
# Usage: scripts/deps.sh [run|test|package|bench|fuzz|windows|format|bazel]...   (no command: run)
set -euo pipefail
need=(build-essential cmake make zlib1g-dev)
for command in "${@:-run}"; do
  case "$command" in
    run) ;;
    test) need+=(libgtest-dev ninja-build pkg-config dpkg-dev file clang-format) ;;
    package) need+=(dpkg-dev file lintian) ;;
    bench) need+=(libbenchmark-dev xz-utils zstd gzip) ;;
    fuzz) need+=(clang libclang-rt-14-dev) ;;
    windows) need+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64) ;;
    format) need+=(clang-format git) ;;
    bazel) need+=(bazel-bootstrap nginx curl iproute2) ;;
    *) echo "deps.sh: unknown command $command (run, test, package, bench, fuzz, windows, format or bazel)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "missing packages; run as root:"
  echo "  apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi
