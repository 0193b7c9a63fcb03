// The automatic alignment against the compile it comes with: a sample set of 3 pictures of
// 4000 x 3000 (N = 3000), shots 2 and 3 turned and tilted, exposures apart. Goal: the search
// costs no more than one whole compile of the set (the steps after loading: stitching,
// assembly). The alignment's own apply step is that compile, with other values.

#include <benchmark/benchmark.h>

#include <memory>

#include "core/engine/auto_align.h"
#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/image/numerics.h"

namespace rr {
namespace {

struct LoadedSampleSet {
    Settings settings;
    Engine engine;
};

// The set loaded once (rendering 36 megapixels of scene takes a while).
LoadedSampleSet& BigSet() {
    static std::unique_ptr<LoadedSampleSet> set;
    if (!set) {
        set = std::make_unique<LoadedSampleSet>();
        const SampleLens lens = MakeSampleLens(4000, 3000);
        set->settings.live = SampleSettings(lens, set->settings.live);
        set->engine.seamWidth = SeamWidthOfIndex(set->settings.live.seamIndex);
        SampleShot shots[3];
        shots[1].yaw = 1.5;
        shots[1].pitch = 0.5;
        shots[1].exposure = 1.1;
        shots[2].yaw = -1.0;
        shots[2].roll = 0.5;
        shots[2].exposure = 0.9;
        LoadSampleSet(set->engine, set->settings, lens, shots);
        // The state the alignment starts from: the distances of the settings, angular span 2 pi.
        set->engine.distHorz = set->settings.live.distanceHorz;
        set->engine.distVert = set->settings.live.distanceVert;
        set->engine.angularSpan = 2.0 * kPi;
    }
    return *set;
}

void BM_AlignSearch_3000(benchmark::State& state) {
    LoadedSampleSet& set = BigSet();
    AlignResult r;
    for (auto _ : state) {
        r = FindAlignment(set.engine);
        // The whole result, kept in memory: with GCC, DoNotOptimize of a lone double may pass
        // it through a general register and leave garbage in it (the counter below read it).
        benchmark::DoNotOptimize(r);
    }
    state.counters["evaluations"] = r.evaluations;
    state.counters["mismatch_before"] = r.mismatchBefore;
    state.counters["mismatch_after"] = r.mismatchAfter;
}
BENCHMARK(BM_AlignSearch_3000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CompileLoaded_3000(benchmark::State& state) {
    LoadedSampleSet& set = BigSet();
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Engine>(set.engine);
        Settings settings = set.settings;
        e->settings = &settings;
        state.ResumeTiming();
        CompileLoadedSet(*e, settings);
        benchmark::DoNotOptimize(e->panorama.pixels.data());
    }
}
BENCHMARK(BM_CompileLoaded_3000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace rr
