#!/usr/bin/env bash
# The table of the truth sets: for each scene x case x size, the set is rendered
# (truth_cases render), compiled by reriradi-cli with its own nominal start (default/HV_ST.INI),
# with --auto-align, with the true record alone (record/HV_ST.INI) and with the true values
# (true/HV_ST.INI and HV_ST.CAM beside it, or --camera once the command line has it), stitched by
# Hugin three ways (hugin.sh), and measured against its scene: band PSNR (|elevation| <= 80
# degrees) of each panorama, and on the grid scene the turn of the whole panorama from its
# markers. Prints a Markdown table (also written to CACHE/table.md).
#
# usage: tools/truth_cases/run.sh [--quick] [--scenes "S ..."] [--cases "C ..."]
#                                 [--sizes "WxH ..."] [--no-hugin] [CACHE]
#   --quick   one scene (grid), four cases, 1500x1000: a couple of minutes once Hugin's
#             results are cached, which they are by their inputs (CACHE/sets/...)
#   CACHE     default build/truth-cache: scenes/, sets/SCENE/CASE/SIZE/
# Rendered sets and Hugin's panoramas are kept and reused while their inputs are unchanged;
# the program's panoramas are made anew on every run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tool="${TRUTH_CASES:-$root/build/truth_cases}"
cli="${RERIRADI_CLI:-$root/build/reriradi-cli}"
for program in "$tool" "$cli"; do
  [ -x "$program" ] || { echo "$program: not built (tools/build.sh)" >&2; exit 2; }
done

scenes="mars grid clouds earth"
cases="$("$tool" cases | awk '{print $1}' | tr '\n' ' ')"
sizes="1500x1000"
hugin=1
cache=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) scenes="grid"; cases="level turned-all equisolid combo"; sizes="1500x1000" ;;
    --scenes) scenes="$2"; shift ;;
    --cases) cases="$2"; shift ;;
    --sizes) sizes="$2"; shift ;;
    --no-hugin) hugin=0 ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "unknown option '$1'" >&2; exit 2 ;;
    *) cache="$1" ;;
  esac
  shift
done
cache="${cache:-$root/build/truth-cache}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
start=$(date +%s.%N)
now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.2f", a - b }'; }

# The scene files (made once).
declare -A scene_file
while read -r file; do
  name="$(basename "$file" .png)"
  scene_file[$name]="$file"
done < <("$here/scenes.sh" "$cache")

# Does the command line take the camera file yet?
camera=0
"$cli" compile --help 2>/dev/null | grep -q -- '--camera' && camera=1

psnr() { [ -f "$2" ] && "$tool" psnr "$2" "$1" | awk '/^psnr/ {printf "%.2f", $2}' || echo fail; }
turn() { [ -f "$1" ] && "$tool" markers "$1" | awk '{for (i = 1; i <= NF; ++i) if ($i == "turn") printf "%.3f", $(i + 1)}' || echo fail; }
# Runs the command line in folder $1 with the remaining arguments; prints its wall seconds.
compile() {
  local dir="$1"
  shift
  local t0; t0=$(now)
  if (cd "$dir" && "$cli" compile --no-metadata "$@" >>"$dir/compile.log" 2>&1); then since "$t0"; else echo fail; fi
}

table="$cache/table.md"
{
  echo "| scene | case | size | default dB | auto-align dB | true record dB | true values dB | Hugin true dB | Hugin auto dB | Hugin anchored dB | turn deg: auto / Hugin auto / anchored | s: compile / auto-align / Hugin true / auto / anchored |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
} | tee "$table"

for size in $sizes; do
  for scene in $scenes; do
    file="${scene_file[$scene]:-}"
    [ -n "$file" ] || { echo "unknown scene '$scene'" >&2; exit 2; }
    for case_name in $cases; do
      set_dir="$cache/sets/$scene/$case_name/$size"
      "$tool" render --scene "$file" --case "$case_name" --size "$size" -o "$set_dir" >>"$cache/run.log" 2>&1 ||
        { echo "| $scene | $case_name | $size | render failed (see $cache/run.log) |||||||||"; continue; }
      # The true record alone, without the camera file beside it.
      mkdir -p "$set_dir/record"
      cp "$set_dir/true/HV_ST.INI" "$set_dir/record/"
      rm -f "$set_dir"/{default,true,record}/*.jpg "$set_dir"/{default,true,record}/compile.log
      t_default=$(compile "$set_dir/default" -o pano.jpg ../fish_0001.jpg)
      t_auto=$(compile "$set_dir/default" --auto-align --report -o pano-auto.jpg ../fish_0001.jpg)
      compile "$set_dir/record" -o pano.jpg ../fish_0001.jpg >/dev/null
      # The true values: with --camera once the command line has it; else HV_ST.CAM beside
      # the record counts only where it changes the panorama (the program read it).
      if [ "$camera" = 1 ]; then
        compile "$set_dir/true" --camera HV_ST.CAM -o pano.jpg ../fish_0001.jpg >/dev/null
      else
        compile "$set_dir/true" -o pano.jpg ../fish_0001.jpg >/dev/null
      fi
      p_true="n/a"
      if [ "$camera" = 1 ] || ! cmp -s "$set_dir/true/pano.jpg" "$set_dir/record/pano.jpg"; then
        p_true=$(psnr "$file" "$set_dir/true/pano.jpg")
      fi
      p_default=$(psnr "$file" "$set_dir/default/pano.jpg")
      p_auto=$(psnr "$file" "$set_dir/default/pano-auto.jpg")
      p_record=$(psnr "$file" "$set_dir/record/pano.jpg")
      h_true="–"; h_auto="–"; h_anchor="–"; s_true="–"; s_auto="–"; s_anchor="–"
      if [ "$hugin" = 1 ]; then
        "$here/hugin.sh" "$set_dir" true auto anchor >>"$cache/run.log" 2>&1 || true
        h_true=$(psnr "$file" "$set_dir/hugin/true/pano.png")
        h_auto=$(psnr "$file" "$set_dir/hugin/auto/pano.png")
        h_anchor=$(psnr "$file" "$set_dir/hugin/anchor/pano.png")
        s_true=$(cat "$set_dir/hugin/true/seconds" 2>/dev/null || echo –)
        s_auto=$(cat "$set_dir/hugin/auto/seconds" 2>/dev/null || echo –)
        s_anchor=$(cat "$set_dir/hugin/anchor/seconds" 2>/dev/null || echo –)
      fi
      # The turn of the whole panorama: the grid's markers, else what the alignment reports.
      if [ "$scene" = grid ]; then
        turns="$(turn "$set_dir/default/pano-auto.jpg")"
        if [ "$hugin" = 1 ]; then
          turns="$turns / $(turn "$set_dir/hugin/auto/pano.png") / $(turn "$set_dir/hugin/anchor/pano.png")"
        fi
      else
        turns="$(grep -io 'turned[^0-9-]*-\?[0-9.]*' "$set_dir/default/compile.log" | head -1 | grep -o '\-\?[0-9.]*$' || true)"
        turns="${turns:-–}"
      fi
      echo "| $scene | $case_name | $size | $p_default | $p_auto | $p_record | $p_true | $h_true | $h_auto | $h_anchor | $turns | $t_default / $t_auto / $s_true / $s_auto / $s_anchor |" | tee -a "$table"
    done
  done
done
echo
echo "whole table: $(since "$start") s wall ($table)"
