#pragma once
// Listeners for the tests: a progress that records what it hears or stops after a number of
// steps, and engine events recorded by name.

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/engine/events.h"
#include "core/image/progress.h"

namespace rr::testing {

/// Records every stage and fraction; notes a report from another thread than its maker's.
class RecordingProgress : public Progress {
public:
    void Stage(std::string_view name) override { stages.emplace_back(name); }
    bool Advance(double fraction) override {
        fractions.push_back(fraction);
        otherThread = otherThread || std::this_thread::get_id() != maker_;
        return true;
    }
    std::vector<std::string> stages;
    std::vector<double> fractions;
    bool otherThread = false;

private:
    std::thread::id maker_ = std::this_thread::get_id();
};

/// Answers stop from the `after`-th step on (a step: an Advance or a StopRequested); counts
/// the steps, so that a first run with a large `after` tells how many an operation takes.
class StopAfter : public Progress {
public:
    explicit StopAfter(int64_t after) : after_(after) {}
    bool Advance(double) override { return !Ask(); }
    bool StopRequested() const override { return const_cast<StopAfter*>(this)->Ask(); }
    int64_t steps = 0;

private:
    bool Ask() { return ++steps >= after_; }
    int64_t after_;
};

/// Every event by name, in order, with the values some carry.
class RecordingEvents : public EngineEvents {
public:
    void PanoramaChanged() override { names.push_back("panorama"); }
    void SizeChanged() override { names.push_back("size"); }
    void EngineReset() override { names.push_back("reset"); }
    void ValuesReset() override { names.push_back("values reset"); }
    void DistancesChanged(float vert, float horz) override {
        names.push_back("distances");
        distances.push_back({vert, horz});
    }
    void StitchReady(bool r) override {
        names.push_back(r ? "ready" : "not ready");
        ready = r ? 1 : 0;
    }
    void StitchDone() override { names.push_back("stitch done"); }
    void RotationReset() override { names.push_back("rotation reset"); }
    void MultiModeChanged(bool multi) override { names.push_back(multi ? "multi" : "single"); }
    void BrightnessChanged(const int32_t (&v)[3]) override {
        names.push_back("brightness");
        brightness.insert(brightness.end(), v, v + 3);
    }
    void ColourChanged(int32_t r, int32_t g, int32_t b) override {
        names.push_back("colour");
        colour = {r, g, b};
    }
    void SelectionChanged() override { names.push_back("selection"); }
    void SetLoaded() override { names.push_back("set loaded"); }
    void AutomaticCompileBegins() override { names.push_back("automatic compile"); }
    void DeferredStepBegins() override { names.push_back("deferred step"); }
    void WorkBegins(EngineWork w) override { names.push_back(w == EngineWork::Assembly ? "assembly{" : "rotation{"); }
    void WorkEnds(EngineWork w) override { names.push_back(w == EngineWork::Assembly ? "}assembly" : "}rotation"); }
    void Restored() override { names.push_back("restored"); }

    int64_t Count(const std::string& name) const {
        int64_t n = 0;
        for (const std::string& s : names) n += s == name;
        return n;
    }
    std::vector<std::string> names;
    std::vector<std::pair<float, float>> distances;  // (vert, horz)
    std::vector<int32_t> brightness;
    std::vector<int32_t> colour;
    int ready = -1;
};

}  // namespace rr::testing
