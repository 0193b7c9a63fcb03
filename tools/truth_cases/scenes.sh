#!/usr/bin/env bash
# The scenes of the truth sets: equirectangular 2:1 pictures of the whole sphere, 6000 x 3000,
# made from Debian packages (installed here) or painted by truth_cases itself, written as PNG
# into a cache folder. A scene already there is kept.
#
#   mars       Stellarium's Mars landscape (stellarium-data): one spherical photograph, NASA's
#              Spirit rover at Husband Hill; its transparent sky filled with a smooth haze;
#              2048 x 1024 upsampled
#   grossmugl  Stellarium's Grossmugl landscape (stellarium-data): one spherical photograph of
#              a field in Austria from 11.25 degrees above the horizon down to the nadir,
#              set into the sphere under a blue sky gradient; 2048 x 512 upsampled
#   earth      Marble's Blue Marble map of the earth (marble-data), 2700 x 1350 upsampled
#   clouds     fractal noise painted on the sphere: no upright edges, no seam, no pole
#   grid       15-degree cells in greys of their own, dark lines, red round markers at known
#              headings and elevations (truth_cases markers finds them)
#   sample     the program's own sample scene
#
# usage: tools/truth_cases/scenes.sh [CACHE]     (default build/truth-cache)
# Prints the scene files, one a line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/tools/install-deps.sh" --truth >/dev/null
tool="${TRUTH_CASES:-$root/build/truth_cases}"
[ -x "$tool" ] || { echo "$tool: not built (tools/build.sh)" >&2; exit 2; }
cache="${1:-$root/build/truth-cache}"
mkdir -p "$cache/scenes"
size=6000x3000
landscapes=/usr/share/stellarium/landscapes
marble=/usr/share/marble/data/maps/earth

make_scene() {
  local name="$1" out="$cache/scenes/$1.png"
  if [ ! -f "$out" ]; then
    local part="$out.part.png"
    case "$name" in
      mars)
        convert -size 2048x1024 gradient:'#a98d74'-'#dcb894' "$landscapes/mars/mars.png" -composite \
          -filter Lanczos -resize "$size!" -alpha off -depth 8 "$part" ;;
      grossmugl)
        # 512 rows from +11.25 down to -90 degrees: 576 of the 1024 rows of a full sphere.
        convert -size 2048x1024 gradient:'#4a78b8'-'#d6e4f0' \
          \( "$landscapes/grossmugl/grossmugl_leeberg_crop11.25_2048.png" +repage -resize '2048x576!' \) \
          -geometry +0+448 -composite -filter Lanczos -resize "$size!" -alpha off -depth 8 "$part" ;;
      earth)
        convert "$marble/bluemarble/bluemarble.jpg" -filter Lanczos -resize "$size!" -depth 8 "$part" ;;
      clouds | grid | sample)
        "$tool" scene "$name" --size "$size" -o "$part" ;;
      *) echo "unknown scene '$name'" >&2; exit 2 ;;
    esac
    mv "$part" "$out"
  fi
  echo "$out"
}

for name in mars grossmugl earth clouds grid sample; do make_scene "$name"; done
