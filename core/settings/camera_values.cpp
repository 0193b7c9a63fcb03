/*
 * Reads, checks and writes the camera values kept in a small text file beside the settings record,
 * as lines of `key = value` with # comments and blank lines skipped. ReadCameraFile bounds and
 * reads the file and passes the text to ParseCameraValues. The parser fills a fresh CameraValues
 * and copies it out only when every line passes, so a failing file leaves the caller's values as
 * they were. FormatCameraValues writes the same keys back in a form the parser reads, and
 * WriteCameraFile replaces the file with that text. CameraFilePathFor derives the file's name from
 * the record's.
 */
#include "core/settings/camera_values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/formats/file_io.h"

namespace rr {

namespace {

// The size limit is checked on the stat size and again while reading, since the file can grow in
// between.
constexpr size_t kMaxCameraFileBytes = 64 * 1024;

// Indexed by LensProjection's value; these names are what the file holds and what
// ParseLensProjection matches.
const char* const kProjectionNames[kLensProjections] = {"equidistant", "equisolid", "stereographic", "orthographic"};

// Strips spaces, tabs and carriage returns, so lines ending in CR LF parse like plain ones.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Lowers ASCII letters only, whatever the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Exactly `count` finite numbers separated by blanks.
bool Numbers(const std::string& text, size_t count, double* out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Each word must be wholly a finite number: "1.5x" leaves characters unread, "1e999" sets
    // ERANGE, and "inf" fails isfinite.
    for (size_t i = 0; i < count; ++i) {
        std::string word;
        if (!(in >> word)) return false;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
        out[i] = v;
    }
    // Any word after the last number fails, so exactly `count` numbers are needed.
    std::string rest;
    return !(in >> rest);
}

std::string Number(double v) {
    char buf[64];
    // %.6g keeps six significant digits, so a value written and read back can differ beyond that.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

const char* LensProjectionName(LensProjection p) {
    const int32_t i = static_cast<int32_t>(p);
    // An out-of-range value falls back to the first name.
    return i >= 0 && i < kLensProjections ? kProjectionNames[i] : kProjectionNames[0];
}

bool ParseLensProjection(const std::string& name, LensProjection& out) {
    const std::string n = Lower(Trimmed(name));
    for (int32_t i = 0; i < kLensProjections; ++i)
        if (n == kProjectionNames[i]) {
            out = static_cast<LensProjection>(i);
            return true;
        }
    return false;
}

// The shot values themselves are not compared; only whether any shot was given.
bool CameraValues::Neutral() const {
    return projection == LensProjection::kEquidistant && centreX == 0.0 && centreY == 0.0 && vignetting[0] == 0.0 &&
           vignetting[1] == 0.0 && !shotsGiven;
}

std::string CameraFilePathFor(const std::string& recordPath) {
    const size_t slash = recordPath.find_last_of('/');
    const size_t dot = recordPath.find_last_of('.');
    // When the last path component has no dot, ".CAM" is appended, so "dir.v/rec" becomes
    // "dir.v/rec.CAM".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return recordPath + ".CAM";
    const std::string ext = recordPath.substr(dot + 1);
    // The extension is replaced and its case kept: "a.rec" gives "a.cam", while "a.REC", "a.Rec"
    // and the empty extension of "a." give "a.CAM".
    bool lower = !ext.empty();
    for (char c : ext)
        if (c >= 'A' && c <= 'Z') lower = false;
    return recordPath.substr(0, dot + 1) + (lower ? "cam" : "CAM");
}

bool ParseCameraValues(const std::string& text, CameraValues& out, std::string& error) {
    CameraValues v;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    // Errors name the 1-based line, counting blank and comment lines.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        // Everything from # on is a comment, even inside a value.
        if (hash != std::string::npos) line.resize(hash);
        line = Trimmed(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("no '=' in \"" + line + "\"");
        const std::string key = Lower(Trimmed(line.substr(0, eq)));
        const std::string value = Trimmed(line.substr(eq + 1));
        double n[4];
        if (key == "projection") {
            if (!ParseLensProjection(value, v.projection)) return fail("unknown projection \"" + value + "\"");
        } else if (key == "centre" || key == "center") {
            if (!Numbers(value, 2, n)) return fail("centre needs two numbers");
            v.centreX = n[0];
            v.centreY = n[1];
        } else if (key == "vignetting") {
            if (!Numbers(value, 2, n)) return fail("vignetting needs two numbers");
            // The brightness at the rim must stay positive: 1 + a + b > 0 (and at every radius
            // between, which for these two terms the ends decide when b >= 0; a dip inside is
            // checked at the quadratic's vertex).
            auto at = [&](double r2) { return 1.0 + n[0] * r2 + n[1] * r2 * r2; };
            // Example: a = -3 and b = 2 give 1 - 3 + 2 = 0 at the rim, which fails. With a = -1.5
            // and b = 1 the rim gives 0.5, and the vertex at 0.75 gives 1 - 1.125 + 0.5625 =
            // 0.4375, which passes.
            bool positive = at(1.0) > 0.0;
            if (n[1] != 0.0) {
                const double vertex = -n[0] / (2.0 * n[1]);
                if (vertex > 0.0 && vertex < 1.0 && at(vertex) <= 0.0) positive = false;
            }
            if (!positive) return fail("vignetting darkens some radius to nothing");
            v.vignetting[0] = n[0];
            v.vignetting[1] = n[1];
        } else if (key == "shot1" || key == "shot2" || key == "shot3") {
            if (!Numbers(value, 4, n)) return fail(key + " needs heading, pitch, roll and exposure");
            if (!(n[3] > 0.0)) return fail(key + ": the exposure must be above 0");
            if (std::fabs(n[1]) > 90.0 || std::fabs(n[2]) > 180.0) return fail(key + ": pitch or roll out of range");
            // key[4] is the digit after "shot", giving index 0 to 2; for this key and every other,
            // a later line overwrites an earlier one.
            ShotValues& s = v.shot[size_t(key[4] - '1')];
            s.heading = n[0];
            s.pitch = n[1];
            s.roll = n[2];
            s.exposure = n[3];
            // Any one shot line sets shotsGiven, and the other shots keep their defaults.
            v.shotsGiven = true;
        }
        // Other keys belong to later versions of the file and are left alone.
    }
    out = v;
    return true;
}

std::string FormatCameraValues(const CameraValues& v) {
    std::string t = "# camera values beside the settings record\n";
    t += std::string("projection = ") + LensProjectionName(v.projection) + "\n";
    t += "centre = " + Number(v.centreX) + " " + Number(v.centreY) + "\n";
    t += "vignetting = " + Number(v.vignetting[0]) + " " + Number(v.vignetting[1]) + "\n";
    // Shot lines are written only when given, and then all three together.
    if (v.shotsGiven)
        for (int k = 0; k < 3; ++k) {
            const ShotValues& s = v.shot[size_t(k)];
            t += "shot" + std::to_string(k + 1) + " = " + Number(s.heading) + " " + Number(s.pitch) + " " +
                 Number(s.roll) + " " + Number(s.exposure) + "\n";
        }
    return t;
}

bool ReadCameraFile(const std::string& path, CameraValues& out, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file is not an error: out gets the default values.
        if (errno == ENOENT) {
            out = CameraValues{};
            return true;
        }
        error = std::strerror(errno);
        return false;
    }
    // Only regular files are read; O_NONBLOCK keeps the open from waiting if the path has become a
    // FIFO since the stat.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > kMaxCameraFileBytes) {
        error = "too large for a camera file";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buf, size_t(n));
        if (text.size() > kMaxCameraFileBytes) {
            ::close(fd);
            error = "too large for a camera file";
            return false;
        }
    }
    ::close(fd);
    return ParseCameraValues(text, out, error);
}

bool WriteCameraFile(const CameraValues& v, const std::string& path, std::string* error) {
    const std::string text = FormatCameraValues(v);
    return WriteFileReplacing(path, text.data(), text.size(), error);
}

}  // namespace rr
