#!/usr/bin/env bash
# scripts/bench.sh BUILD_DIR: runs the benchmarks of an optimised build and
# prints one Markdown report (also kept as BUILD_DIR/bench-report.md):
#   1. the pipeline on generated models of 10^4, 10^5 and 10^6 triangles,
#      time per phase, peak memory, sizes, the time over the floor command's
#      (bench/floorcommand), the 10^5 and 10^6 models again on 1, 2 and 4
#      processors, and the 10^6 / 10^5 growth; with QX_BENCH_HUGE=1 also
#      10^7 triangles (several minutes and about 13 GB more);
#   2. our codec alone on the shared LZHAM-format vectors;
#   3. the 10^6 model's serialised scene (and two vector inputs) through our
#      codec next to xz -9 -T1, zstd -19 --single-thread and gzip -9;
#   4. the Google Benchmark programs behind the figures the issues ask for,
#      and those figures against their limits.
# Takes about ten minutes on a 15-core machine; most of it is the three
# general-purpose compressors on the 200 MB scene and the runs on few
# processors.
set -euo pipefail

build=${1:-build/bench}
bin="$build/bench"
repo=$(cd "$(dirname "$0")/.." && pwd)
# The shared vectors where the build was told they are (QX_SHARED_DIR).
shared=$(sed -n 's/^QX_SHARED_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
shared=${shared:-$repo/../shared}
vectors="$shared/lzham-vectors"
work=$(mktemp -d "${TMPDIR:-/tmp}/qx_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
report="$build/bench-report.md"

for program in pipeline_bench floorcommand reflection_text_bench reflection_binary_bench converter_bench \
               codec_encode_bench codec_heldout_bench codec_stats_bench codec_decode_bench tools_preview_bench \
               smoothing_bench tools_convert_bench; do
  [ -x "$bin/$program" ] || { echo "missing $bin/$program: build with -DQX_BENCH=ON" >&2; exit 1; }
done

now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }

# Google Benchmark's JSON output as a Markdown table: name, time, iterations,
# throughput, label and every counter that any row has.
json_to_markdown() {
  awk '
    /"benchmarks": \[/ { inside = 1; next }
    !inside { next }
    /^ *\{ *$/ { ++n; next }
    /^ *"[^"]+": / {
      line = $0; sub(/^ *"/, "", line)
      key = line; sub(/".*/, "", key)
      value = line; sub(/^[^"]*": */, "", value); sub(/,$/, "", value); gsub(/^"|"$/, "", value)
      cell[n, key] = value
      if (!(key in seen)) { seen[key] = 1; keys[++nkeys] = key }
    }
    function number(v,   x) {
      if (v !~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/) return v
      x = v + 0
      return (x >= 1000 || x <= -1000) ? sprintf("%.0f", x) : sprintf("%.4g", x)
    }
    END {
      skip["name"]; skip["family_index"]; skip["per_family_instance_index"]; skip["run_name"]
      skip["run_type"]; skip["repetitions"]; skip["repetition_index"]; skip["threads"]
      skip["real_time"]; skip["cpu_time"]; skip["time_unit"]; skip["iterations"]
      skip["aggregate_name"]; skip["aggregate_unit"]; skip["error_occurred"]
      head = "| benchmark | time | iterations |"; rule = "|---|--:|--:|"
      for (k = 1; k <= nkeys; ++k) {
        key = keys[k]
        if (key in skip) continue
        shown[++nshown] = key
        title = key
        if (key == "bytes_per_second") title = "MB/s"
        if (key == "items_per_second") title = "M items/s"
        head = head " " title " |"; rule = rule ((key == "label" || key == "error_message") ? "---|" : "--:|")
      }
      print head; print rule
      for (i = 1; i <= n; ++i) {
        row = "| " cell[i, "name"] " | " number(cell[i, "real_time"]) " " cell[i, "time_unit"] " | " cell[i, "iterations"] " |"
        for (s = 1; s <= nshown; ++s) {
          key = shown[s]; v = cell[i, key]
          if (v != "" && key == "bytes_per_second") v = sprintf("%.1f", v / 1e6)
          else if (v != "" && key == "items_per_second") v = sprintf("%.2f", v / 1e6)
          else v = number(v)
          row = row " " v " |"
        }
        print row
      }
    }'
}

# One value of one benchmark row in a JSON file; times come in seconds.
bench_value() {  # FILE NAME KEY
  awk -v want="$2" -v key="$3" '
    /"benchmarks": \[/ { inside = 1; next }
    !inside { next }
    /^ *\{ *$/ { name = ""; delete cell; next }
    /^ *"[^"]+": / {
      line = $0; sub(/^ *"/, "", line)
      k = line; sub(/".*/, "", k)
      v = line; sub(/^[^"]*": */, "", v); sub(/,$/, "", v); gsub(/^"|"$/, "", v)
      cell[k] = v
    }
    /^ *\}/ {
      if (cell["name"] == want && (key in cell)) {
        v = cell[key]
        if (key == "real_time" || key == "cpu_time") {
          u = cell["time_unit"]
          v = v / (u == "s" ? 1 : u == "ms" ? 1e3 : u == "us" ? 1e6 : 1e9)
        }
        print v; exit
      }
    }' "$1"
}

run_google_bench() {  # PROGRAM [ARGS...]: JSON into $work/PROGRAM.json, table to stdout
  local program=$1; shift
  "$bin/$program" --benchmark_format=json "$@" >"$work/$program.json" 2>"$work/$program.err" || {
    echo "($program failed:"; sed 's/^/    /' "$work/$program.err"; echo ")"; }
  json_to_markdown <"$work/$program.json"
}

# A general-purpose compressor on FILE: one Markdown row with its size,
# ratio, compression and decompression seconds (the fastest of RUNS runs)
# and whether it gave the file back.
tool_row() {  # LABEL "COMPRESS CMD" "DECOMPRESS CMD" FILE RUNS
  local label=$1 compress=$2 decompress=$3 file=$4 runs=$5
  local best_c="" best_d="" t r
  for ((r = 0; r < runs; ++r)); do
    t=$(now_ns); $compress <"$file" >"$work/packed"; t=$(seconds_since "$t")
    best_c=$(awk -v a="$t" -v b="$best_c" 'BEGIN { print (b == "" || a < b) ? a : b }')
    t=$(now_ns); $decompress <"$work/packed" >"$work/unpacked"; t=$(seconds_since "$t")
    best_d=$(awk -v a="$t" -v b="$best_d" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  local size input same
  size=$(stat -c %s "$work/packed"); input=$(stat -c %s "$file")
  same=$(cmp -s "$file" "$work/unpacked" && echo ok || echo "**FAILED**")
  awk -v l="$label" -v s="$size" -v i="$input" -v c="$best_c" -v d="$best_d" -v ok="$same" \
    'BEGIN { printf "| %s | %d | %.4f | %.3f | %.3f | %s |\n", l, s, i / s, c, d, ok }'
  rm -f "$work/packed" "$work/unpacked"
}

compressor_table() {  # FILE RUNS
  local file=$1 runs=$2
  echo "| compressor | bytes | ratio | compress s | decompress s | round trip |"
  echo "|---|--:|--:|--:|--:|:-:|"
  "$bin/pipeline_bench" --codec-file "$file"
  tool_row "xz -9 -T1" "xz -9 -T1 -c" "xz -d -T1 -c" "$file" "$runs"
  tool_row "zstd -19 --single-thread" "zstd -19 --single-thread -q -c" "zstd -d -q -c" "$file" "$runs"
  tool_row "gzip -9" "gzip -9 -c" "gzip -d -c" "$file" "$runs"
}

# The seconds of one row of a compressor table printed above.
table_seconds() {  # TABLEFILE LABEL COLUMN(4 = compress)
  awk -F'|' -v l="$2" -v c="$3" '{ x = $2; gsub(/^ +| +$/, "", x) } x == l { gsub(/ /, "", $(c + 1)); print $(c + 1); exit }' "$1"
}

verdict() {  # VALUE OP LIMIT
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    if (v == "") { print "n/a"; exit }
    ok = (op == "<=") ? v <= l : v >= l
    print ok ? "yes" : "**no**" }'
}

num() { awk -v v="$1" 'BEGIN { if (v == "") print ""; else printf "%.4g", v }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print ""; else printf "%.3f", a / b }'; }

main() {
  local start commit
  start=$(now_ns)
  commit=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
  git -C "$repo" diff --quiet HEAD 2>/dev/null || commit="$commit (with uncommitted changes)"
  echo "# Benchmarks"
  echo
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores," \
       "$(awk '/MemTotal/ { printf "%.0f GB", $2 / 1e6 }' /proc/meminfo), $(uname -sr)"
  echo "- build: $build (Release), commit $commit; command: make bench"
  echo "- load at the start: $(uptime | sed 's/^ *//')"
  echo

  echo "## Conversion of generated models"
  echo
  echo "Models from bench/mqogen: a height field of quads (two triangles each) with UVs, four materials,"
  echo "a facet line; converted at scale 100 by a fresh process each (log file and console off)."
  echo "Seconds per phase; 'other' is the conversion time no phase covers. Peak RSS is the child's"
  echo "ru_maxrss. Ratio = serialised root block / compressed payload. 10^4 and 10^5: fastest of 3 runs."
  echo "Floor: bench/floorcommand on the same model (read it, parse every number with std::from_chars,"
  echo "write two files of the outputs' sizes), fastest of 3; process / floor compares the wall times of"
  echo "fresh processes (start and exit included; 'total' is the time inside the conversion call)."
  echo "Rows marked with cores ran on processors 0 to N-1 only (as taskset -c 0-(N-1)), their floor too."
  echo
  "$bin/pipeline_bench" --models 10000,100000,1000000 --cores 1,2,4 --scene-dump "$work/scene.bin" | tee "$work/pipeline.md"
  echo
  if [ -n "${QX_BENCH_HUGE:-}" ]; then
    echo "The 10^7-triangle model (QX_BENCH_HUGE), one run:"
    echo
    "$bin/pipeline_bench" --models 10000000 | tee "$work/pipeline-huge.md"
    echo
  fi
  echo "Load after the conversions: $(uptime | sed 's/^ *//')"
  echo

  echo "## Our codec on the shared vectors"
  echo
  echo "Each input compressed at its MANIFEST settings (flags 52, one helper thread) and decoded in one"
  echo "call; MB/s of input bytes, fastest of repeated runs. Reference = the stored .lzham size."
  echo
  "$bin/pipeline_bench" --vectors
  echo
  echo "Our stream sizes alone (codec_encode_bench --size-table), with the scene trees the converter"
  echo "writes for the corpus models (tree_lsb_*) added up:"
  echo
  "$bin/codec_encode_bench" --size-table | tee "$work/sizes.md"
  echo

  echo "Scene trees that no setting of the encoder was chosen on (codec_heldout_bench): each half"
  echo "against the encoder before, the reference vectors, and the time beside xz and gzip:"
  echo
  "$bin/codec_heldout_bench"
  echo

  echo "## Where the bytes go: the reference's stream and ours, per scene tree"
  echo
  echo "Read back by our stream statistics pass (codec_stats_bench): items per class, the bytes each"
  echo "class costs (Huffman codes and plain bits exactly, arithmetic decisions at their ideal cost),"
  echo "full-match cost parts, lengths and distances."
  echo
  "$bin/codec_stats_bench"
  echo

  echo "## The serialised scene next to general-purpose compressors"
  echo
  echo "The 10^6-triangle model's uncompressed root object block ($(stat -c %s "$work/scene.bin") bytes), read back from"
  echo "its .zmd by our reader. Ours: qxcompress as the converter calls it (64-byte framing header"
  echo "included). The tools run once each, through pipes, timed by the shell."
  echo
  compressor_table "$work/scene.bin" 1 | tee "$work/scene-tools.md"
  echo
  rm -f "$work/scene.bin"
  local trees="$work/tree_lsb_all.bin"
  cat "$vectors"/tree_lsb_*.in >"$trees" 2>/dev/null || true
  if [ -s "$trees" ]; then
    echo "The tree_lsb_* vector inputs concatenated ($(stat -c %s "$trees") bytes), fastest of 3 runs:"
    echo
    compressor_table "$trees" 3 | tee "$work/trees-tools.md"
    echo
  fi
  rm -f "$trees"
  local v
  for v in mixed_1m scene_2m; do
    [ -f "$vectors/$v.in" ] || continue
    echo "The vector input $v.in ($(stat -c %s "$vectors/$v.in") bytes), fastest of 3 runs:"
    echo
    compressor_table "$vectors/$v.in" 3 | tee "$work/$v-tools.md"
    echo
  done

  echo "## Benchmark programs"
  echo
  local p
  for p in reflection_text_bench reflection_binary_bench codec_encode_bench codec_decode_bench tools_preview_bench \
           smoothing_bench tools_convert_bench; do
    echo "### $p"
    echo
    run_google_bench "$p"
    echo
  done
  echo "### converter_bench (material grouping and smoothing; whole runs are in the first table)"
  echo
  run_google_bench converter_bench --benchmark_filter='BM_bucketbymaterial|BM_smoothnormals'
  echo

  local j=$work
  local text_warm text_fresh ser_warm ser_fresh crc dec_mixed dec_scene enc_mixed enc_scene xz_mixed xz_scene
  local growth rss_dump enc_rss preview bucket_growth enc_total enc_ref scene_ours scene_ref
  text_warm=$(ratio "$(bench_value $j/reflection_text_bench.json Float64ListWritetextWarmString real_time)" \
                    "$(bench_value $j/reflection_text_bench.json Float64ToCharsWarmBuffer real_time)")
  text_fresh=$(ratio "$(bench_value $j/reflection_text_bench.json Float64ListPropertiesTextFreshString real_time)" \
                     "$(bench_value $j/reflection_text_bench.json Float64ToCharsFreshBuffer real_time)")
  ser_warm=$(ratio "$(bench_value $j/reflection_binary_bench.json BM_SerialiseWarm real_time)" \
                   "$(bench_value $j/reflection_binary_bench.json BM_MemcpyWarm real_time)")
  ser_fresh=$(ratio "$(bench_value $j/reflection_binary_bench.json BM_SerialiseFresh real_time)" \
                    "$(bench_value $j/reflection_binary_bench.json BM_MemcpyFresh real_time)")
  crc=$(ratio "$(bench_value $j/reflection_binary_bench.json BM_Crc32 bytes_per_second)" 1e9)
  dec_mixed=$(ratio "$(bench_value $j/codec_decode_bench.json lzham_decode/mixed_1m real_time)" \
                    "$(bench_value $j/codec_decode_bench.json zlib_inflate/mixed_1m real_time)")
  dec_scene=$(ratio "$(bench_value $j/codec_decode_bench.json lzham_decode/scene_2m real_time)" \
                    "$(bench_value $j/codec_decode_bench.json zlib_inflate/scene_2m real_time)")
  xz_mixed=$(table_seconds "$work/mixed_1m-tools.md" "xz -9 -T1" 4 2>/dev/null || true)
  xz_scene=$(table_seconds "$work/scene_2m-tools.md" "xz -9 -T1" 4 2>/dev/null || true)
  enc_mixed=$(ratio "$(bench_value $j/codec_encode_bench.json LzhamEncode/mixed_1m real_time)" "$xz_mixed")
  enc_scene=$(ratio "$(bench_value $j/codec_encode_bench.json LzhamEncode/scene_2m real_time)" "$xz_scene")
  local xz_trees ours_trees enc_trees tree_total tree_worst main_total
  xz_trees=$(table_seconds "$work/trees-tools.md" "xz -9 -T1" 4 2>/dev/null || true)
  ours_trees=$(table_seconds "$work/trees-tools.md" "ours (LZHAM format, uber, 2^21)" 4 2>/dev/null || true)
  enc_trees=$(ratio "$ours_trees" "$xz_trees")
  tree_total=$(awk -F'|' '$2 ~ /tree_lsb_\* total/ { gsub(/[ *]/, "", $7); print $7 }' "$work/sizes.md")
  tree_worst=$(awk -F'|' '$2 ~ /tree_lsb_\* total/ { sub(/.*worst tree /, "", $2); sub(/\).*/, "", $2); print $2 }' "$work/sizes.md")
  main_total=$(awk -F'|' '$2 ~ /main-setting total/ { gsub(/[ *]/, "", $7); print $7 }' "$work/sizes.md")
  enc_rss=$(bench_value $j/codec_encode_bench.json LzhamEncode/MainSetTotal peak_rss_mib || true)
  [ -n "$enc_rss" ] || enc_rss=$(bench_value $j/codec_encode_bench.json LzhamEncode/huge_seeded peak_rss_mib)
  enc_rss=$(num "$enc_rss")
  enc_total=$(ratio "$(bench_value $j/codec_encode_bench.json LzhamEncode/MainSetTotal ours)" \
                    "$(bench_value $j/codec_encode_bench.json LzhamEncode/MainSetTotal reference)")
  enc_ref=$(bench_value $j/codec_encode_bench.json LzhamEncode/MainSetTotal within_ref)
  scene_ours=$(num "$(bench_value $j/codec_encode_bench.json LzhamEncode/scene_2m ratio_to_ref)")
  growth=$(awk -F'|' '/^\| ratio \|/ { for (i = 1; i <= NF; ++i) if ($i ~ /\*\*/) { gsub(/[ *]/, "", $i); print $i; exit } }' "$work/pipeline.md")
  rss_dump=$(awk -F'|' '$2 ~ /^ 1000000 $/ { gsub(/ /, "", $13); print $13 }' "$work/pipeline.md")
  local floor5 floor6 floor7=""
  # The last column of a model's plain row: its process time over the floor's.
  floor_ratio() { awk -F'|' -v t=" $1 " '$2 == t { v = $(NF - 1); gsub(/[ *]/, "", v); print v }' "$2"; }
  floor5=$(floor_ratio 100000 "$work/pipeline.md")
  floor6=$(floor_ratio 1000000 "$work/pipeline.md")
  if [ -f "$work/pipeline-huge.md" ]; then floor7=$(floor_ratio 10000000 "$work/pipeline-huge.md"); fi
  preview=$(num "$(bench_value $j/tools_preview_bench.json BM_Preview1080p_Largest real_time)")
  # Grouping by material: the growth from 10^5 to 10^6 triangles, the worst
  # over every number of materials measured (linear: at most about 10).
  local m r
  bucket_growth=""
  for m in 1 16 1024 65536; do
    r=$(ratio "$(bench_value $j/converter_bench.json BM_bucketbymaterial/1000000/$m real_time)" \
              "$(bench_value $j/converter_bench.json BM_bucketbymaterial/100000/$m real_time)")
    bucket_growth=$(awk -v a="$r" -v b="$bucket_growth" 'BEGIN { print (b == "" || a > b) ? a : b }')
  done

  echo "## Figures against their limits"
  echo
  echo "| figure | value | limit | met |"
  echo "|---|--:|--:|:-:|"
  echo "| text writer / std::to_chars, 10^6 float64 (warm) | $text_warm | <= 1.5 | $(verdict "$text_warm" "<=" 1.5) |"
  echo "| text writer / std::to_chars, 10^6 float64 (fresh memory) | $text_fresh | <= 1.5 | $(verdict "$text_fresh" "<=" 1.5) |"
  echo "| conversion time 10^6 / 10^5 triangles | $growth | <= 11 | $(verdict "$growth" "<=" 11) |"
  echo "| conversion time / floor command, 10^6 triangles | $floor6 | <= 15 | $(verdict "$floor6" "<=" 15) |"
  echo "| conversion time / floor command, 10^5 and 10^7 triangles | $floor5 / ${floor7:-(QX_BENCH_HUGE)} | – | – |"
  echo "| peak RSS / .zmd.txt size, 10^6 triangles | $rss_dump | <= 4 | $(verdict "$rss_dump" "<=" 4) |"
  echo "| grouping by material: time 10^6 / 10^5 triangles, worst of 1 to 65536 materials | $bucket_growth | <= 11 | $(verdict "$bucket_growth" "<=" 11) |"
  echo "| serialising 10^6 triangles / memcpy of its bytes (warm) | $ser_warm | <= 2 | $(verdict "$ser_warm" "<=" 2) |"
  echo "| serialising 10^6 triangles / memcpy of its bytes (fresh memory) | $ser_fresh | <= 2 | $(verdict "$ser_fresh" "<=" 2) |"
  echo "| CRC-32 of 100 MB, GB/s | $crc | >= 1 | $(verdict "$crc" ">=" 1) |"
  echo "| decode time / zlib inflate (level 9 input), mixed_1m | $dec_mixed | <= 1 | $(verdict "$dec_mixed" "<=" 1) |"
  echo "| decode time / zlib inflate (level 9 input), scene_2m | $dec_scene | <= 1 | $(verdict "$dec_scene" "<=" 1) |"
  echo "| our stream bytes / reference bytes, main-setting vectors | $enc_total | <= 1 | $(verdict "$enc_ref" ">=" 1) |"
  echo "| our stream bytes / reference bytes, scene_2m | $scene_ours | <= 1 | $(verdict "$scene_ours" "<=" 1) |"
  echo "| our stream bytes / reference bytes, tree_lsb_* total | $tree_total | <= 0.97 | $(verdict "$tree_total" "<=" 0.97) |"
  echo "| our stream bytes / reference bytes, worst single tree_lsb_* | $tree_worst | <= 1 | $(verdict "$tree_worst" "<=" 1) |"
  echo "| our stream bytes / reference bytes, main-setting total | $main_total | <= 0.97 | $(verdict "$main_total" "<=" 0.97) |"
  echo "| compress time / xz -9 -T1, tree_lsb_* concatenated | $enc_trees | <= 0.5 | $(verdict "$enc_trees" "<=" 0.5) |"
  echo "| compress time / xz -9 -T1, mixed_1m | $enc_mixed | <= 1 (aim 0.5) | $(verdict "$enc_mixed" "<=" 1) |"
  echo "| compress time / xz -9 -T1, scene_2m | $enc_scene | <= 0.5 | $(verdict "$enc_scene" "<=" 0.5) |"
  echo "| encoder peak memory on the vectors, MiB | $enc_rss | <= 256 | $(verdict "$enc_rss" "<=" 256) |"
  echo "| preview of the largest corpus model at 1920x1080, s | $preview | < 1 | $(verdict "$preview" "<=" 1) |"
  echo
  echo "Whole run: $(seconds_since "$start") s."
}

main | tee "$report"
