#!/usr/bin/env bash
# Hugin on a rendered truth set, three ways, each to an equirectangular panorama of the
# program's size and frame (2N x N, heading 0 at the left edge):
#   true    the .pto written from truth.txt (the true lens, circle, orientations, exposures
#           and darkening), then nona + enblend
#   auto    Hugin's automatic chain from the nominal start (headings 0 / 120 / 240, level,
#           equidistant 185 degrees on the detected circle): cpfind, cpclean,
#           autooptimiser -a -m -l -s, pano_modify to our size and frame, nona, enblend
#   anchor  what an expert would do: the same control points, the first picture kept where
#           the nominal start puts it (heading, pitch and roll), the other two and the lens's
#           field and centre fitted (autooptimiser -n -m with those variables), no straightening
# Hugin reads the square the default record's window cuts out of each picture
# (SET/hugin/fish_000k.png, written by `truth_cases render`).
#
# usage: tools/truth_cases/hugin.sh SET [true|auto|anchor ...]     (default: all three)
# Writes SET/hugin/VARIANT/pano.png and SET/hugin/VARIANT/seconds (wall time of the whole
# chain), or SET/hugin/VARIANT/failed when Hugin gave no panorama. A variant whose inputs (truth.txt, the default record, its .pto, this script) are
# unchanged since its last run is not run again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/tools/install-deps.sh" --bench >/dev/null
tool="${TRUTH_CASES:-$root/build/truth_cases}"
[ -x "$tool" ] || { echo "$tool: not built (tools/build.sh)" >&2; exit 2; }
[ $# -ge 1 ] || { echo "usage: hugin.sh SET [true|auto|anchor ...]" >&2; exit 2; }
set_dir="$(cd "$1" && pwd)"
shift
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(true auto anchor)
hugin="$set_dir/hugin"
[ -f "$set_dir/truth.txt" ] && [ -f "$hugin/fish_0003.png" ] || { echo "$set_dir: not a rendered set" >&2; exit 1; }
N="$(awk '/^square_side/ {print $3}' "$set_dir/truth.txt")"
log="$hugin/log.txt"

now() { date +%s.%N; }
# Seconds since $1, two decimals.
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f\n", a - b }'; }

# Runs nona and enblend on PTO into VARIANT/pano.png.
stitch() {
  local pto="$1" out="$2" ok=0
  rm -f "$out"/part*.tif "$out/pano.tif"
  nona -m TIFF_m -o "$out/part" "$pto" >>"$log" 2>&1 &&
    enblend --wrap=horizontal --primary-seam-generator=nearest-feature-transform -o "$out/pano.tif" \
      "$out"/part*.tif >>"$log" 2>&1 &&
    convert "$out/pano.tif" -background black -alpha remove -alpha off "$out/pano.png" || ok=1
  rm -f "$out"/part*.tif "$out/pano.tif"
  return $ok
}

# The automatic chain up to the cleaned control points, shared by auto and anchor.
control_points() {
  if [ ! -f "$hugin/clean.pto" ] || [ "$(cat "$hugin/clean.key" 2>/dev/null)" != "$1" ]; then
    "$tool" pto "$set_dir" nominal >"$hugin/nominal.pto"
    local t0; t0=$(now)
    cpfind -o "$hugin/cp.pto" "$hugin/nominal.pto" >>"$log" 2>&1 || return 1
    cpclean -o "$hugin/clean.pto" "$hugin/cp.pto" >>"$log" 2>&1 || return 1
    since "$t0" >"$hugin/clean.seconds"
    echo "$1" >"$hugin/clean.key"
  fi
}

for variant in "${variants[@]}"; do
  out="$hugin/$variant"
  mkdir -p "$out"
  case "$variant" in
    true) "$tool" pto "$set_dir" true >"$hugin/true.pto" ;;
    auto | anchor) "$tool" pto "$set_dir" nominal >"$hugin/nominal.pto" ;;
    *) echo "unknown variant '$variant' (true, auto, anchor)" >&2; exit 2 ;;
  esac
  pto_in="$hugin/true.pto"
  [ "$variant" = true ] || pto_in="$hugin/nominal.pto"
  key="$(cat "$set_dir/truth.txt" "$set_dir/default/HV_ST.INI" "$pto_in" "$0" | sha1sum | cut -c1-40)"
  if [ "$(cat "$out/key" 2>/dev/null)" = "$key" ]; then
    echo "$set_dir hugin $variant: cached ($(cat "$out/seconds") s)"
    continue
  fi
  rm -f "$out/key" "$out/pano.png" "$out/failed"
  # The automatic chains share cpfind and cpclean (timed once, counted in both).
  cp_ok=1
  if [ "$variant" != true ]; then control_points "$key" || cp_ok=0; fi
  t0=$(now)
  # A chain that fails (too few control points, a seam enblend refuses) leaves no panorama
  # and says so in VARIANT/failed; the other variants still run.
  # (Each step checked by hand: errexit does not act inside a command that `if` tests.)
  if (
    case "$variant" in
      true)
        stitch "$hugin/true.pto" "$out" || exit 1
        ;;
      auto | anchor)
        [ "$cp_ok" = 1 ] || exit 1
        # No control points: nothing for the optimiser to fit.
        grep -q '^c ' "$hugin/clean.pto" || { echo "cpfind found no control points" >>"$log"; exit 1; }
        if [ "$variant" = auto ]; then
          autooptimiser -a -m -l -s -o "$hugin/$variant-opt.pto" "$hugin/clean.pto" >>"$log" 2>&1 || exit 1
        else
          # Shot 1 stays where the nominal start puts it; shots 2 and 3 and the lens (field
          # and centre) are fitted to the control points.
          { grep -v '^v' "$hugin/clean.pto"; printf 'v y1 p1 r1 y2 p2 r2 v0 d0 e0\nv\n'; } >"$hugin/anchor-in.pto"
          autooptimiser -n -m -o "$hugin/$variant-opt.pto" "$hugin/anchor-in.pto" >>"$log" 2>&1 || exit 1
        fi
        pano_modify --projection=2 --fov=360x180 --canvas="$((2 * N))x$N" --crop="0,$((2 * N)),0,$N" \
          -o "$hugin/$variant.pto" "$hugin/$variant-opt.pto" >>"$log" 2>&1 || exit 1
        stitch "$hugin/$variant.pto" "$out" || exit 1
        ;;
    esac
  ); then
    status=""
  else
    status=" (failed, see $log)"
    tail -3 "$log" >"$out/failed"
  fi
  [ "$variant" = true ] || t0=$(awk -v a="$t0" -v b="$(cat "$hugin/clean.seconds" 2>/dev/null || echo 0)" 'BEGIN { printf "%.3f", a - b }')
  since "$t0" >"$out/seconds"
  echo "$key" >"$out/key"
  echo "$set_dir hugin $variant: $(cat "$out/seconds") s$status"
done
