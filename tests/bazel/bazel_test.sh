#!/usr/bin/env bash
# Builds examples/pipeline's models through gurdo_models() in a copy of that
# workspace, offline, and checks:
#  - the outputs are the bytes of the converter run by hand beside the models,
#    although the source folder holds a texture the rule was not given and the
#    actions run unsandboxed (only the declared inputs are seen);
#  - a declared texture does reach the converter;
#  - a second build from a fresh output base on the same disk cache runs no
#    action: Bazel's summary counts only cache hits (and internal steps);
#  - the same through an HTTP cache (nginx WebDAV on 127.0.0.1, started here);
#  - a model that fails, or with strict one whose log has an ERROR line,
#    fails the build with the converter's error line.
# Usage: bazel_test.sh SOURCE_DIR WORK_DIR CONVERTER VERSION [JOBS]
# CONVERTER is the CMake build's gurdo_mqo_to_zmd, the one run by hand.
# Exit 77 (skipped) when bazel is not installed (scripts/deps.sh bazel).
# Without QX_LONG_TESTS=1 the HTTP cache round is left out.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
converter=$3
version=$4
jobs=${5:-4}

if ! command -v bazel >/dev/null; then
  echo "SKIP: bazel is not installed (scripts/deps.sh bazel)"
  exit 77
fi
long=${QX_LONG_TESTS:-0}
if [ "$long" = 1 ] && ! command -v nginx >/dev/null; then
  echo "SKIP: nginx is not installed (scripts/deps.sh bazel)"
  exit 77
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The version of the Bazel build is the project's.
grep -q "^GURDO_VERSION = \"$version\"\$" "$src/bazel/defs.bzl" ||
  fail "bazel/defs.bzl: GURDO_VERSION is not \"$version\" (CMakeLists.txt's project version)"

