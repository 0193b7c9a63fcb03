#!/usr/bin/env bash
# The peak memory (largest resident size) of compiling one set, per pixel of its three
# pictures: the figures behind the batch's admission (cli/batch_memory.h) and the note on the
# set's pixel budget (core/formats/decoded_picture.h). A sample set of W x H pictures is made,
# then compiled the ways a set can be: the fine render to JPEG (what a batch does), the
# engine's exact render, a 16-bit TIFF, and the automatic alignment.
#
#   bench/set_peak.sh [BUILD_DIR] [WxH]
#
# The default size, 10920 x 8192, puts the three pictures just under the set's pixel budget
# (2^28 pixels); it needs about 5 GB of memory and a few minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
size="${2:-10920x8192}"
cli="$build/reriradi-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$cli" sample --size "$size" set >/dev/null
pixels=$(( 3 * ${size%x*} * ${size#*x} ))
printf '%-28s %10s %10s %8s\n' "compile of $size" "seconds" "peak MB" "B/pixel"
run() {
  local what="$1"; shift
  /usr/bin/time -f '%e %M' -o time.txt "$cli" "$@" 2>/dev/null >/dev/null
  read -r seconds kb < time.txt
  awk -v w="$what" -v s="$seconds" -v kb="$kb" -v p="$pixels" \
    'BEGIN { printf "%-28s %10.1f %10.0f %8.1f\n", w, s, kb / 1024, kb * 1024 / p }'
}
run "fine render, JPEG" compile -o fine.jpg set/fish_0001.jpg
run "exact render, JPEG" compile --render exact -o exact.jpg set/fish_0001.jpg
run "fine render, 16-bit TIFF" compile -o deep.tif set/fish_0001.jpg
run "auto-align, JPEG" compile --auto-align --no-metadata -o aligned.jpg set/fish_0001.jpg
