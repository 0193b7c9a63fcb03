// The compile steps: the exact transform, loading, stitching, and the two interactive
// previews followed by the assembly. Rates are megapixels per second of the pictures the
// step writes; goals: a preview plus assembly within 20 ms at N = 2000, the stitching at
// N = 3000 under 1.5 s, on two cores.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/image/numerics.h"

namespace rr {
namespace {

// A smooth picture with some noise: close to a photograph for the samplers.
void FillPicture(PixelImage& img, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const uint32_t n = rng() & 0x0F0F0F;
            img.At(x, y) = (PackBGR(uint8_t(x * 7), uint8_t(y * 3), uint8_t((x + y) >> 2)) + n) & 0x00FFFFFFu;
        }
}

// One engine per size, loaded with three squares and ready to stitch.
Engine& BenchEngine(int32_t n) {
    static std::map<int32_t, std::unique_ptr<Engine>> engines;
    auto& slot = engines[n];
    if (!slot) {
        slot = std::make_unique<Engine>();
        Engine& e = *slot;
        SetWorkingSize(e, n);
        FillPicture(e.source, 1);
        for (int k = 0; k < 3; ++k) {
            FillPicture(e.master[k], 2 + k);
            e.placed[k] = e.master[k];
        }
        e.angularSpan = 2.0 * kPi;
        e.distVert = 1.02f;
        RecomputeScales(e);
    }
    return *slot;
}

void Rate(benchmark::State& state, double pixels) {
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TransformProjection(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    for (auto _ : state) TransformImage(e, WholeImageRequest(e.master[0], e.placed[0]));
    Rate(state, double(e.N) * e.N);
}
BENCHMARK(BM_TransformProjection)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LoadSorvi(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    for (auto _ : state) LoadSorvi(e, 1);
    Rate(state, double(e.N) * e.N);
}
BENCHMARK(BM_LoadSorvi)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RunStitching(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        e.angularSpan = 2.0 * kPi;
        RecomputeScales(e);
        state.ResumeTiming();
        RunStitching(e);
    }
    Rate(state, 3.0 * e.N * e.N);
}
BENCHMARK(BM_RunStitching)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

// A distance button: AcceptDistances = PreviewProjection + AssemblePanorama.
void BM_PreviewProjectionAssemble(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    for (auto _ : state) {
        e.angularSpan = 2.0 * kPi;
        e.distHorz = e.distHorz == 1.0f ? 1.01f : 1.0f;  // a new setting every step
        RecomputeScales(e);
        PreviewProjection(e);
    }
    Rate(state, double(e.W) * e.H);
}
BENCHMARK(BM_PreviewProjectionAssemble)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A rotate button: PreviewRotation (selected Sorvi, or all three in multi mode) + assembly.
void BM_PreviewRotationAssemble(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    e.multiMode = int32_t(state.range(1));
    e.selected = kSelectSorvi2;
    for (auto _ : state) {
        e.rotation[1] = e.rotation[1] == 0.5f ? 0.6f : 0.5f;
        PreviewRotation(e, SelectedTurn(e));
    }
    e.multiMode = 0;
    Rate(state, double(e.W) * e.H);
}
BENCHMARK(BM_PreviewRotationAssemble)
    ->ArgNames({"N", "multi"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_AssemblePanorama(benchmark::State& state) {
    Engine& e = BenchEngine(int32_t(state.range(0)));
    for (auto _ : state) AssemblePanorama(e);
    Rate(state, double(e.W) * e.H);
}
BENCHMARK(BM_AssemblePanorama)->Arg(2000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace rr
