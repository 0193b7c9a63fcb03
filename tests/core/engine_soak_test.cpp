// A long session of adjustments on one small set, in a fixed random order: moves, rotations,
// distances, brightness, colour, mask painting, undo, fixes, the Gaussian switch and
// sharpening. Run in the sanitizer build it finds any memory error or undefined behaviour on
// the way; everywhere it checks that the memory in use does not grow from the first thousand
// operations to the last, and that the panorama keeps its size.

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <random>

#include "core/engine/colour.h"
#include "core/engine/deferred_recompile.h"
#include "core/engine/engine.h"
#include "core/engine/mask_brush.h"
#include "core/engine/pipeline.h"
#include "core/engine/placement.h"
#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "test_pictures.h"

#ifdef RERIRADI_SANITIZED
// The sanitizers' allocator keeps its own count (glibc's mallinfo sees none of it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace rr {
namespace {

using testing::TempDir;
using testing::TurboJpeg;
using testing::WriteBytes;

// Bytes the program holds on its heap now.
size_t HeapInUse() {
#ifdef RERIRADI_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

TEST(EngineSoak, ThousandsOfAdjustmentsWithoutGrowth) {
    TempDir dir;
    const SampleLens lens = MakeSampleLens(264, 200);
    std::array<std::string, 3> files;
    for (int k = 0; k < 3; ++k) {
        PixelImage p;
        RenderSamplePicture(lens, k, p);
        files[size_t(k)] = dir.File("soak_000" + std::to_string(k + 1) + ".jpg");
        WriteBytes(files[size_t(k)], TurboJpeg(p, 90));
    }
    Settings settings;
    settings.defaults = DefaultSettings(dir.path.string());
    settings.live = SampleSettings(lens, settings.defaults);
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    const OpenSetResult opened = OpenFisheyeSet(e, settings, files);
    ASSERT_TRUE(opened.opened) << opened.reason;
    const int32_t N = e.N, W = e.W, H = e.H;
    const int32_t startX2 = e.X2, startX3 = e.X3;

    std::mt19937 rng(20261213);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const int kOperations = 3000;
    size_t heapAfterFirst = 0;
    for (int op = 1; op <= kOperations; ++op) {
        const int sorvi = pick(0, 2);
        e.selected = kSelectSorvi1 + sorvi;
        switch (pick(0, 13)) {
            case 0:  // move Sorvi 2 or 3
                if (sorvi == 1) {
                    e.X2 = std::clamp(e.X2 + pick(-3, 3), startX2 - 20, startX2 + 20);
                    e.Y2 = std::clamp(e.Y2 + pick(-2, 2), -8, 10);
                } else {
                    e.X3 = std::clamp(e.X3 + pick(-3, 3), startX3 - 20, startX3 + 20);
                    e.Y3 = std::clamp(e.Y3 + pick(-2, 2), -8, 10);
                }
                AssemblePanorama(e);
                break;
            case 1:  // rotation preview, fixed when another kind follows
                e.rotation[sorvi] = uniform(-6.0f, 6.0f);
                e.multiMode = pick(0, 4) == 0;
                PreviewRotation(e, SelectedTurn(e));
                e.multiMode = 0;
                e.pendingKind = kPendingRotation1 + sorvi;
                break;
            case 2:  // distances
                e.distHorz = uniform(0.9f, 1.1f);
                e.distVert = uniform(0.9f, 1.15f);
                PreviewProjection(e);
                e.pendingKind = kPendingDistances;
                break;
            case 3:  // brightness
                e.brightness[sorvi] = pick(90, 165);
                PreviewBrightness(e, sorvi + 1);
                e.pendingKind = kPendingBrightness;
                break;
            case 4:  // colour
                e.colourRed = pick(100, 155);
                e.colourGreen = pick(100, 155);
                e.colourBlue = pick(100, 155);
                ColourOffsets(e);
                AssemblePanorama(e);
                break;
            case 5:
            case 6:  // mask painting, sometimes with the eraser, sometimes outside the allowed band
                e.clearLogic = 1;
                PaintMaskDab(e, pick(-10, W + 10), pick(-10, H + 10), pick(0, 4), pick(0, 26), pick(-1, 5));
                break;
            case 7:
                if (pick(0, 9) == 0) ClearMask(e);
                e.clearLogic = pick(0, 1);
                AssemblePanorama(e);
                break;
            case 8: Undo(e); break;
            case 9:  // the deferred full step of the kind adjusted last
                DeferredRecompile(e);
                break;
            case 10:  // fixes
                switch (pick(0, 2)) {
                    case 0: FixRotation(e, SelectedTurn(e)); break;
                    case 1: FixBrightness(e); break;
                    default: Normalize(e, pick(0, 1)); break;
                }
                break;
            case 11: ToggleGaussian(e); break;
            case 12: Sharpen(e); break;
            default:
                e.morphMode = pick(0, 1);
                BlendSeams(e);
                break;
        }
        ASSERT_EQ(e.N, N);
        ASSERT_EQ(e.panorama.width, W);
        ASSERT_EQ(e.panorama.height, H);
        if (op == 1000) heapAfterFirst = HeapInUse();
    }
    const size_t heapAtEnd = HeapInUse();
    // The working images are made once per set: what the last operations hold is what the
    // first ones held, give or take a few small tables.
    EXPECT_LE(heapAtEnd, heapAfterFirst + 256 * 1024) << "heap grew from " << heapAfterFirst << " to " << heapAtEnd;
}

}  // namespace
}  // namespace rr
