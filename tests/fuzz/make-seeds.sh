#!/usr/bin/env bash
# Makes the seed inputs of every fuzz target in SEEDS/<target>/ with our own tools: sample
# pictures from reriradi-cli, a panorama saved as BMP, the sample's settings record, and a few
# hand-made TIFF, BMP and name inputs written here byte by byte.
# usage: make-seeds.sh RERIRADI_CLI SEEDS
set -euo pipefail
cli="$1"
seeds="$2"
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_tiff,fuzz_bmp,fuzz_jpeg,fuzz_settings,fuzz_naming,fuzz_detect,fuzz_encode,fuzz_project,fuzz_metadata,fuzz_output_names,fuzz_args}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Little-endian numbers as bytes.
u16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
u32() { u16 $(($1 & 65535)); u16 $(($1 >> 16 & 65535)); }

# JPEG: the sample set at its smallest size, and a panorama compiled from it.
(cd "$work" && "$cli" sample --size 96x64 s >/dev/null && cd s &&
  "$cli" compile -o ../pano.bmp fish_0001.jpg >/dev/null 2>&1 &&
  "$cli" compile -o ../pano.jpg fish_0001.jpg >/dev/null 2>&1)
cp "$work"/s/fish_0001.jpg "$seeds/fuzz_jpeg/sample.jpg"
cp "$work"/pano.jpg "$seeds/fuzz_jpeg/panorama.jpg"
cp "$work"/s/HV_ST.INI "$seeds/fuzz_settings/sample.ini"
head -c 300 "$work"/s/HV_ST.INI > "$seeds/fuzz_settings/short.ini"

