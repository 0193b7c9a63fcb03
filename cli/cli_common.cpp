/*
 * Helpers shared by the commands: one-line messages on standard error, whole-integer parsing, the
 * settings a command compiles with, and writing a picture by its extension. `Fail` and `Warn` pass
 * subject and text through `Shown`, so each message stays one line. `RefuseOutput` turns
 * `OutputRefusal`'s reason into an exit code through `Fail`. `LoadCliSettings` sets the defaults
 * before anything is read, so each path that returns true without reading leaves them live.
 */
#include "cli/cli_common.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/fisheye/set_naming.h"
#include "core/formats/file_io.h"
#include "core/formats/panorama_file.h"

namespace fs = std::filesystem;

namespace rr::cli {

std::string Shown(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII and every byte from 0x80 up pass unchanged, so multibyte names stay
        // readable. Only bytes below 0x20 and 0x7F are escaped.
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            // An escaped byte becomes four characters, high nibble first: 0x1B is written as \x1b.
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

void Warn(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "reriradi-cli: %s: %s\n", Shown(subject).c_str(), Shown(text).c_str());
    // Flushed at once, because the command carries on after a warning.
    std::fflush(stderr);
}

int Fail(const std::string& subject, const std::string& reason, int code) {
    std::fprintf(stderr, "reriradi-cli: %s: %s\n", Shown(subject).c_str(), Shown(reason).c_str());
    return code;
}

int RefuseOutput(const std::string& output, const std::vector<std::string>& inputs) {
    const std::string refusal = OutputRefusal(output, inputs);
    if (refusal.empty()) return -1;
    // Only the refusal "not a regular file" exits with 1. Any other reason, such as the output
    // being one of the inputs, exits with 2.
    return Fail(output, refusal, refusal == "not a regular file" ? kExitFailure : kExitUsage);
}

bool Args::WantsHelp() const {
    for (const std::string& a : args_)
        if (a == "--help" || a == "-h") return true;
    return false;
}

bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // `errno` catches overflow of long, and `end` must reach the terminator, so "12x" and "12 "
    // fail. The bounds keep int's range but exclude -2147483648, so "-2147483648" fails.
    if (errno != 0 || end == nullptr || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    // `strtol` itself skips leading white space, so without this " 5" would parse as 5.
    if (text[0] == ' ' || text[0] == '\t') return false;
    value = int(v);
    return true;
}

bool LoadCliSettings(const std::string& settingsFile, Settings& settings, std::string& subject, std::string& reason) {
    std::error_code ec;
    // On failure `current_path` sets `ec` and yields an empty path, which then becomes the
    // defaults' directory and `programDir`.
    const std::string cwd = fs::current_path(ec).string();
    settings.defaults = DefaultSettings(cwd);
    settings.live = settings.defaults;
    settings.programDir = cwd;
    const std::string file = settingsFile.empty() ? std::string(kSettingsFileName) : settingsFile;
    // Only the implicit HV_ST.INI may be absent or not a regular file and still give the defaults.
    // A named file goes straight to `OpenRegularFile` and fails there.
    if (settingsFile.empty()) {
        const fs::file_status status = fs::status(file, ec);
        if (!fs::exists(status)) return true;  // no HV_ST.INI: the defaults
        if (!fs::is_regular_file(status)) {    // a folder, a FIFO, a device: never opened
            Warn(file, "not a settings record (not a regular file); using the defaults");
            return true;
        }
    }
    // The length is checked before a byte is read: a stray file of any size costs nothing.
    uint64_t size = 0;
    std::string why;
    const int fd = OpenRegularFile(file, size, &why);
    if (fd < 0) {
        subject = file;
        reason = why == "not a regular file" ? "not a file" : why;
        return false;
    }
    ::close(fd);
    std::vector<uint8_t> bytes;
    // A size mismatch fails a named file but only warns for HV_ST.INI, whose defaults then stay.
    if (size != kSettingsFileSize) {
        why = "not a settings record (" + std::to_string(size) + " bytes, 608 expected)";
        if (!settingsFile.empty()) {
            subject = file;
            reason = why;
            return false;
        }
        Warn(file, why + "; using the defaults");
        return true;
    }
    // The byte count is checked again on what was actually read, since the file is opened a second
    // time.
    if (!ReadWholeFile(file, bytes, kSettingsFileSize, &why) || bytes.size() != kSettingsFileSize) {
        subject = file;
        reason = why.empty() ? "cannot be read" : why;
        return false;
    }
    // Only `live` takes the record; `defaults` keep the values computed from the current
    // directory.
    settings.live = DeserializeSettings(bytes.data());
    ApplyLoadDirectory(settings);
    return true;
}

OutputKind OutputKindOf(const std::string& path) {
    switch (PanoramaFileKindOf(path)) {
        case PanoramaFileKind::Jpeg: return OutputKind::Jpeg;
        case PanoramaFileKind::Bmp: return OutputKind::Bmp;
        case PanoramaFileKind::Tiff: return OutputKind::Tiff;
        case PanoramaFileKind::Unknown: break;
    }
    return OutputKind::Unknown;
}

bool WritePicture(const PixelImage& image, const std::string& path, const SettingsRecord& rec, std::string& reason,
                  const std::string* metadataShot, std::string* warning, const std::vector<uint16_t>* deep,
                  Progress& progress) {
    PanoramaFileOptions options;
    // For example, a `jpegQuality` of 4 gives a JPEG quality of 60 + 20 = 80.
    options.jpegQuality = 60 + 5 * rec.jpegQuality;
    options.metadataShot = metadataShot;
    return WritePanoramaFile(image, path, options, reason, warning, deep, progress);
}

}  // namespace rr::cli
