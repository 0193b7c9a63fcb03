// The fingerprint of the work changes with every change a project would keep, and not with
// what the views do to the panorama by themselves (the logo band stamped) or with a mode.

#include <gtest/gtest.h>

#include <functional>

#include "core/project/work_fingerprint.h"
#include "engine_fixture.h"

namespace rr {
namespace {

// Each case starts from a fresh engine and logo band, applies one change, and checks whether the
// fingerprint moves.
TEST(WorkFingerprint, ChangesWithTheWorkOnly) {
    struct Case {
        const char* name;
        std::function<void(Engine&, LogoState&)> change;
        // True when the change must alter the fingerprint, false when it must leave it equal.
        bool counts;
    };
    // The two panorama pixel cases differ only in row: row 1 lies within the band's two rows
    // (bandHeight 2), row 7 below them.
    const Case cases[] = {
        {"a panorama pixel", [](Engine& e, LogoState&) { e.panorama.At(5, 7) ^= 1u; }, true},
        {"a panorama pixel under the band", [](Engine& e, LogoState&) { e.panorama.At(5, 1) ^= 1u; }, false},
        {"a master pixel", [](Engine& e, LogoState&) { e.master[2].At(0, 0) = 9u; }, true},
        {"a placed pixel", [](Engine& e, LogoState&) { e.placed[0].At(11, 11) = 9u; }, true},
        {"a painted mask word", [](Engine& e, LogoState&) { e.mask.At(3, 3) = 1u | (1u << 16); }, true},
        {"a place", [](Engine& e, LogoState&) { ++e.X2; }, true},
        {"a rotation", [](Engine& e, LogoState&) { e.rotation[1] = 0.5f; }, true},
        {"a colour", [](Engine& e, LogoState&) { e.colourBlue = 100; }, true},
        {"a chain step", [](Engine& e, LogoState&) { e.placedChain[1].steps.push_back(ChainStep{}); }, true},
        {"the camera", [](Engine& e, LogoState&) { e.camera.centreX = 0.5; }, true},
        {"the logo band", [](Engine&, LogoState& l) { l.band[0] = 7u; }, true},
        {"the selection", [](Engine& e, LogoState&) { e.selected = kSelectSorvi2; }, false},
        {"the multi mode", [](Engine& e, LogoState&) { e.multiMode = 1; }, false},
        {"the busy flag", [](Engine& e, LogoState&) { e.busy = 1; }, false},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so no earlier change carries into the next.
        Engine e = testing::MakeEngine(12);
        LogoState logo;
        // One colour over 24 x 2 = 48 words, matching bandWidth times bandHeight set next.
        logo.band.assign(24 * 2, 0x00112233u);
        logo.bandWidth = 24;
        logo.bandHeight = 2;
        const uint64_t before = WorkFingerprint(e, logo);
        // Two calls on unchanged input must agree, so any later difference comes from the change
        // alone.
        EXPECT_EQ(before, WorkFingerprint(e, logo)) << c.name;
        c.change(e, logo);
        EXPECT_EQ(WorkFingerprint(e, logo) != before, c.counts) << c.name;
    }
}

}  // namespace
}  // namespace rr
