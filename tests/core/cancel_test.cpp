// Every long operation stopped half way (a Progress that answers stop after some steps) says
// so and leaves what it acted on as it was: the engine's panorama, working images and values,
// the settings, and every file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/engine/deferred_recompile.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/transform.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/formats/panorama_file.h"
#include "core/project/work_fingerprint.h"
#include "core/render/render_file.h"
#include "tests/core/listeners.h"
#include "tests/core/test_pictures.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEvents;
using testing::StopAfter;
using testing::TempDir;

// The sample scene's three pictures of `w` x `h` as JPEG files in `dir`.
std::array<std::string, 3> WriteSampleSet(const TempDir& dir, const std::string& stem, int32_t w, int32_t h,
                                          Settings& settings) {
    const SampleLens lens = MakeSampleLens(w, h);
    std::array<std::string, 3> files;
    for (int k = 0; k < 3; ++k) {
        PixelImage p;
        RenderSamplePicture(lens, k, p);
        files[size_t(k)] = dir.File(stem + std::to_string(k + 1) + ".jpg");
        testing::WriteBytes(files[size_t(k)], testing::TurboJpeg(p, 95));
    }
    settings.defaults = DefaultSettings(dir.path.string());
    settings.live = SampleSettings(lens, settings.defaults);
    return files;
}

// Everything of an engine a person could see, save or have acted on next.
struct EngineState {
    uint64_t work = 0;  // working images, panorama, mask and every value a project keeps
    PixelWords source;
    int32_t N = 0, busy = 0, pendingKind = 0, lastKind = 0, selected = 0, multiMode = 0, progressRows = 0;
    float loadScaleX = 0, loadScaleY = 0, distHorz = 0, distVert = 0;
    double angularSpan = 0;
    bool operator==(const EngineState&) const = default;
};

EngineState StateOf(const Engine& e) {
    EngineState s;
    s.work = WorkFingerprint(e, LogoState{});
    s.source = e.source.pixels;
    s.N = e.N;
    s.busy = e.busy;
    s.pendingKind = e.pendingKind;
    s.lastKind = e.lastKind;
    s.selected = e.selected;
    s.multiMode = e.multiMode;
    s.progressRows = e.progressRows;
    s.loadScaleX = e.loadScaleX;
    s.loadScaleY = e.loadScaleY;
    s.distHorz = e.distHorz;
    s.distVert = e.distVert;
    s.angularSpan = e.angularSpan;
    return s;
}

