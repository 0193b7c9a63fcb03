#pragma once
// The 608-byte settings record, its defaults and live copies, and the settings files.
// The record is serialised field by field, little-endian, at fixed offsets.

#include <array>
#include <cstdint>
#include <string>

namespace rr {

/// One settings record. Text fields hold at most 259 characters (a 260-byte zero-terminated
/// field in the file).
struct SettingsRecord {
    int32_t xPosSorvi3 = 0;       ///< offset 0, pixels
    int32_t xPosSorvi2 = 0;       ///< offset 4, pixels
    float rotateAngle = 0.0f;     ///< offset 8, degrees
    float distanceHorz = 1.0f;    ///< offset 12
    float distanceVert = 1.02f;   ///< offset 16
    int32_t seamIndex = 1;        ///< offset 20, 0..3 -> ".30" ".40" ".45" ".48"
    int32_t compileMode = 1;      ///< offset 24, 1 automatic, 2 manual
    int32_t fisheyeMode = 2;      ///< offset 28, 1 portrait, 2 landscape
    int32_t viewerSize = 4;       ///< offset 32, 1..6
    int32_t autoMode = 1;         ///< offset 36
    int32_t autoRotate = 0;       ///< offset 40
    int32_t jpegQuality = 7;      ///< offset 44, 1..8 -> 60 + 5 x index
    int32_t savedShiftX = 207;    ///< offset 48, picture pixels
    int32_t savedShiftY = 6;      ///< offset 52, picture pixels
    float savedZoom = 0.967f;     ///< offset 56, circle diameter / window side
    std::array<char, 260> loadDir{};  ///< offset 60
    std::array<char, 260> saveDir{};  ///< offset 320
    int32_t soundOff = 0;         ///< offset 580
    int32_t autoLock = 0;         ///< offset 584
    int32_t normalize = 0;        ///< offset 588
    float reserved1 = 7.5f;       ///< offset 592, kept as read
    std::array<uint8_t, 12> reserved2{};  ///< offset 596, kept as read
};

inline constexpr size_t kSettingsFileSize = 608;
inline constexpr const char* kSettingsFileName = "HV_ST.INI";

}  // namespace rr

namespace rr {

/// The settings state of one program run (or of one set compiled by the command-line tool).
struct Settings {
    SettingsRecord defaults;     ///< filled once by LoadAtStartup, never changed afterwards
    SettingsRecord live;         ///< what every part reads and writes
    std::string programDir;      ///< where HV_ST.INI lives (no trailing separator)
    std::string currentLoadDir;  ///< where the fisheye set dialog starts
};

}  // namespace rr
