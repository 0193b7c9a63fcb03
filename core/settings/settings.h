#pragma once
// The 608-byte settings record, its defaults and live copies, and the settings files.
// The record is serialised field by field, little-endian, at fixed offsets.

#include <array>
#include <cstdint>
#include <string>

#include "core/settings/camera_values.h"
#include "core/settings/seam_widths.h"

namespace rr {

/// One settings record. Text fields hold at most 259 characters (a 260-byte zero-terminated
/// field in the file).
struct SettingsRecord {
    int32_t xPosSorvi3 = 0;                 ///< offset 0, pixels
    int32_t xPosSorvi2 = 0;                 ///< offset 4, pixels
    float rotateAngle = 0.0f;               ///< offset 8, degrees
    float distanceHorz = 1.0f;              ///< offset 12
    float distanceVert = 1.02f;             ///< offset 16
    int32_t seamIndex = kDefaultSeamIndex;  ///< offset 20, entry 0..3 of the seam list (seam_widths.h)
    int32_t compileMode = 1;                ///< offset 24, 1 automatic, 2 manual
    int32_t fisheyeMode = 2;                ///< offset 28, 1 portrait, 2 landscape
    int32_t viewerSize = 4;                 ///< offset 32, 1..6
    int32_t autoMode = 1;                   ///< offset 36
    int32_t autoRotate = 0;                 ///< offset 40
    int32_t jpegQuality = 7;                ///< offset 44, 1..8 -> 60 + 5 x index
    int32_t savedShiftX = 207;              ///< offset 48, picture pixels
    int32_t savedShiftY = 6;                ///< offset 52, picture pixels
    float savedZoom = 0.967f;               ///< offset 56, circle diameter / window side
    std::array<char, 260> loadDir{};        ///< offset 60
    std::array<char, 260> saveDir{};        ///< offset 320
    int32_t soundOff = 0;                   ///< offset 580
    int32_t autoLock = 0;                   ///< offset 584
    int32_t normalize = 0;                  ///< offset 588
    float reserved1 = 7.5f;                 ///< offset 592, kept as read
    std::array<uint8_t, 12> reserved2{};    ///< offset 596, kept as read
};

inline constexpr size_t kSettingsFileSize = 608;
inline constexpr const char* kSettingsFileName = "HV_ST.INI";

}  // namespace rr

namespace rr {

/// The settings state of one program run (or of one set compiled by the command-line tool).
struct Settings {
    SettingsRecord defaults;     ///< filled once by LoadAtStartup, never changed afterwards
    SettingsRecord live;         ///< what every part reads and writes
    CameraValues camera;         ///< the camera values beside the live record (its ".CAM" file)
    std::string programDir;      ///< where HV_ST.INI lives (no trailing separator)
    std::string currentLoadDir;  ///< where the fisheye set dialog starts
};

/// The record with the built-in defaults; `loadDir` and `saveDir` hold `startDir`.
SettingsRecord DefaultSettings(const std::string& startDir);

/// The 608 bytes of a record: every field little-endian at its offset, no padding.
std::array<uint8_t, kSettingsFileSize> SerializeSettings(const SettingsRecord& rec);

/// Reads a record from its 608 bytes. Values outside their valid range are brought into it
/// (`seamIndex` 0..3, `compileMode` and `fisheyeMode` 1..2, `viewerSize` 1..6,
/// `jpegQuality` 1..8, the switches 0..1), a non-finite angle, distance or lens value takes
/// its default, and both text fields end in a zero byte whatever the file holds.
SettingsRecord DeserializeSettings(const uint8_t* bytes);

/// The text of a 260-byte field, up to its first zero byte.
std::string FieldText(const std::array<char, 260>& field);
/// Stores at most the first 259 characters of `text` followed by zero bytes.
void SetFieldText(std::array<char, 260>& field, const std::string& text);

/// Start-up: fills the defaults with `startDir` (the process's current directory, which
/// becomes the program directory), then reads `startDir`/HV_ST.INI into the live record. A
/// file of any length other than 608 bytes is deleted and the defaults are used; a missing
/// file gives the defaults and is not created. Ends with ApplyLoadDirectory.
void LoadAtStartup(Settings& settings, const std::string& startDir);

/// Writes the live record to programDir/HV_ST.INI. The bytes go to a temporary file beside
/// it that is then renamed over it, so a failed write leaves the old file as it was.
/// Returns false when the file could not be written; `error`, when given, then receives the
/// reason.
bool WriteSettingsFile(const Settings& settings, std::string* error = nullptr);

/// The path WriteSettingsFile writes: programDir/HV_ST.INI.
std::string SettingsFilePath(const Settings& settings);

/// Writes `rec` to `path` through a temporary file and a rename; false on failure, with the
/// reason in `error` when given.
bool WriteSettingsRecord(const SettingsRecord& rec, const std::string& path, std::string* error = nullptr);

/// Live record := defaults record.
void ResetToDefaults(Settings& settings);

/// Current load directory := `loadDir`, or the process's current directory when `loadDir`
/// is empty or holds only spaces.
void ApplyLoadDirectory(Settings& settings);

/// Loads a user settings file. A file of any length other than 608 bytes resets the live
/// record to the defaults and returns false (no sound; the file stays untouched); a file
/// that cannot be opened at all leaves the live record unchanged and returns false. A
/// 608-byte file replaces the live record, ApplyLoadDirectory follows, and the result is
/// true: the caller plays the sound MOUSE.
bool LoadUserSettings(Settings& settings, const std::string& path);

}  // namespace rr
