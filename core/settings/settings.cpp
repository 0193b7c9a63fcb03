/*
 * Turns the settings record into and out of its 608-byte little-endian file image, and keeps the
 * settings state of one run. SerializeSettings and DeserializeSettings mirror each other offset by
 * offset; deserialising clamps or replaces values, so any 608 bytes give a usable record.
 * LoadAtStartup and LoadUserSettings both read through ReadPrefix with a limit one byte above the
 * record size, so only a file of exactly 608 bytes is accepted. Both then end in
 * ApplyLoadDirectory, which refreshes currentLoadDir from the live loadDir. Writes go through
 * WriteFileReplacing.
 */
#include "core/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/formats/file_io.h"

namespace rr {

namespace {

// ---- little-endian field access ------------------------------------------------------

void PutI32(uint8_t* p, int32_t v) {
    // The cast to unsigned makes the shifts of a negative value well defined; the lowest byte
    // comes first, so 207 is stored as CF 00 00 00 and -1 as FF FF FF FF.
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}
void PutF32(uint8_t* p, float v) {
    uint32_t u;
    // memcpy takes the float's bit pattern without type punning; those four bytes are then stored
    // like an integer.
    std::memcpy(&u, &v, 4);
    PutI32(p, static_cast<int32_t>(u));
}
int32_t GetI32(const uint8_t* p) {
    // Built byte by byte, so the result does not depend on the host's byte order.
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}
float GetF32(const uint8_t* p) {
    const uint32_t u = static_cast<uint32_t>(GetI32(p));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// For example, a stored seamIndex of 7 becomes 3 and -2 becomes 0.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// NaN and either infinity take the fallback.
float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

std::string CurrentDirectory() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    // When the current directory cannot be found, "." stands for it.
    return ec ? std::string(".") : p.string();
}

// Reads up to `limit` bytes of a regular file; false when it is not one or cannot be opened.
// Opened without waiting (a name that became a FIFO after the check is refused, not waited on),
// and only `limit` bytes are ever allocated, whatever the file's length.
bool ReadPrefix(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
    std::error_code ec;
    // is_regular_file follows the name at check time; fstat below checks the opened descriptor
    // again, because the name may point elsewhere by then.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // At most `limit` bytes are held. The loop retries after EINTR and stops at end of file or on
    // an error, and the resize keeps only what was read.
    out.assign(limit, 0);
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, out.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    out.resize(done);
    return true;
}

}  // namespace

SettingsRecord DefaultSettings(const std::string& startDir) {
    SettingsRecord r;  // the member initialisers are the built-in defaults
    SetFieldText(r.loadDir, startDir);
    SetFieldText(r.saveDir, startDir);
    return r;
}

std::string FieldText(const std::array<char, 260>& field) {
    size_t n = 0;
    while (n < field.size() && field[n] != '\0') ++n;
    return std::string(field.data(), n);
}

void SetFieldText(std::array<char, 260>& field, const std::string& text) {
    // Zero-filling first means no bytes of an older, longer text remain after the new one; a
    // 300-character text keeps 259 characters, with a zero at index 259.
    field.fill('\0');
    const size_t n = std::min(text.size(), field.size() - 1);
    std::memcpy(field.data(), text.data(), n);
}

std::array<uint8_t, kSettingsFileSize> SerializeSettings(const SettingsRecord& r) {
    // Every byte is overwritten below; the zero start only matters if the offsets ever leave a
    // gap.
    std::array<uint8_t, kSettingsFileSize> b{};
    uint8_t* p = b.data();
    PutI32(p + 0, r.xPosSorvi3);
    PutI32(p + 4, r.xPosSorvi2);
    PutF32(p + 8, r.rotateAngle);
    PutF32(p + 12, r.distanceHorz);
    PutF32(p + 16, r.distanceVert);
    PutI32(p + 20, r.seamIndex);
    PutI32(p + 24, r.compileMode);
    PutI32(p + 28, r.fisheyeMode);
    PutI32(p + 32, r.viewerSize);
    PutI32(p + 36, r.autoMode);
    PutI32(p + 40, r.autoRotate);
    PutI32(p + 44, r.jpegQuality);
    PutI32(p + 48, r.savedShiftX);
    PutI32(p + 52, r.savedShiftY);
    PutF32(p + 56, r.savedZoom);
    // Each text field is copied whole, including any bytes after its terminator.
    std::memcpy(p + 60, r.loadDir.data(), 260);
    std::memcpy(p + 320, r.saveDir.data(), 260);
    PutI32(p + 580, r.soundOff);
    PutI32(p + 584, r.autoLock);
    PutI32(p + 588, r.normalize);
    PutF32(p + 592, r.reserved1);
    std::memcpy(p + 596, r.reserved2.data(), 12);
    return b;
}

SettingsRecord DeserializeSettings(const uint8_t* p) {
    const SettingsRecord d;  // defaults, for values that cannot be brought into range
    SettingsRecord r;
    // Positions and shifts are taken as read, with no range check.
    r.xPosSorvi3 = GetI32(p + 0);
    r.xPosSorvi2 = GetI32(p + 4);
    r.rotateAngle = FiniteOr(GetF32(p + 8), d.rotateAngle);
    r.distanceHorz = FiniteOr(GetF32(p + 12), d.distanceHorz);
    r.distanceVert = FiniteOr(GetF32(p + 16), d.distanceVert);
    r.seamIndex = Clamp(GetI32(p + 20), 0, kSeamWidthCount - 1);
    r.compileMode = Clamp(GetI32(p + 24), 1, 2);
    r.fisheyeMode = Clamp(GetI32(p + 28), 1, 2);
    r.viewerSize = Clamp(GetI32(p + 32), 1, 6);
    r.autoMode = Clamp(GetI32(p + 36), 0, 1);
    r.autoRotate = Clamp(GetI32(p + 40), 0, 1);
    r.jpegQuality = Clamp(GetI32(p + 44), 1, 8);
    r.savedShiftX = GetI32(p + 48);
    r.savedShiftY = GetI32(p + 52);
    r.savedZoom = FiniteOr(GetF32(p + 56), d.savedZoom);
    std::memcpy(r.loadDir.data(), p + 60, 260);
    std::memcpy(r.saveDir.data(), p + 320, 260);
    // The last byte is forced to zero so that FieldText always stops within 259 characters.
    r.loadDir[259] = '\0';
    r.saveDir[259] = '\0';
    r.soundOff = Clamp(GetI32(p + 580), 0, 1);
    r.autoLock = Clamp(GetI32(p + 584), 0, 1);
    r.normalize = Clamp(GetI32(p + 588), 0, 1);
    // reserved1 is not checked for finiteness; together with reserved2 it is kept exactly as read,
    // so a rewrite gives the same bytes back.
    r.reserved1 = GetF32(p + 592);
    std::memcpy(r.reserved2.data(), p + 596, 12);
    return r;
}

bool WriteSettingsRecord(const SettingsRecord& rec, const std::string& path, std::string* error) {
    const auto bytes = SerializeSettings(rec);
    return WriteFileReplacing(path, bytes.data(), bytes.size(), error);
}

void LoadAtStartup(Settings& s, const std::string& startDir) {
    s.programDir = startDir;
    s.defaults = DefaultSettings(startDir);
    s.live = s.defaults;
    // programDir has just been set to startDir, so this is the same path that SettingsFilePath
    // gives.
    const std::string path = startDir + "/" + kSettingsFileName;
    std::vector<uint8_t> bytes;
    // Asking for 609 bytes separates a 608-byte file from a longer one: a longer file reads as 609
    // bytes and is rejected.
    if (ReadPrefix(path, kSettingsFileSize + 1, bytes)) {
        if (bytes.size() == kSettingsFileSize) {
            s.live = DeserializeSettings(bytes.data());
        } else {
            std::error_code ec;
            // Any error from the removal is ignored through ec.
            std::filesystem::remove(path, ec);  // a damaged file is dropped, silently
        }
    }
    // Runs whether or not a file was read, so currentLoadDir is always set.
    ApplyLoadDirectory(s);
}

bool WriteSettingsFile(const Settings& s, std::string* error) {
    return WriteSettingsRecord(s.live, SettingsFilePath(s), error);
}

std::string SettingsFilePath(const Settings& s) { return s.programDir + "/" + kSettingsFileName; }

void ResetToDefaults(Settings& s) { s.live = s.defaults; }

void ApplyLoadDirectory(Settings& s) {
    const std::string dir = FieldText(s.live.loadDir);
    // find_first_not_of returns npos both for an empty field and for one of only spaces.
    if (dir.find_first_not_of(' ') == std::string::npos)
        s.currentLoadDir = CurrentDirectory();
    else
        s.currentLoadDir = dir;
}

bool LoadUserSettings(Settings& s, const std::string& path) {
    std::vector<uint8_t> bytes;
    // A name that is not a regular file, or cannot be opened, leaves the live record untouched.
    if (!ReadPrefix(path, kSettingsFileSize + 1, bytes)) return false;
    if (bytes.size() != kSettingsFileSize) {
        ResetToDefaults(s);
        return false;
    }
    s.live = DeserializeSettings(bytes.data());
    ApplyLoadDirectory(s);
    return true;
}

}  // namespace rr
