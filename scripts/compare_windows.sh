#!/usr/bin/env bash
# Converts every model of the shared corpus (or of the folder given) with the
# Linux build and with the Windows build under wine, at scales 1, 0.01 and
# 2.5, and compares the files: .zmd and .zmd.txt byte for byte, the log
# apart from its time column and the Windows line ends, and the preview of
# each scene, and the converter's exit codes. Prints one line per
# difference; exits 1 when there is any.
# Usage: scripts/compare_windows.sh [LINUX-BUILD [WINDOWS-DIR [MODELS-DIR]]]
#   defaults: build/test, build/windows, ../shared/mqo-corpus
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="$root/${1:-build/test}"
windows="$root/${2:-build/windows}"
models="${3:-$root/../shared/mqo-corpus}"
if [ ! -d "$models" ]; then
  echo "compare_windows: no models in $models, nothing compared"
  exit 0
fi
work="$root/build/compare-windows"
rm -rf "$work"
export WINEDEBUG=-all

# convert SIDE SCALE MODEL: the model and its texture files in a folder of
# their own, converted there.
convert() {
  local side="$1" scale="$2" model="$3"
  local name; name="$(basename "$model" .mqo)"
  local dir="$work/$side/$scale/$name"
  mkdir -p "$dir"
  cp "$model" "$dir/"
  cp "$(dirname "$model")/$name"_* "$dir/" 2>/dev/null || true
  local status=0
  if [ "$side" = linux ]; then
    (cd "$dir" && "$linux/converter/gurdo_mqo_to_zmd" "$name.mqo" "$scale" </dev/null >console.txt 2>&1) || status=$?
    echo "$status" >"$dir/exit-code"
    [ -f "$dir/$name.zmd" ] && { "$linux/tools/gurdo_zmd" preview "$dir/$name.zmd" -o "$dir/preview.png" >"$dir/preview.txt" 2>&1 || true; }
  else
    # A program that wine could not start at all (it happens under heavy
    # load) is started again, twice at most: the converter always writes
    # its log, and a preview of a whole scene its picture, so a missing one
    # means the start failed.
    local tries
    for tries in 1 2 3; do
      status=0
      (cd "$dir" && wine "$windows/gurdo_mqo_to_zmd.exe" "$name.mqo" "$scale" </dev/null >console.txt 2>&1) || status=$?
      [ -f "$dir/qx_mqo.log" ] && break
      echo "compare_windows: $name at scale $scale: the Windows converter did not start (try $tries): $(head -c 300 "$dir/console.txt")"
    done
    echo "$status" >"$dir/exit-code"
    for tries in 1 2 3; do
      [ -f "$dir/$name.zmd" ] || break
      (cd "$dir" && wine "$windows/gurdo_zmd.exe" preview "$name.zmd" -o preview.png >preview.txt 2>&1) || true
      [ -f "$dir/preview.png" ] && break
      echo "compare_windows: $name at scale $scale: the Windows preview did not start (try $tries): $(head -c 300 "$dir/preview.txt")"
    done
  fi
  rm -f "$dir/$name.mqo" "$dir/$name"_*
}

# The log without its time column and with Linux line ends.
logtext() { tr -d '\r' <"$1" | sed -E 's/^ *[0-9]+\.[0-9]+://'; }

wineboot >/dev/null 2>&1 || true
status=0
count=0
for scale in 1 0.01 2.5; do
  for model in "$models"/*.mqo; do
    convert linux "$scale" "$model"
    convert windows "$scale" "$model"
    name="$(basename "$model" .mqo)"
    a="$work/linux/$scale/$name"
    b="$work/windows/$scale/$name"
    for file in exit-code "$name.zmd" "$name.zmd.txt" preview.png; do
      if [ -f "$a/$file" ] || [ -f "$b/$file" ]; then
        cmp -s "$a/$file" "$b/$file" || { echo "differs: $name at scale $scale: $file"; status=1; }
      fi
    done
    if ! diff -q <(logtext "$a/qx_mqo.log") <(logtext "$b/qx_mqo.log") >/dev/null; then
      echo "differs: $name at scale $scale: qx_mqo.log"
      status=1
    fi
    count=$((count + 1))
  done
done
echo "compare_windows: $count conversions compared, $([ $status = 0 ] && echo "all the same" || echo "some differ")"
exit $status
