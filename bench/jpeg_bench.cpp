// Megapixels per second of the JPEG encoder on a 6000 x 3000 picture (quality 95).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "core/formats/bmp_to_jpeg.h"
#include "core/formats/jpeg_encoder.h"
#include "core/image/numerics.h"
#include "core/image/pixel_image.h"

namespace {

// A photograph-like test picture: smooth shading, fine texture and some noise.
const rr::PixelImage& BenchPicture() {
    static const rr::PixelImage picture = [] {
        rr::PixelImage p;
        p.Allocate(6000, 3000);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                const double s = std::sin(x * 0.013) * std::cos(y * 0.021) + 0.3 * std::sin((x + y) * 0.2);
                auto ch = [&](double v) { return rr::SatU8(int(v) + noise); };
                p.At(x, y) = rr::PackBGR(ch(120 + 90 * s), ch(100 + 60 * std::cos(x * 0.004) + 40 * s),
                                         ch(80 + 70 * std::sin(y * 0.006) - 30 * s));
            }
        return p;
    }();
    return picture;
}

void BM_JpegEncode6000x3000(benchmark::State& state) {
    const rr::PixelImage& p = BenchPicture();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = rr::EncodeJpeg(p.pixels.data(), p.width, p.height, 32, 95);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(p.width) * p.height * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_JpegEncode6000x3000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// File to file, as the comparison script runs it: reads the 24-bit BMP named by
// RERIRADI_ENCODE_IN, encodes it at quality 95 and writes RERIRADI_ENCODE_OUT.
void BM_EncodeBmpFile(benchmark::State& state) {
    const char* in = std::getenv("RERIRADI_ENCODE_IN");
    const char* out = std::getenv("RERIRADI_ENCODE_OUT");
    if (in == nullptr || out == nullptr) {
        state.SkipWithError("set RERIRADI_ENCODE_IN and RERIRADI_ENCODE_OUT");
        return;
    }
    for (auto _ : state) {
        if (!rr::EncodeBmpFile(in, out, 95)) {
            state.SkipWithError("cannot encode");
            return;
        }
    }
}
BENCHMARK(BM_EncodeBmpFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