# BMP: a 24-bit 5 x 3 picture with padded rows, bottom-up; a 32-bit 2 x 2 one top-down; the panorama.
bmp() {  # width height bits rows-height-sign
  local w=$1 h=$2 bits=$3 sign=$4 row=$(( ($1 * $3 / 8 + 3) / 4 * 4 ))
  local size=$((54 + row * h))
  { printf 'BM'; u32 $size; u32 0; u32 54; u32 40; u32 $w
    if [ "$sign" = "-" ]; then u32 $((4294967296 - h)); else u32 $h; fi
    u16 1; u16 $bits; u32 0; u32 $((row * h)); u32 2835; u32 2835; u32 0; u32 0
    head -c $((row * h)) /dev/zero | tr '\0' '\207'; }
}
bmp 5 3 24 + > "$seeds/fuzz_bmp/rgb24.bmp"
bmp 2 2 32 - > "$seeds/fuzz_bmp/rgb32-topdown.bmp"
cp "$work"/pano.bmp "$seeds/fuzz_bmp/panorama.bmp"
for f in "$seeds"/fuzz_bmp/*.bmp; do { printf '\x5a'; cat "$f"; } > "$seeds/fuzz_encode/$(basename "$f")"; done

# TIFF: 4 x 3 pixels, one strip, in both byte orders; and two strips of 2 rows and 1 row.
tiff_le() {  # width height rows-per-strip
  local w=$1 h=$2 rps=$3 n=7
  { printf 'II'; u16 42; u32 8; u16 $n
    u16 256; u16 4; u32 1; u32 $w
    u16 257; u16 4; u32 1; u32 $h
    u16 258; u16 3; u32 3; u32 8
    u16 259; u16 3; u32 1; u32 1
    u16 262; u16 3; u32 1; u32 2
    u16 273; u16 4; u32 1; u32 200
    u16 278; u16 4; u32 1; u32 $rps
    u32 0
    head -c $((200 - 10 - 12 * n - 4)) /dev/zero
    head -c $((3 * w * h)) /dev/zero | tr '\0' '\140'; }
}
tiff_le 4 3 3 > "$seeds/fuzz_tiff/one-strip.tif"
tiff_le 6 2 2 > "$seeds/fuzz_tiff/rows.tif"
{ printf 'MM\x00\x2a\x00\x00\x00\x08\x00\x04'
  printf '\x01\x00\x00\x03\x00\x00\x00\x01\x00\x02\x00\x00'
  printf '\x01\x01\x00\x03\x00\x00\x00\x01\x00\x02\x00\x00'
  printf '\x01\x02\x00\x03\x00\x00\x00\x03\x00\x08\x00\x00'
  printf '\x01\x11\x00\x04\x00\x00\x00\x01\x00\x00\x00\x40'
  printf '\x00\x00\x00\x00'
  head -c $((64 - 10 - 48 - 4)) /dev/zero
  printf '\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff'; } > "$seeds/fuzz_tiff/big-endian.tif"

# Names: ASCII, beyond ASCII, the four-digit wrap, short and odd ones.
i=0
for name in "/photos/img_0041.jpg" "ÄBC_0001.JPG" "xxé041.jpg" "a_9999.jpg" "x.tif" "  spaced_0001.TIF  " \
            "/d/pic_-005.jpg" "Ωμέγα_0099.jpg"; do
  printf '%s' "$name" > "$seeds/fuzz_naming/name$((i++))"
done

# Detection: sizes, mode and a fill pattern (a bright disc is found in the fuzzed pictures by mutation).
printf '\x2c\x01\xc8\x00\x00\x00\xff\xff\xff\x00' > "$seeds/fuzz_detect/bright-300x200"
printf '\x90\x01\x90\x01\x01\x01\x10\x80\xf0\x00\x20\x40' > "$seeds/fuzz_detect/portrait-400x400"
head -c 2048 "$work"/s/fish_0001.jpg > "$seeds/fuzz_detect/jpeg-bytes"

# Metadata: segments after a shot's SOI. An EXIF block whose IFD0 holds the camera's make; a
# colour profile of one tag in one APP2 chunk; the two together.
{ printf '\xff\xe1\x00\x22Exif\x00\x00II'; u16 42; u32 8; u16 1
  u16 271; u16 2; u32 4; printf 'Acme'; u32 0; } > "$seeds/fuzz_metadata/exif-make"
profile() {  # 164 bytes: the length, "acsp", one white-point tag (big-endian numbers)
  printf '\x00\x00\x00\xa4'; head -c 8 /dev/zero; printf 'mntrRGB XYZ '; head -c 12 /dev/zero; printf 'acsp'
  head -c $((128 - 40)) /dev/zero; printf '\x00\x00\x00\x01wtpt\x00\x00\x00\x90\x00\x00\x00\x14XYZ '
  head -c 16 /dev/zero
}
{ printf '\xff\xe2\x00\xb4ICC_PROFILE\x00\x01\x01'; profile; } > "$seeds/fuzz_metadata/icc-one-chunk"
cat "$seeds/fuzz_metadata/exif-make" "$seeds/fuzz_metadata/icc-one-chunk" > "$seeds/fuzz_metadata/exif-and-icc"

# Output names: the input's number, then the name (see fuzz_output_names.cpp for the entries).
printf '\x00pano.jpg' > "$seeds/fuzz_output_names/new"
printf '\x00to_file' > "$seeds/fuzz_output_names/link-to-input"
printf '\x01fifo' > "$seeds/fuzz_output_names/fifo"
printf '\x02to_null' > "$seeds/fuzz_output_names/device"
printf '\x00loop' > "$seeds/fuzz_output_names/loop"
{ printf '\x00'; head -c 251 /dev/zero | tr '\0' 'n'; printf '.jpg'; } > "$seeds/fuzz_output_names/long"

# Arguments: the command's number (compile, detect, batch, encode, publish), then the words.
printf '\x00-o\x00out.jpg\x00--auto-align\x00--report\x00fish_0001.jpg' > "$seeds/fuzz_args/compile"
printf '\x01--settings\x00HV_ST.INI\x00a_0001.jpg\x00a_0002.jpg\x00a_0003.jpg' > "$seeds/fuzz_args/detect"
printf '\x02-o\x00out\x00--jobs\x002\x00--shard\x001/2\x00--report-json\x00r%%K.json\x00.' > "$seeds/fuzz_args/batch"
printf '\x02--list\x00--shard\x00env:K/3:0\x00.' > "$seeds/fuzz_args/batch-list"
printf '\x03in.bmp\x00out.jpg\x00--quality\x0090\x00--exif-from\x00shot.jpg' > "$seeds/fuzz_args/encode"
printf '\x04-o\x00web\x00--tile\x00512\x00--title\x00T\x00pano.jpg' > "$seeds/fuzz_args/publish"