bool SameRecord(const SettingsRecord& a, const SettingsRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A set opened and compiled, its pictures kept: what every operation below starts from.
class Stopped : public ::testing::Test {
protected:
    void SetUp() override {
        files = WriteSampleSet(dir, "fish_000", 396, 300, settings);
        other = WriteSampleSet(dir, "other_000", 264, 200, otherSettings);
        OpenSetCalls calls;
        calls.keepPictures = &pictures;
        base.events = &events;
        const OpenSetResult opened = OpenFisheyeSet(base, settings, files, calls);
        ASSERT_TRUE(opened.opened) << opened.reason;
        frame = FrameOf(opened, settings, pictures[0].image);
        base.busy = 0;
    }

public:
    TempDir dir;
    Settings settings, otherSettings;
    std::array<std::string, 3> files, other;
    std::array<DecodedPicture, 3> pictures;
    SquareFrame frame;
    RecordingEvents events;
    Engine base;
};

TEST_F(Stopped, EveryEngineOperationLeavesTheEngineAsItWas) {
    struct Case {
        const char* name;
        // Sets up what the operation acts on (the user's values before it).
        std::function<void(Stopped&, Engine& e, Settings& s)> prepare;
        // Runs the operation on `e` (whose settings are `s`); true when it ran to its end.
        std::function<bool(Stopped&, Engine& e, Settings& s, Progress& p)> run;
        bool restores;  // the engine is put back whole, which its listener hears
    };
    const Case cases[] = {
        {"opening another set of another size", [](Stopped& t, Engine&, Settings& s) { s.live = t.otherSettings.live; },
         [](Stopped& t, Engine& e, Settings& s, Progress& p) {
             const OpenSetResult r = OpenFisheyeSet(e, s, t.other, {}, p);
             EXPECT_TRUE(r.opened || r.cancelled) << r.reason;
             return r.opened;
         },
         true},
        {"loading a Sorvi", [](Stopped&, Engine&, Settings&) {},
         [](Stopped&, Engine& e, Settings&, Progress& p) { return LoadSorvi(e, 2, p); }, false},
        {"the stitching, one Sorvi shifted apart",
         [](Stopped&, Engine& e, Settings&) {
             e.distHorz = 1.03f;
             e.subPixelX[1] = 0.5f;
             e.tiltPitch[2] = 1.5f;
             RecomputeScales(e);
         },
         [](Stopped&, Engine& e, Settings&, Progress& p) { return RunStitching(e, p); }, false},
        {"a fixed rotation of one Sorvi", [](Stopped&, Engine&, Settings&) {},
         [](Stopped&, Engine& e, Settings&, Progress& p) {
             return FixRotation(e, SorviTurn{1, false, 7.5f}, p);
         },
         false},
        {"a fixed rotation of all three", [](Stopped&, Engine&, Settings&) {},
         [](Stopped&, Engine& e, Settings&, Progress& p) {
             return FixRotation(e, SorviTurn{0, true, -3.0f}, p);
         },
         false},
        {"the deferred stitching",
         [](Stopped&, Engine& e, Settings&) {
             e.lastKind = kPendingDistances;
             e.pendingKind = kPendingBrightness;
         },
         [](Stopped&, Engine& e, Settings&, Progress& p) { return DeferredRecompile(e, p); }, false},
        {"the steps after loading, with the automatic rotation",
         [](Stopped&, Engine&, Settings& s) {
             s.live.autoRotate = 1;
             s.live.rotateAngle = 4.0f;
         },
         [](Stopped&, Engine& e, Settings& s, Progress& p) { return CompileLoadedSet(e, s, {}, p); }, true},
        {"the set opened again from its pictures", [](Stopped&, Engine&, Settings& s) { s.live.distanceHorz = 1.04f; },
         [](Stopped& t, Engine& e, Settings& s, Progress& p) {
             return ReopenDecodedSet(e, s, t.pictures, t.frame, {}, p);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // How many steps the whole operation takes.
        Settings countSettings = settings;
        Engine counted = base;
        counted.settings = &countSettings;
        c.prepare(*this, counted, countSettings);
        StopAfter counter(std::numeric_limits<int64_t>::max());
        ASSERT_TRUE(c.run(*this, counted, countSettings, counter));
        ASSERT_GE(counter.steps, 2);
        const EngineState finished = StateOf(counted);

        for (int64_t k : {int64_t(1), counter.steps / 2, counter.steps - 1}) {
            SCOPED_TRACE("stopped at step " + std::to_string(k) + " of " + std::to_string(counter.steps));
            Settings s = settings;
            Engine e = base;
            e.settings = &s;
            c.prepare(*this, e, s);
            const EngineState before = StateOf(e);
            const Settings settingsBefore = s;
            events.names.clear();
            StopAfter stop(k);
            EXPECT_FALSE(c.run(*this, e, s, stop));
            EXPECT_TRUE(StateOf(e) == before);
            EXPECT_EQ(e.settings, &s);
            if (std::string(c.name).starts_with("opening")) {
                EXPECT_TRUE(SameRecord(s.live, settingsBefore.live));
            }
            // Put back whole once the engine had begun to change (half way it has).
            EXPECT_LE(events.Count("restored"), 1);
            if (c.restores && k == counter.steps / 2) {
                EXPECT_EQ(events.Count("restored"), 1);
            }
            // Nothing of the stopped run stays behind: run again to the end, the engine comes
            // out as when it was never stopped.
            EXPECT_TRUE(c.run(*this, e, s, NoProgress()));
            EXPECT_TRUE(StateOf(e) == finished);
        }
    }
}

// A stop during the render or before the writing leaves an existing file whole and nothing
// beside it.
TEST_F(Stopped, SavesLeaveTheFileAsItWas) {
    const std::vector<uint8_t> marker = {'o', 'l', 'd'};
    RenderFileRequest request;
    request.source.frame = frame;
    for (int k = 0; k < 3; ++k) request.source.pictures[size_t(k)] = &pictures[size_t(k)].image;
    request.values = RenderValuesOf(base);
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::string& path, Progress& p)> save;  // true when written
    };
    const Case cases[] = {
        {"the fine render of a JPEG", "fine.jpg",
         [&](const std::string& path, Progress& p) {
             request.path = path;
             const RenderFileOutcome out = RenderPanoramaToFile(request, p);
             EXPECT_TRUE(out.ok || out.cancelled) << out.reason;
             return out.ok;
         }},
        {"the fine render of a TIFF", "fine.tif",
         [&](const std::string& path, Progress& p) {
             request.path = path;
             return RenderPanoramaToFile(request, p).ok;
         }},
        {"the engine's panorama as a BMP", "exact.bmp",
         [&](const std::string& path, Progress& p) {
             std::string reason;
             return WritePanoramaFile(base.panorama, path, {}, reason, nullptr, nullptr, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir out;
        const std::string path = out.File(c.file);
        StopAfter counter(std::numeric_limits<int64_t>::max());
        ASSERT_TRUE(c.save(out.File(std::string("whole_") + c.file), counter));
        fs::remove(out.File(std::string("whole_") + c.file));
        for (int64_t k : {int64_t(1), counter.steps / 2, counter.steps - 1}) {
            if (k < 1) continue;
            SCOPED_TRACE("stopped at step " + std::to_string(k) + " of " + std::to_string(counter.steps));
            testing::WriteBytes(path, marker);
            StopAfter stop(k);
            EXPECT_FALSE(c.save(path, stop));
            EXPECT_EQ(testing::ReadBytes(path), marker);
            EXPECT_EQ(std::distance(fs::directory_iterator(out.path), fs::directory_iterator()), 1);
        }
    }
}

}  // namespace
}  // namespace rr
