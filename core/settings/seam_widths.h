#pragma once
// The seam list: the four seam widths the user picks from, by their place in the list, with
// the text the list shows and the ramp slope the blend of that width uses. Everything that
// names a seam width (the engine, the fine render, project files, the desktop's seam lists)
// takes it from here by index.

#include <array>
#include <cstddef>
#include <cstdint>

namespace rr {

/// One entry of the seam list.
struct SeamWidthEntry {
    const char* text;  ///< what the list shows (".30")
    float width;       ///< s: the ramp of a seam runs from s to 1 - s of its overlap
    float rampSlope;   ///< 1 / (1 - 2 s): 2.5, 5, 10 or 25
};

/// The seam list, entry 0 first (the settings record's `seamIndex` counts from 0).
inline constexpr std::array<SeamWidthEntry, 4> kSeamWidths = {{
    {".30", 0.30f, 2.5f},
    {".40", 0.40f, 5.0f},
    {".45", 0.45f, 10.0f},
    {".48", 0.48f, 25.0f},
}};
inline constexpr int32_t kSeamWidthCount = static_cast<int32_t>(kSeamWidths.size());
/// The entry a new engine starts with (.40), as the default settings record has it.
inline constexpr int32_t kDefaultSeamIndex = 1;

/// True for an index of an entry (0..3).
inline constexpr bool IsSeamIndex(int32_t seamIndex) { return seamIndex >= 0 && seamIndex < kSeamWidthCount; }

/// The entry `seamIndex` names; an index outside 0..3 gives the entry nearest to it.
inline constexpr const SeamWidthEntry& SeamWidthEntryOf(int32_t seamIndex) {
    return kSeamWidths[std::size_t(seamIndex < 0 ? 0 : seamIndex >= kSeamWidthCount ? kSeamWidthCount - 1 : seamIndex)];
}

/// The seam width s of entry `seamIndex` (nearest entry outside 0..3).
inline constexpr float SeamWidthOfIndex(int32_t seamIndex) { return SeamWidthEntryOf(seamIndex).width; }

/// The ramp slope of entry `seamIndex` (nearest entry outside 0..3).
inline constexpr float RampSlopeOfIndex(int32_t seamIndex) { return SeamWidthEntryOf(seamIndex).rampSlope; }

/// The index of the entry whose width is exactly `width` (a width read back from a file), or
/// -1 when no entry has it.
inline constexpr int32_t SeamIndexOfWidth(float width) {
    for (int32_t i = 0; i < kSeamWidthCount; ++i)
        if (kSeamWidths[std::size_t(i)].width == width) return i;
    return -1;
}

}  // namespace rr
