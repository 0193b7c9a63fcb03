// Seam blending, brightness preview, normalisation, sharpening and a mask dab at N = 2000
// (panorama 4000 x 2000). Rates are panorama megapixels per second; the interactive goal is
// every step of a drag (a preview plus the assembly, a mask dab) within 20 ms on two cores.
// With the mask acting (and the Gaussian on) every assembly blends as BM_BlendSeams/mask:1.

#include <benchmark/benchmark.h>

#include <random>

#include "core/engine/colour.h"
#include "core/engine/mask_brush.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/engine/sharpen.h"

namespace rr {
namespace {

constexpr int32_t kBenchN = 2000;

Engine& BenchEngine() {
    static Engine e = [] {
        Engine en;
        SetWorkingSize(en, kBenchN);
        std::mt19937 rng(1);
        for (int k = 0; k < 3; ++k) {
            for (int32_t y = 0; y < kBenchN; ++y)
                for (int32_t x = 0; x < kBenchN; ++x) en.master[k].At(x, y) = rng() & 0x00FFFFFFu;
            en.placed[k] = en.master[k];
        }
        for (int32_t y = 0; y < en.H; y += 3)
            for (int32_t x = 0; x < en.W; x += 2) en.mask.At(x, y) = MaskWord(rng() % 256, rng() % 4);
        en.seamIndex = 1;  // .40
        AssemblePanorama(en);
        return en;
    }();
    return e;
}

void SetRate(benchmark::State& state) {
    const Engine& e = BenchEngine();
    state.counters["MP/s"] = benchmark::Counter(double(e.W) * e.H / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The brightness slider's step: preview into the placed copy, then the whole assembly.
void BM_PreviewBrightnessAssemble(benchmark::State& state) {
    Engine& e = BenchEngine();
    e.brightness[1] = 140;
    for (auto _ : state) PreviewBrightness(e, 2);
    SetRate(state);
}
BENCHMARK(BM_PreviewBrightnessAssemble)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_BlendSeams(benchmark::State& state) {
    Engine& e = BenchEngine();
    e.clearLogic = int32_t(state.range(0));
    e.gaussian = int32_t(state.range(1));
    for (auto _ : state) BlendSeams(e);
    e.clearLogic = e.gaussian = 0;
    SetRate(state);
}
BENCHMARK(BM_BlendSeams)
    ->ArgNames({"mask", "gauss"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Sharpen(benchmark::State& state) {
    Engine& e = BenchEngine();
    for (auto _ : state) Sharpen(e);
    SetRate(state);
}
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One step of painting the mask with the right button held: a dab in seam 3's zone, which
// blends that seam again (the mask acts while painting; the Gaussian as the argument says).
void BM_PaintMaskDab(benchmark::State& state) {
    Engine& e = BenchEngine();
    e.clearLogic = 1;
    e.gaussian = int32_t(state.range(0));
    int32_t step = 0;
    for (auto _ : state) PaintMaskDab(e, e.N + (step++ % 64), e.N / 2, 1, 10, 2);
    e.clearLogic = e.gaussian = 0;
    SetRate(state);
}
BENCHMARK(BM_PaintMaskDab)
    ->ArgName("gauss")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_NormalizePreview(benchmark::State& state) {
    Engine& e = BenchEngine();
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 3; ++k) e.placed[k] = e.master[k];
        state.ResumeTiming();
        Normalize(e, 0);
    }
    SetRate(state);
}
BENCHMARK(BM_NormalizePreview)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace rr
