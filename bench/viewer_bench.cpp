// Frames per second of the viewer's renderer at its largest picture, 640 x 480, on one core,
// looking at the horizon (pitch 0) and up near the pole (pitch 60), where the reads spread over
// more of the panorama. Goal: above 1000 on a processor with the wide kernels (the 80 ms timer
// needs only 13).

#include <benchmark/benchmark.h>

#include <random>

#include "core/viewer/viewer_render.h"

namespace {

void BM_RasterizeViewer640x480(benchmark::State& state) {
    const int32_t W = 4000, H = 2000;
    rr::PixelImage pano;
    pano.Allocate(W, H, 100);
    std::mt19937 rng(1);
    for (int32_t k = 0; k < W * H; ++k) pano.pixels[k] = rng() & 0x00FFFFFFu;
    rr::ViewerState v;
    rr::SetViewerSize(v, 640, 480);
    rr::ResetViewer(v, W, H);
    rr::BuildViewerTables(v);
    v.pitch = static_cast<float>(state.range(0));
    rr::PrepareViewerMatrix(v);
    for (auto _ : state) {
        rr::RasterizeViewer(v, pano);
        benchmark::DoNotOptimize(v.frame.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeViewer640x480)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
