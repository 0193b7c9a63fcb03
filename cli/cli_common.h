#pragma once
// What the commands of reriradi-cli share: one-line errors, argument reading, the settings
// the tool compiles with, and writing a panorama by the output's extension.

#include <string>
#include <vector>

#include "core/image/pixel_image.h"
#include "core/image/progress.h"
#include "core/settings/settings.h"

namespace rr::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  ///< a picture, a set or an output failed
inline constexpr int kExitUsage = 2;    ///< bad arguments

/// `text` as it is shown on a terminal line: control characters (a newline in a file name)
/// written as \n, \r, \t or \xNN, so that every message and listed name stays one line.
std::string Shown(const std::string& text);

/// Prints "reriradi-cli: <subject>: <reason>" as one line on standard error (both Shown);
/// returns `code`.
int Fail(const std::string& subject, const std::string& reason, int code = kExitFailure);

/// The arguments of one command, read from left to right.
class Args {
public:
    Args(int argc, char** argv, int first) : args_(argv + first, argv + argc) {}
    bool Done() const { return pos_ >= args_.size(); }
    const std::string& Peek() const { return args_[pos_]; }
    std::string Next() { return args_[pos_++]; }
    /// True when help was asked for anywhere among the arguments.
    bool WantsHelp() const;

private:
    std::vector<std::string> args_;
    size_t pos_ = 0;
};

/// Reads a whole decimal integer (optional sign); false for anything else or out of range.
bool ParseInt(const std::string& text, int& value);

/// The settings a command compiles with: `settingsFile` when given (it must hold exactly
/// 608 bytes), else HV_ST.INI of the current directory when present, else the defaults. The
/// files are only read. Returns false with `subject` and `reason` set when `settingsFile`
/// cannot be used; a HV_ST.INI of the wrong size gives a warning and the defaults.
bool LoadCliSettings(const std::string& settingsFile, Settings& settings, std::string& subject, std::string& reason);

/// Kinds of output file, by extension (without regard to case).
enum class OutputKind { Jpeg, Bmp, Tiff, Unknown };
OutputKind OutputKindOf(const std::string& path);

/// Writes `image` to `path` as JPEG (quality 60 + 5 x `jpegQuality`), BMP or 16-bit TIFF by
/// its extension, through a temporary file renamed over the target. False with `reason` when
/// not written. A TIFF takes `deep` (16-bit R, G, B rows from the top) when given, else the
/// image's bytes widened.
/// `metadataShot`, when given, asks for the panorama's metadata in a JPEG (the 360 description
/// and the EXIF of the shot it names, which may be empty); `warning` then receives why the
/// shot's camera data was left out, if it was. A stop asked of `progress` before the writing
/// begins writes nothing (reason "cancelled").
bool WritePicture(const PixelImage& image, const std::string& path, const SettingsRecord& rec, std::string& reason,
                  const std::string* metadataShot = nullptr, std::string* warning = nullptr,
                  const std::vector<uint16_t>* deep = nullptr, Progress& progress = NoProgress());

/// The rule of every output (see OutputRefusal): -1 when `output` may be written by a command
/// reading `inputs`, else the exit code after naming it with the reason (1 for an existing
/// output that is not a regular file, 2 for an output that is one of the inputs).
int RefuseOutput(const std::string& output, const std::vector<std::string>& inputs);

/// Prints "reriradi-cli: <subject>: <text>" as one line on standard error (a warning: the
/// command goes on).
void Warn(const std::string& subject, const std::string& text);

}  // namespace rr::cli
