#include "cli/cli_common.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/fisheye/set_naming.h"
#include "core/formats/file_io.h"
#include "core/formats/panorama_file.h"

namespace fs = std::filesystem;

namespace rr::cli {

void Warn(const std::string& subject, const std::string& text) {
    std::fprintf(stderr, "reriradi-cli: %s: %s\n", subject.c_str(), text.c_str());
    std::fflush(stderr);
}

int Fail(const std::string& subject, const std::string& reason, int code) {
    std::fprintf(stderr, "reriradi-cli: %s: %s\n", subject.c_str(), reason.c_str());
    return code;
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
    if (errno != 0 || end == nullptr || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    if (text[0] == ' ' || text[0] == '\t') return false;
    value = int(v);
    return true;
}

bool LoadCliSettings(const std::string& settingsFile, Settings& settings, std::string& subject, std::string& reason) {
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    settings.defaults = DefaultSettings(cwd);
    settings.live = settings.defaults;
    settings.programDir = cwd;
    const std::string file = settingsFile.empty() ? std::string(kSettingsFileName) : settingsFile;
    if (settingsFile.empty()) {
        const fs::file_status status = fs::status(file, ec);
        if (!fs::exists(status)) return true;  // no HV_ST.INI: the defaults
        if (!fs::is_regular_file(status)) {    // a folder, a FIFO, a device: never opened
            std::fprintf(stderr, "reriradi-cli: %s: not a settings record (not a regular file); using the defaults\n",
                         file.c_str());
            return true;
        }
    }
    std::vector<uint8_t> bytes;
    if (!fs::is_regular_file(file, ec)) {
        subject = file;
        reason = fs::exists(file, ec) ? "not a file" : "no such file";
        return false;
    }
    if (!ReadWholeFile(file, bytes)) {
        subject = file;
        reason = "cannot be read";
        return false;
    }
    if (bytes.size() != kSettingsFileSize) {
        const std::string why = "not a settings record (" + std::to_string(bytes.size()) + " bytes, 608 expected)";
        if (!settingsFile.empty()) {
            subject = file;
            reason = why;
            return false;
        }
        std::fprintf(stderr, "reriradi-cli: %s: %s; using the defaults\n", file.c_str(), why.c_str());
        return true;
    }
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
                  const std::string* metadataShot, std::string* warning, const std::vector<uint16_t>* deep) {
    PanoramaFileOptions options;
    options.jpegQuality = 60 + 5 * rec.jpegQuality;
    options.metadataShot = metadataShot;
    return WritePanoramaFile(image, path, options, reason, warning, deep);
}

}  // namespace rr::cli
