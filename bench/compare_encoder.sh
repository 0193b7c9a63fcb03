#!/usr/bin/env bash
# Times our JPEG encoder against libjpeg-turbo's cjpeg with the same algorithm family
# (quality 95, float DCT, optimised Huffman tables, no chroma subsampling) on the same
# 6000 x 3000 picture, side by side in one run. Both read the same 24-bit BMP and write a file.
#
#   bench/compare_encoder.sh [BUILD_DIR] [RUNS]
#
# Our encoder runs through `reriradi-cli encode` when the tool has that command, otherwise
# through `reriradi_bench`'s file-to-file encoding (RERIRADI_ENCODE_IN / _OUT).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The test picture, drawn by a small program of our own (smooth shading, texture, noise).
cat > "$work/picture.cpp" <<'CPP'
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>
int main(int, char** argv) {
    const int w = 6000, h = 3000, stride = w * 3;
    std::vector<uint8_t> px(size_t(stride) * h);
    uint32_t seed = 12345;
    auto sat = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const double s = std::sin(x * 0.013) * std::cos(y * 0.021) + 0.3 * std::sin((x + y) * 0.2);
            uint8_t* p = px.data() + size_t(y) * stride + x * 3;
            p[0] = sat(int(120 + 90 * s) + noise);
            p[1] = sat(int(100 + 60 * std::cos(x * 0.004) + 40 * s) + noise);
            p[2] = sat(int(80 + 70 * std::sin(y * 0.006) - 30 * s) + noise);
        }
    uint8_t hd[54] = {'B', 'M'};
    auto put = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) hd[at + i] = uint8_t(v >> (8 * i)); };
    put(2, 54 + uint32_t(px.size())); put(10, 54); put(14, 40); put(18, w); put(22, h);
    hd[26] = 1; hd[28] = 24;
    FILE* f = std::fopen(argv[1], "wb");
    std::fwrite(hd, 1, 54, f);
    std::fwrite(px.data(), 1, px.size(), f);
    return std::fclose(f);
}
CPP
g++ -O2 -o "$work/picture" "$work/picture.cpp"
"$work/picture" "$work/in.bmp"

cli="$build/reriradi-cli"
if [ -x "$cli" ] && "$cli" encode --help > /dev/null 2>&1; then
    ours=("$cli" encode "$work/in.bmp" "$work/ours.jpg" --quality 95)
    label="reriradi-cli encode --quality 95"
else
    ours=(env RERIRADI_ENCODE_IN="$work/in.bmp" RERIRADI_ENCODE_OUT="$work/ours.jpg"
          "$build/reriradi_bench" --benchmark_filter=BM_EncodeBmpFile)
    label="reriradi_bench BM_EncodeBmpFile (BMP file to JPEG file)"
fi
theirs=(cjpeg -quality 95 -dct float -optimize -sample 1x1 -outfile "$work/cjpeg.jpg" "$work/in.bmp")

nanos() {  # wall-clock nanoseconds of one run
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
    echo $((t1 - t0))
}
ourBest=0; theirBest=0
for ((i = 0; i < runs; ++i)); do  # alternating, so both see the same machine load
    t=$(nanos "${ours[@]}"); { [ "$ourBest" -eq 0 ] || [ "$t" -lt "$ourBest" ]; } && ourBest=$t
    t=$(nanos "${theirs[@]}"); { [ "$theirBest" -eq 0 ] || [ "$t" -lt "$theirBest" ]; } && theirBest=$t
done
awk -v o="$ourBest" -v c="$theirBest" -v runs="$runs" -v cores="$(nproc)" -v label="ours: $label" \
    -v ob="$(stat -c %s "$work/ours.jpg")" -v cb="$(stat -c %s "$work/cjpeg.jpg")" 'BEGIN {
    printf "picture: 6000 x 3000 (18 MP), best of %d runs each, %d cores\n", runs, cores
    printf "%-62s %7.3f s %6.1f MP/s %9d bytes\n", label, o / 1e9, 18e9 / o, ob
    printf "%-62s %7.3f s %6.1f MP/s %9d bytes\n", "cjpeg -quality 95 -dct float -optimize -sample 1x1", c / 1e9, 18e9 / c, cb
    printf "ratio (cjpeg time / our time): %.2f\n", c / o
}'
