// Publishing a 12000 x 6000 panorama for the web (goal: the tiles in under 2 s on two cores):
// the steps one at a time on one face, and the whole publish from the decoded panorama to the
// folder on disk. bench/compare_publish.sh times the command line against the web viewer's
// own tile script with Hugin's nona.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/formats/jpeg_encoder.h"
#include "core/image/numerics.h"
#include "core/image/pixel_image.h"
#include "core/publish/face_sampler.h"
#include "core/publish/publish.h"
#include "core/publish/reduce_picture.h"

namespace {

constexpr int32_t kWidth = 12000;

// A panorama-like picture: smooth shading, fine texture and some noise, like the encoder's
// benchmark picture.
const rr::PixelImage& BenchPanorama() {
    static const rr::PixelImage picture = [] {
        rr::PixelImage p;
        p.Allocate(kWidth, kWidth / 2);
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

const rr::TileLevels& Plan() {
    static const rr::TileLevels plan = rr::PlanTileLevels(kWidth, rr::kDefaultTileSize);
    return plan;
}

void BM_SampleFace12000(benchmark::State& state) {
    const rr::PixelImage& pano = BenchPanorama();
    const rr::CubeFace face = static_cast<rr::CubeFace>(state.range(0));
    rr::PixelImage out;
    for (auto _ : state) {
        rr::SampleFace(pano, face, Plan().cubeSize, out);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.counters["MP/s"] = benchmark::Counter(double(out.width) * out.height * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
// A side face and the face over the zenith (the two ways a face is mapped).
BENCHMARK(BM_SampleFace12000)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_HalvePicture12000(benchmark::State& state) {
    rr::PixelImage face, half;
    rr::SampleFace(BenchPanorama(), rr::CubeFace::Front, Plan().cubeSize, face);
    for (auto _ : state) {
        rr::HalvePicture(face, half);
        benchmark::DoNotOptimize(half.pixels.data());
    }
}
BENCHMARK(BM_HalvePicture12000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One deepest-level tile through the encoder, as publish encodes it (quality 85).
void BM_EncodeTile512(benchmark::State& state) {
    rr::PixelImage face;
    rr::SampleFace(BenchPanorama(), rr::CubeFace::Front, 512, face);
    for (auto _ : state) {
        std::vector<uint8_t> file = rr::EncodeJpeg(face.pixels.data(), 512, 512, 32, rr::kDefaultTileQuality);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(512.0 * 512.0 * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeTile512)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole publish of the decoded panorama: every face at every level sampled, encoded and
// written, the previews, the page, the viewer's files, flushed to the disk and swapped in.
void BM_PublishPanorama12000(benchmark::State& state) {
    const rr::PixelImage& pano = BenchPanorama();
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("reriradi_publish_bench_" + std::to_string(::getpid()))).string();
    rr::PublishOptions options;
    options.folder = folder;
    int64_t tiles = 0;
    for (auto _ : state) {
        const rr::PublishResult r = rr::PublishPanorama(pano, {}, "bench.jpg", options);
        if (!r.Ok()) {
            state.SkipWithError(r.reason.c_str());
            break;
        }
        tiles = r.tiles;
    }
    state.counters["tiles"] = double(tiles);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_PublishPanorama12000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
