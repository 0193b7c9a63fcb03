// The fine render of the saved panorama from three decoded 4000 x 3000 sample pictures
// (square side N = 3000, panorama 6000 x 3000), as the command-line compile runs it: the
// set's plan, no engine passes. Its CPU time is most of a compile's (bench/compare_compile.sh
// times the whole command against nona + enblend).

#include <benchmark/benchmark.h>

#include <array>

#include "core/engine/set_plan.h"
#include "core/fisheye/sample_scene.h"
#include "core/render/render.h"
#include "core/settings/settings.h"

namespace rr {
namespace {

struct SampleSet {
    std::array<PixelImage, 3> pictures;
    RenderSource source;
    RenderValues values;
};

const SampleSet& TheSet(int32_t width, int32_t height) {
    static SampleSet set = [&] {
        SampleSet s;
        const SampleLens lens = MakeSampleLens(width, height);
        Settings settings;
        settings.live = SampleSettings(lens, settings.live);
        for (int k = 0; k < 3; ++k) RenderSamplePicture(lens, k, s.pictures[size_t(k)]);
        s.source.frame = {
            lens.side, settings.live.fisheyeMode, settings.live.savedShiftX, settings.live.savedShiftY, width, height};
        for (int k = 0; k < 3; ++k) s.source.pictures[size_t(k)] = &s.pictures[size_t(k)];
        s.values = RenderValuesOf(PlanCompiledSet(settings, lens.side), lens.side);
        return s;
    }();
    return set;
}

void BM_FineRender_3000(benchmark::State& state) {
    const SampleSet& set = TheSet(4000, 3000);
    for (auto _ : state) {
        RenderResult r = RenderPanorama(set.source, set.values, RenderOptions{});
        if (!r.ok) state.SkipWithError(r.reason.c_str());
        benchmark::DoNotOptimize(r.image.pixels.data());
    }
    state.counters["Mpx/s"] = benchmark::Counter(6000.0 * 3000.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FineRender_3000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace rr
