#!/usr/bin/env bash
# Times the whole compile of a 4000 x 3000 fisheye set (square side N = 3000, panorama
# 6000 x 3000) from its three JPEG files to a saved JPEG, as `reriradi-cli compile` runs it.
# Goal on a 2-core machine: under 3 seconds.
#   bench/compare_compile.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
cli="$(realpath "$build")/reriradi-cli"
[ -x "$cli" ] || { echo "no $cli: build first (./test)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cli" sample --size 4000x3000 "$work/set"
cd "$work/set"
times=()
for i in $(seq "$runs"); do
  start=$(date +%s.%N)
  "$cli" compile -o "$work/pano.jpg" fish_0001.jpg
  end=$(date +%s.%N)
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
done
size=$(stat -c %s "$work/pano.jpg")
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
best=$(echo "$sorted" | head -1)
median=$(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p")
printf 'compile 4000x3000 set -> 6000x3000 JPEG (%d bytes), %d runs on %d cores\n' "$size" "$runs" "$(nproc)"
printf '  best %.2f s, median %.2f s (goal < 3 s)\n' "$best" "$median"
