#!/usr/bin/env bash
# Converts the bundled example model in a scratch folder under build/.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$root/build/example"
rm -rf "$work"; mkdir -p "$work"
cp "$root"/examples/* "$work"/ 2>/dev/null || true
cd "$work"
status=0
"$root/$build/converter/gurdo_mqo_to_zmd" example 100 || status=$?
if [ -f example.zmd ]; then
  echo
  "$root/$build/tools/gurdo_zmd" preview example.zmd -o "$work/example.png" || status=$?
fi
echo
echo "converter exit code: $status"
echo "output files in $work:"
ls -l "$work" | sed 1d
