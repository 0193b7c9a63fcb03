// Frames per second of the viewer's renderer at its largest picture, 640 x 480, on one core,
// looking at the horizon (pitch 0) and up near the pole (pitch 60), where the reads spread over
// more of the panorama. Goal: above 1000 on a processor with the wide kernels (the 80 ms timer
// needs only 13). The second benchmark renders each frame of a larger panorama after pushing
// it out of the caches, as the viewer meets it between two timer ticks.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/viewer/viewer_render.h"

namespace {

rr::PixelImage NoisePanorama(int32_t W, int32_t H) {
    rr::PixelImage pano;
    pano.Allocate(W, H, 100);
    std::mt19937 rng(1);
    for (size_t k = 0; k < static_cast<size_t>(W) * H; ++k) pano.pixels[k] = rng() & 0x00FFFFFFu;
    return pano;
}

rr::ViewerState Viewer(int32_t W, int32_t H, float pitch) {
    rr::ViewerState v;
    rr::SetViewerSize(v, 640, 480);
    rr::ResetViewer(v, W, H);
    rr::BuildViewerTables(v);
    v.pitch = pitch;
    rr::PrepareViewerMatrix(v);
    return v;
}

void BM_RasterizeViewer640x480(benchmark::State& state) {
    const int32_t W = 4000, H = 2000;
    const rr::PixelImage pano = NoisePanorama(W, H);
    rr::ViewerState v = Viewer(W, H, static_cast<float>(state.range(0)));
    for (auto _ : state) {
        rr::RasterizeViewer(v, pano);
        benchmark::DoNotOptimize(v.frame.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterizeViewer640x480)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_RasterizeViewerUncached(benchmark::State& state) {
    const int32_t W = 8000, H = 4000;
    const rr::PixelImage pano = NoisePanorama(W, H);
    rr::ViewerState v = Viewer(W, H, static_cast<float>(state.range(0)));
    std::vector<char> other(96 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t k = 0; k < other.size(); k += 64) other[k] += 1;  // the caches hold other data
        v.yaw = v.yaw < 170.0f ? v.yaw + 1.0f : -180.0f;              // and the view moves on
        rr::PrepareViewerMatrix(v);
        state.ResumeTiming();
        rr::RasterizeViewer(v, pano);
        benchmark::DoNotOptimize(v.frame.data());
    }
}
BENCHMARK(BM_RasterizeViewerUncached)->Arg(0)->Arg(60)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
