#!/usr/bin/env bash
# The whole compile of a 4000 x 3000 fisheye set (square side N = 3000, panorama 6000 x 3000)
# by us and by Hugin's nona + enblend on the same three pictures, run alternately so that both
# see the same machine load. Prints the medians of wall time, CPU time (user + system) and peak
# memory (the lower middle one of an even count), and the ratios (theirs / ours).
#   bench/compare_compile.sh [BUILD_DIR] [RUNS]
# Needs nona and enblend (tools/install-deps.sh --bench) and GNU time (/usr/bin/time).
#
# Ours: `reriradi-cli compile -o pano.jpg` (decode, cut, load, stitch, then the saved panorama
# rendered once from the decoded pictures, encode); also timed: `--render exact` (the engine's
# own panorama saved) and `--auto-align` (the camera values searched first), whose extra CPU
# time against the plain compile is the alignment's cost. The ratios are against the first.
# Theirs: nona remaps the three pictures into cropped TIFF layers of the same 6000 x 3000
# equirectangular panorama with the ideal lens (the one the sample pictures were drawn with:
# an equidistant circular fisheye, yaws 0, 120 and 240 degrees), then enblend blends them
# with the nearest-feature-transform seams into a TIFF.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-3}"
cli="$(realpath "$build")/reriradi-cli"
[ -x "$cli" ] || { echo "no $cli: build first (./test)" >&2; exit 1; }
for tool in nona enblend /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "no $tool: run tools/install-deps.sh --bench" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

width=4000 height=3000
"$cli" sample --size "${width}x${height}" "$work/set" > /dev/null
cd "$work/set"

# The sample lens (core/fisheye/sample_scene.cpp): square side = height, circle diameter
# 0.95 x side, an equidistant mapping of side x c / pi pixels per radian with the loading
# scale c = 0.95 - 0.95 / 20. Hugin's circular fisheye (f2) is equidistant too; its v is
# the angle across the picture's width.
awk -v w="$width" -v h="$height" 'BEGIN {
  pi = 3.14159265358979; side = h; c = 0.95 - 0.95 / 20
  f = side * c / pi; v = w / f * 180 / pi; r = 0.5 * 0.95 * side
  cx = w / 2 - 0.5; cy = h / 2 - 0.5
  printf "p f2 w%d h%d v360 E0 R0 n\"TIFF_m c:NONE r:CROP\"\n", 2 * side, side
  printf "m i0\n"
  for (k = 0; k < 3; ++k)
    printf "i w%d h%d f2 v%.6f y%d p0 r0 a0 b0 c0 d0 e0 g0 t0 Va1 Vb0 Vc0 Vd0 Vx0 Vy0 Vm0 Eev0 Er1 Eb1 S%d,%d,%d,%d n\"fish_000%d.jpg\"\n",
      w, h, v, 120 * k, cx - r, cx + r, cy - r, cy + r, k + 1
}' > set.pto

measure() {  # runs "$@", prints: wall seconds, CPU seconds, peak KiB
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > /dev/null 2>&1
  awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$work/time"
}
ours=() exact=() aligned=() theirs=()
for ((i = 0; i < runs; ++i)); do
  ours+=("$(measure "$cli" compile -o "$work/ours.jpg" fish_0001.jpg)")
  exact+=("$(measure "$cli" compile --render exact -o "$work/exact.jpg" fish_0001.jpg)")
  aligned+=("$(measure "$cli" compile --auto-align -o "$work/aligned.jpg" fish_0001.jpg)")
  read -r w1 c1 m1 <<< "$(measure nona -m TIFF_m -o "$work/layer" set.pto)"
  read -r w2 c2 m2 <<< "$(measure enblend --primary-seam-generator=nearest-feature-transform \
                            -o "$work/theirs.tif" "$work"/layer*.tif)"
  theirs+=("$(awk -v a="$w1" -v b="$c1" -v m="$m1" -v d="$w2" -v e="$c2" -v n="$m2" \
              'BEGIN { printf "%.3f %.3f %d\n", a + d, b + e, (m > n ? m : n) }')")
  rm -f "$work"/layer*.tif
done
median() {  # column $1 of the lines on stdin
  sort -n -k"$1" | awk -v k="$1" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'
}
ow=$(printf '%s\n' "${ours[@]}" | median 1); oc=$(printf '%s\n' "${ours[@]}" | median 2)
om=$(printf '%s\n' "${ours[@]}" | median 3)
ew=$(printf '%s\n' "${exact[@]}" | median 1); ec=$(printf '%s\n' "${exact[@]}" | median 2)
em=$(printf '%s\n' "${exact[@]}" | median 3)
aw=$(printf '%s\n' "${aligned[@]}" | median 1); ac=$(printf '%s\n' "${aligned[@]}" | median 2)
am=$(printf '%s\n' "${aligned[@]}" | median 3)
tw=$(printf '%s\n' "${theirs[@]}" | median 1); tc=$(printf '%s\n' "${theirs[@]}" | median 2)
tm=$(printf '%s\n' "${theirs[@]}" | median 3)
printf '3 x %d x %d JPEG fisheye set -> %d x %d panorama, medians (the lower middle one of an even count)\nof %d alternating runs, %d cores\n' \
  "$width" "$height" $((2 * height)) "$height" "$runs" "$(nproc)"
printf '%-34s %9s %9s %10s\n' "" "wall s" "CPU s" "peak MiB"
awk -v w="$ow" -v c="$oc" -v m="$om" 'BEGIN { printf "%-34s %9.2f %9.2f %10.0f\n", "reriradi-cli compile", w, c, m / 1024 }'
awk -v w="$ew" -v c="$ec" -v m="$em" 'BEGIN { printf "%-34s %9.2f %9.2f %10.0f\n", "reriradi-cli compile --render exact", w, c, m / 1024 }'
awk -v w="$aw" -v c="$ac" -v m="$am" 'BEGIN { printf "%-34s %9.2f %9.2f %10.0f\n", "reriradi-cli compile --auto-align", w, c, m / 1024 }'
awk -v w="$tw" -v c="$tc" -v m="$tm" 'BEGIN { printf "%-34s %9.2f %9.2f %10.0f\n", "nona + enblend", w, c, m / 1024 }'
awk -v a="$tw" -v b="$ow" -v c="$tc" -v d="$oc" \
  'BEGIN { printf "ratio (theirs / ours): wall %.1f, CPU %.1f\n", a / b, c / d }'
awk -v a="$ac" -v b="$oc" \
  'BEGIN { printf "the alignment'"'"'s CPU time over one compile'"'"'s: %.2f\n", (a - b) / b }'