# Bazel's install base (root) is kept from run to run; its output bases,
# whose files Bazel makes read-only, are not.
mkdir -p "$work"
work=$(cd "$work" && pwd)
find "$work" -mindepth 1 -maxdepth 1 ! -name root -exec chmod -R u+w {} + -exec rm -rf {} +
bases=()
nginx_pid=
# Each output base has a server of its own: it is stopped once the base
# is no longer used.
done_with() {
  bazel --output_user_root="$work/root" --output_base="$1" shutdown >/dev/null 2>&1 || true
}
cleanup() {
  local base
  for base in "${bases[@]}"; do
    done_with "$base"
  done
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# The game's workspace: the example's, pointing at this source tree, with
# the rule's failure cases beside it.
ws=$work/pipeline
mkdir -p "$ws"
cp -R "$src/examples/pipeline/models" "$ws/"
sed "s|path = \"../..\"|path = \"$src\"|" "$src/examples/pipeline/WORKSPACE" >"$ws/WORKSPACE"
cp "$src/examples/pipeline/BUILD.bazel" "$ws/"
# A texture of crate's naming convention that the rule is not told about,
# and a target that declares it.
printf 'BM' >"$ws/models/crate_bump.bmp"
sed 's/ M(0)/ M(7)/' "$ws/models/wedge.mqo" >"$ws/models/nomaterial.mqo"
sed 's/3 V(1 5 2) M(0)/3 V(1 5 2) M(7)/' "$ws/models/wedge.mqo" >"$ws/models/partial.mqo"
cat >>"$ws/BUILD.bazel" <<'EOF'

gurdo_models(
    name = "bumped",
    srcs = ["models/crate.mqo"],
    scale = "2",
    textures = [
        "models/crate_bump.bmp",
        "models/crate_specular.bmp",
    ],
)

gurdo_models(
    name = "partial",
    srcs = ["models/partial.mqo"],
)

gurdo_models(
    name = "partial_strict",
    srcs = ["models/partial.mqo"],
    strict = True,
)

gurdo_models(
    name = "nomaterial",
    srcs = ["models/nomaterial.mqo"],
)
EOF

# Bazel's own rules_cc and rules_java would be downloaded; the built-in
# rules stand in for them (no network is needed: nothing else is remote).
# Every output base is a fresh machine's.
offline=(--override_repository=rules_cc="$src/bazel/rules_cc"
  --override_repository=rules_java="$src/bazel/rules_java")
run_bazel() {
  local base=$1
  shift
  bases+=("$base")
  (cd "$ws" && bazel --output_user_root="$work/root" --output_base="$base" --max_idle_secs=300 \
    build --jobs="$jobs" --symlink_prefix=/ --color=no --curses=no --noshow_progress "${offline[@]}" "$@")
}
bin_of() {
  echo "$1/execroot/gurdo_pipeline_example/bazel-out/k8-fastbuild/bin"
}
# The "N processes: ..." line of a build's summary.
summary() {
  grep -E '^INFO: [0-9]+ process(es)?:' "$1" | tail -1
}

# By hand: the converter in a copy of the example's model folder.
hand=$work/hand
mkdir -p "$hand"
cp "$src/examples/pipeline/models/"* "$hand/"
for name in crate plank wedge; do
  (cd "$hand" && "$converter" "$name" 2 >/dev/null) || fail "the converter failed on $name by hand"
done

same_as_by_hand() {
  local bin=$1 name ext
  for name in crate plank wedge; do
    for ext in zmd zmd.txt; do
      cmp "$hand/$name.$ext" "$bin/models/$name.$ext" || fail "$2: $name.$ext differs from the converter's by hand"
    done
    [ -s "$bin/models/$name.log" ] || fail "$2: no log of $name"
  done
}

# 1. Cold, unsandboxed, into the disk cache.
disk=$work/disk-cache
base1=$work/base-cold
run_bazel "$base1" --disk_cache="$disk" --spawn_strategy=standalone //:models //:bumped >"$work/cold.log" 2>&1 ||
  { cat "$work/cold.log"; fail "the cold build failed"; }
same_as_by_hand "$(bin_of "$base1")" "cold build"
bumped=$(bin_of "$base1")/bumped
grep -q "add channel 'bump'" "$bumped/crate.log" || fail "a declared texture did not reach the converter: $bumped/crate.log"
cmp -s "$bumped/crate.zmd.txt" "$hand/crate.zmd.txt" && fail "the declared bump texture did not change crate.zmd.txt"
echo "cold:         $(summary "$work/cold.log")"

# 2. A fresh output base on the same disk cache: nothing runs.
base2=$work/base-disk
run_bazel "$base2" --disk_cache="$disk" //:models //:bumped >"$work/disk.log" 2>&1 ||
  { cat "$work/disk.log"; fail "the build on the disk cache failed"; }
line=$(summary "$work/disk.log")
echo "disk cache:   $line"
# Bazel 4 counts disk cache hits as remote ones, later versions apart.
echo "$line" | grep -qE "(disk|remote) cache hit" || fail "no disk cache hits: $line"
rest=$(echo "${line#*:}" | sed -E 's/^ *[0-9]+ process(es)?: *//; s/[0-9]+ ((disk|remote) cache hit|internal)//g; s/[ ,.]//g')
[ -z "$rest" ] || fail "actions ran on the disk cache: $line"
same_as_by_hand "$(bin_of "$base2")" "build on the disk cache"
done_with "$base2"

# 3. Failures: the converter's error line, strict, and a model that converts.
while IFS='|' read -r target want text; do
  if run_bazel "$base1" "//:$target" >"$work/$target.log" 2>&1; then
    [ "$want" = ok ] || { cat "$work/$target.log"; fail "//:$target built, it should fail"; }
  else
    [ "$want" = fails ] || { cat "$work/$target.log"; fail "//:$target failed"; }
  fi
  [ -z "$text" ] || grep -qF -- "$text" "$work/$target.log" ||
    { cat "$work/$target.log"; fail "//:$target: no line '$text'"; }
done <<'EOF'
nomaterial|fails|gurdo_zmd: nomaterial failed: ERROR:  (object 'wedge': 8 triangles have no material and were not exported)
partial|ok|
partial_strict|fails|gurdo_zmd: partial failed: ERROR:  (object 'wedge': 1 triangles have no material and were not exported)
EOF
done_with "$base1"

if [ "$long" != 1 ]; then
  echo "PASS (the HTTP cache round runs with QX_LONG_TESTS=1)"
  exit 0
fi

# 4. The same through an HTTP cache: nginx with a WebDAV folder on a free
# loopback port, first filled from a fresh output base, then read by
# another.
dav=$work/nginx
mkdir -p "$dav/cache" "$dav/tmp"
# Run as root, nginx serves from a worker of another user.
chmod a+rwx "$dav/cache" "$dav/tmp"
port=
for try in $(seq 1 20); do
  candidate=$((20000 + (RANDOM % 20000)))
  ss -Htln "sport = :$candidate" 2>/dev/null | grep -q . && continue
  cat >"$dav/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $dav/nginx.pid;
error_log $dav/error.log;
events { worker_connections 64; }
http {
  access_log $dav/access.log;
  client_body_temp_path $dav/tmp;
  proxy_temp_path $dav/tmp;
  fastcgi_temp_path $dav/tmp;
  uwsgi_temp_path $dav/tmp;
  scgi_temp_path $dav/tmp;
  client_max_body_size 0;
  server {
    listen 127.0.0.1:$candidate;
    root $dav/cache;
    location / {
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw;
    }
  }
}
EOF
  nginx -c "$dav/nginx.conf" -p "$dav" -e "$dav/error.log" &
  nginx_pid=$!
  # Waits while nginx runs and does not answer yet: minutes on a loaded
  # machine, never for one that has exited (a taken port).
  for wait in $(seq 1 1500); do
    curl -s -o /dev/null "http://127.0.0.1:$candidate/" && { port=$candidate; break; }
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$port" ] && break
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
done
[ -n "$port" ] || { cat "$dav/error.log" 2>/dev/null; fail "nginx did not start"; }
http=(--remote_cache="http://127.0.0.1:$port")
base3=$work/base-http-fill
run_bazel "$base3" "${http[@]}" //:models //:bumped >"$work/http-fill.log" 2>&1 ||
  { cat "$work/http-fill.log"; fail "the build filling the HTTP cache failed"; }
echo "HTTP fill:    $(summary "$work/http-fill.log")"
done_with "$base3"
[ -n "$(find "$dav/cache" -type f | head -1)" ] || fail "nothing was stored in the HTTP cache"
base4=$work/base-http
run_bazel "$base4" "${http[@]}" //:models //:bumped >"$work/http.log" 2>&1 ||
  { cat "$work/http.log"; fail "the build on the HTTP cache failed"; }
line=$(summary "$work/http.log")
echo "HTTP cache:   $line"
echo "$line" | grep -q "remote cache hit" || fail "no remote cache hits: $line"
rest=$(echo "${line#*:}" | sed -E 's/^ *[0-9]+ process(es)?: *//; s/[0-9]+ (remote cache hit|internal)//g; s/[ ,.]//g')
[ -z "$rest" ] || fail "actions ran on the HTTP cache: $line"
same_as_by_hand "$(bin_of "$base4")" "build on the HTTP cache"
echo PASS
