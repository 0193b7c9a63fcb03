#!/usr/bin/env bash
# Publishing a 12000 x 6000 panorama for the web, ours against the web viewer's own tile
# script (Pannellum's utils/multires/generate.py, shipped in its npm package, which has Hugin's
# nona remap the cube faces and Pillow cut and encode the tiles), alternately in one run so that
# both see the same machine load. Both make the same layout: cube faces of 3816 pixels in
# 512-pixel tiles, four levels, JPEG quality 85. Prints the medians of wall time, CPU time (user
# + system) and peak memory, and what each wrote.
#
#   bench/compare_publish.sh [BUILD_DIR] [RUNS]
#
# Needs publish_web_tool (built with the tests), nona, Python 3 with Pillow and distutils, and
# GNU time: tools/install-deps.sh --bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-3}"
script="$root/web/node_modules/pannellum/utils/multires/generate.py"
for tool in "$build/reriradi-cli" "$build/publish_web_tool" "$script" /usr/bin/nona /usr/bin/python3 /usr/bin/time; do
  [ -e "$tool" ] || { echo "missing: $tool (tools/install-deps.sh --bench; build with the tests)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
width=12000
"$build/publish_web_tool" scene "$work/pano.jpg" "$width"

measure() {  # runs "$@", prints: wall seconds, CPU seconds, peak KiB
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > /dev/null 2>&1
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time"
}
ours=() theirs=()
for ((i = 0; i < runs; ++i)); do
  rm -rf "$work/ours" "$work/theirs"
  ours+=("$(measure "$build/reriradi-cli" publish "$work/pano.jpg" -o "$work/ours")")
  # The script's children (nona) count in GNU time's CPU figures; its peak is its largest process.
  theirs+=("$(measure /usr/bin/python3 "$script" -n /usr/bin/nona -q 85 -s 512 -o "$work/theirs" "$work/pano.jpg")")
done
[ -f "$work/ours/index.html" ] || { echo "ours wrote no page" >&2; exit 1; }
[ -f "$work/theirs/config.json" ] || { echo "the tile script wrote no configuration" >&2; exit 1; }

median() {  # column $1 of the lines on stdin
  sort -n -k"$1","$1" | awk -v c="$1" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
ow=$(printf '%s\n' "${ours[@]}" | median 1); oc=$(printf '%s\n' "${ours[@]}" | median 2)
om=$(printf '%s\n' "${ours[@]}" | median 3)
tw=$(printf '%s\n' "${theirs[@]}" | median 1); tc=$(printf '%s\n' "${theirs[@]}" | median 2)
tm=$(printf '%s\n' "${theirs[@]}" | median 3)
count() { find "$1" -path '*/[0-9]*/*.jpg' | wc -l; }
size() { du -sm "$1" | cut -f1; }
printf '%d x %d panorama -> cube faces of 3816 px in 512 px tiles, medians of %d alternating runs, %d cores\n' \
  "$width" $((width / 2)) "$runs" "$(nproc)"
printf '%-34s %8s %8s %9s %7s %6s\n' "" "wall s" "CPU s" "peak MiB" "tiles" "MB"
printf '%-34s %8.2f %8.2f %9d %7d %6d\n' "reriradi-cli publish" "$ow" "$oc" $((om / 1024)) "$(count "$work/ours/tiles")" "$(size "$work/ours")"
printf '%-34s %8.2f %8.2f %9d %7d %6d\n' "generate.py + nona" "$tw" "$tc" $((tm / 1024)) "$(count "$work/theirs")" "$(size "$work/theirs")"
awk -v a="$ow" -v b="$tw" -v c="$oc" -v d="$tc" 'BEGIN { printf "ratio (theirs / ours): wall %.1f, CPU %.1f\n", b / a, d / c }'
