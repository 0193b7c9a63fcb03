#include "core/project/project_file.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/formats/file_io.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

constexpr char kMagic[20] = {'R', 'E', 'R', 'I', 'R', 'A', 'D',  'I',  '-',  'P',
                             'R', 'O', 'J', 'E', 'C', 'T', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kVersion = 1;
// A text section is small: a few kilobytes even with long chains.
constexpr uint32_t kMaxTextSection = 1u << 20;
// Steps of one chain: each interactive rotation, brightness or normalisation adds one.
constexpr size_t kMaxChainSteps = 100000;
// Deflate packs at most 1032 bytes into one (RFC 1951's longest match run).
constexpr uint64_t kMaxDeflateRatio = 1032;

// ---- numbers as text: the shortest form that reads back to the same value ----

template <class T>
std::string Num(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

template <class T>
bool ParseNum(const std::string& s, T& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    const auto r = std::from_chars(b, e, out);
    if (r.ec != std::errc() || r.ptr != e) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

// ---- chains ----

std::string ChainText(const SorviChain& c) {
    std::string t = "slot " + Num(c.slot);
    for (const ChainStep& s : c.steps) {
        t += " | ";
        switch (s.kind) {
            case ChainStep::kLoad: t += "load " + Num(s.scaleX) + " " + Num(s.scaleY); break;
            case ChainStep::kProject:
                t += "project " + Num(s.radiansPerPixel) + " " + Num(s.halfPi) + " " + Num(s.horzLensScale) + " " +
                     Num(s.vertLensScale) + " " + Num(s.shiftX) + " " + Num(s.shiftY) + " " + Num(s.centreX) + " " +
                     Num(s.centreY) + " " + Num(s.pitch) + " " + Num(s.roll) + " " + LensProjectionName(s.projection) +
                     " " + Num(s.exposure) + " " + Num(s.vignetting[0]) + " " + Num(s.vignetting[1]);
                break;
            case ChainStep::kRotate: t += "rotate " + Num(s.degrees) + (s.preview ? " preview" : " exact"); break;
            case ChainStep::kBrightness: t += "brightness " + Num(s.brightness); break;
            case ChainStep::kNormalize:
                t += "normalize " + Num(s.gains[0]) + " " + Num(s.gains[1]) + " " + Num(s.gains[2]);
                break;
        }
    }
    return t;
}

bool ParseStep(const std::vector<std::string>& w, ChainStep& s) {
    if (w.empty()) return false;
    const std::string& k = w[0];
    if (k == "load" && w.size() == 3) {
        s.kind = ChainStep::kLoad;
        return ParseNum(w[1], s.scaleX) && ParseNum(w[2], s.scaleY);
    }
    if (k == "project" && w.size() == 15) {
        s.kind = ChainStep::kProject;
        float* f[] = {&s.radiansPerPixel, &s.halfPi,  &s.horzLensScale, &s.vertLensScale, &s.shiftX,
                      &s.shiftY,          &s.centreX, &s.centreY,       &s.pitch,         &s.roll};
        for (int i = 0; i < 10; ++i)
            if (!ParseNum(w[size_t(1 + i)], *f[i])) return false;
        return ParseLensProjection(w[11], s.projection) && ParseNum(w[12], s.exposure) &&
               ParseNum(w[13], s.vignetting[0]) && ParseNum(w[14], s.vignetting[1]);
    }
    if (k == "rotate" && w.size() == 3 && (w[2] == "preview" || w[2] == "exact")) {
        s.kind = ChainStep::kRotate;
        s.preview = w[2] == "preview";
        return ParseNum(w[1], s.degrees);
    }
    if (k == "brightness" && w.size() == 2) {
        s.kind = ChainStep::kBrightness;
        return ParseNum(w[1], s.brightness);
    }
    if (k == "normalize" && w.size() == 4) {
        s.kind = ChainStep::kNormalize;
        return ParseNum(w[1], s.gains[0]) && ParseNum(w[2], s.gains[1]) && ParseNum(w[3], s.gains[2]);
    }
    return false;
}

bool ParseChain(const std::string& text, SorviChain& c) {
    c = SorviChain{};
    size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const std::vector<std::string> w = Words(part);
        if (first) {
            if (w.size() != 2 || w[0] != "slot" || !ParseNum(w[1], c.slot) || c.slot < 0 || c.slot > 3) return false;
            first = false;
        } else {
            if (c.steps.size() >= kMaxChainSteps) return false;
            ChainStep s;
            if (!ParseStep(w, s)) return false;
            c.steps.push_back(s);
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return !first;
}

// ---- the SETS text ----

struct TextOut {
    std::string text;
    template <class... T>
    void Line(const std::string& key, T... values) {
        text += key + " =";
        ((text += " " + Num(values)), ...);
        text += "\n";
    }
    void Raw(const std::string& key, const std::string& value) { text += key + " = " + value + "\n"; }
};

std::string PictureName(const std::string& path, const std::string& baseDir) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    const fs::path base = fs::absolute(baseDir.empty() ? "." : baseDir, ec);
    const fs::path rel = abs.lexically_normal().lexically_relative(base.lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    return abs.lexically_normal().string();
}

std::string SetsText(const ProjectSource& src, const std::string& baseDir) {
    const Engine& e = *src.engine;
    const ProjectValues v = CaptureProjectValues(e);
    TextOut o;
    o.text = "# Reriradi project: the set and every value of its panorama (docs/project-file.md)\n";
    for (int k = 0; k < 3; ++k) o.Raw("picture" + Num(k + 1), PictureName(src.pictures[size_t(k)], baseDir));
    const SquareFrame& f = src.frame;
    o.Line("frame", f.N, f.fisheyeMode, f.shiftX, f.shiftY, f.storedWidth, f.storedHeight);
    o.Line("selected", v.selected);
    o.Line("modes", v.multiMode, v.morphMode, v.projectionModel);
    o.Line("rotation", v.rotation[0], v.rotation[1], v.rotation[2]);
    o.Line("distances", v.distHorz, v.distVert);
    o.Line("angularSpan", v.angularSpan);
    o.Line("scales", v.pixelsPerRadian, v.radiansPerPixel, v.vertLensScale, v.horzLensScale);
    o.Line("subPixelX", v.subPixelX[0], v.subPixelX[1], v.subPixelX[2]);
    o.Line("subPixelY", v.subPixelY[0], v.subPixelY[1], v.subPixelY[2]);
    o.Line("centreX", v.centreX[0], v.centreX[1], v.centreX[2]);
    o.Line("centreY", v.centreY[0], v.centreY[1], v.centreY[2]);
    o.Line("tiltPitch", v.tiltPitch[0], v.tiltPitch[1], v.tiltPitch[2]);
    o.Line("tiltRoll", v.tiltRoll[0], v.tiltRoll[1], v.tiltRoll[2]);
    o.Raw("stitchProjection", LensProjectionName(v.stitchProjection));
    o.Line("stitchExposure", v.stitchExposure[0], v.stitchExposure[1], v.stitchExposure[2]);
    o.Line("stitchVignetting", v.stitchVignetting[0], v.stitchVignetting[1]);
    o.Line("loadScale", v.loadScaleX, v.loadScaleY);
    o.Line("halfPi", v.halfPi);
    o.Line("sharpenCount", v.sharpenCount);
    o.Line("brightness", v.brightness[0], v.brightness[1], v.brightness[2]);
    o.Line("colour", v.colourRed, v.colourGreen, v.colourBlue);
    o.Line("colourOffsets", v.offsetRed, v.offsetGreen, v.offsetBlue);
    o.Line("places", v.X2, v.Y2, v.X3, v.Y3);
    o.Line("seamWidth", v.seamWidth);
    o.Line("rampSlope", v.rampSlope[0], v.rampSlope[1], v.rampSlope[2]);
    o.Line("maskSwitches", v.clearLogic, v.penKind, v.gaussian);
    for (int k = 0; k < 3; ++k) o.Raw("masterChain" + Num(k + 1), ChainText(v.masterChain[k]));
    for (int k = 0; k < 3; ++k) o.Raw("placedChain" + Num(k + 1), ChainText(v.placedChain[k]));
    const LogoState* l = src.logo;
    o.Line("logo", l ? l->width : 0, l ? l->height : 0, l ? l->bandWidth : 0, l ? l->bandHeight : 0,
           l ? l->sourceWidth : 0, l ? l->sourceHeight : 0);
    return o.text;
}

// Reads "key = value" lines (comments with '#' at the start of a line); a key given twice
// or a line without '=' is an error.
bool ReadKeys(const std::string& text, std::map<std::string, std::string>& keys, std::string& error) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" = ");
        const size_t eqBare = line.find('=');
        if (eqBare == std::string::npos) {
            error = "line " + std::to_string(n) + " of the SETS section has no '='";
            return false;
        }
        std::string key = line.substr(0, eq != std::string::npos ? eq : eqBare);
        std::string value = line.substr(eq != std::string::npos ? eq + 3 : eqBare + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (!keys.emplace(key, value).second) {
            error = "the SETS section gives " + key + " twice";
            return false;
        }
    }
    return true;
}

// The numbers of one key: exactly `count` of them.
template <class T>
bool Numbers(const std::map<std::string, std::string>& keys, const char* key, T* out, size_t count,
             std::string& error) {
    const auto it = keys.find(key);
    if (it == keys.end()) {
        error = std::string("the SETS section has no ") + key;
        return false;
    }
    const std::vector<std::string> w = Words(it->second);
    bool ok = w.size() == count;
    for (size_t i = 0; ok && i < count; ++i) ok = ParseNum(w[i], out[i]);
    if (!ok) error = std::string("the SETS section's ") + key + " is not " + std::to_string(count) + " number(s)";
    return ok;
}

bool ParseSets(const std::string& text, const std::string& baseDir, Project& p, int32_t logoDims[6],
               std::string& error) {
    std::map<std::string, std::string> keys;
    if (!ReadKeys(text, keys, error)) return false;
    for (int k = 0; k < 3; ++k) {
        const auto it = keys.find("picture" + Num(k + 1));
        if (it == keys.end() || it->second.empty()) {
            error = "the SETS section names no picture " + Num(k + 1);
            return false;
        }
        const fs::path name(it->second);
        p.pictures[size_t(k)] =
            name.is_absolute() ? name.string() : (fs::path(baseDir.empty() ? "." : baseDir) / name).string();
    }
    ProjectValues& v = p.values;
    int32_t frame[6];
    int32_t modes[3], places[4], colour[3], offsets[3], switches[3];
    float dist[2], scales[4], load[2];
    // clang-format off
    if (!Numbers(keys, "frame", frame, 6, error) || !Numbers(keys, "selected", &v.selected, 1, error) ||
        !Numbers(keys, "modes", modes, 3, error) || !Numbers(keys, "rotation", v.rotation, 3, error) ||
        !Numbers(keys, "distances", dist, 2, error) || !Numbers(keys, "angularSpan", &v.angularSpan, 1, error) ||
        !Numbers(keys, "scales", scales, 4, error) || !Numbers(keys, "subPixelX", v.subPixelX, 3, error) ||
        !Numbers(keys, "subPixelY", v.subPixelY, 3, error) || !Numbers(keys, "centreX", v.centreX, 3, error) ||
        !Numbers(keys, "centreY", v.centreY, 3, error) || !Numbers(keys, "tiltPitch", v.tiltPitch, 3, error) ||
        !Numbers(keys, "tiltRoll", v.tiltRoll, 3, error) ||
        !Numbers(keys, "stitchExposure", v.stitchExposure, 3, error) ||
        !Numbers(keys, "stitchVignetting", v.stitchVignetting, 2, error) ||
        !Numbers(keys, "loadScale", load, 2, error) || !Numbers(keys, "halfPi", &v.halfPi, 1, error) ||
        !Numbers(keys, "sharpenCount", &v.sharpenCount, 1, error) ||
        !Numbers(keys, "brightness", v.brightness, 3, error) || !Numbers(keys, "colour", colour, 3, error) ||
        !Numbers(keys, "colourOffsets", offsets, 3, error) || !Numbers(keys, "places", places, 4, error) ||
        !Numbers(keys, "seamWidth", &v.seamWidth, 1, error) || !Numbers(keys, "rampSlope", v.rampSlope, 3, error) ||
        !Numbers(keys, "maskSwitches", switches, 3, error) || !Numbers(keys, "logo", logoDims, 6, error))
        return false;
    // clang-format on
    SquareFrame& f = p.frame;
    f.N = frame[0];
    f.fisheyeMode = frame[1];
    f.shiftX = frame[2];
    f.shiftY = frame[3];
    f.storedWidth = frame[4];
    f.storedHeight = frame[5];
    if (f.N < 2 || f.N > kProjectMaxSide || (f.fisheyeMode != 1 && f.fisheyeMode != 2) || f.storedWidth < 1 ||
        f.storedHeight < 1 || f.storedWidth > 1 << 20 || f.storedHeight > 1 << 20) {
        error = "the SETS section's frame is out of range (square side 2.." + Num(kProjectMaxSide) + ")";
        return false;
    }
    if (v.selected < kSelectSorvi1 || v.selected > kSelectSorvi3) {
        error = "the SETS section's selected Sorvi is not 2, 3 or 4";
        return false;
    }
    if (v.sharpenCount < 0 || v.sharpenCount > 10000) {
        error = "the SETS section's sharpenCount is out of range";
        return false;
    }
    const auto proj = keys.find("stitchProjection");
    if (proj == keys.end() || !ParseLensProjection(proj->second, v.stitchProjection)) {
        error = "the SETS section's stitchProjection is not a lens projection";
        return false;
    }
    v.multiMode = modes[0];
    v.morphMode = modes[1];
    v.projectionModel = modes[2];
    v.distHorz = dist[0];
    v.distVert = dist[1];
    v.pixelsPerRadian = scales[0];
    v.radiansPerPixel = scales[1];
    v.vertLensScale = scales[2];
    v.horzLensScale = scales[3];
    v.loadScaleX = load[0];
    v.loadScaleY = load[1];
    v.colourRed = colour[0];
    v.colourGreen = colour[1];
    v.colourBlue = colour[2];
    v.offsetRed = offsets[0];
    v.offsetGreen = offsets[1];
    v.offsetBlue = offsets[2];
    v.X2 = places[0];
    v.Y2 = places[1];
    v.X3 = places[2];
    v.Y3 = places[3];
    v.clearLogic = switches[0];
    v.penKind = switches[1];
    v.gaussian = switches[2];
    for (int k = 0; k < 3; ++k) {
        for (const char* which : {"masterChain", "placedChain"}) {
            const std::string key = which + Num(k + 1);
            const auto it = keys.find(key);
            SorviChain& c = which[0] == 'm' ? v.masterChain[k] : v.placedChain[k];
            if (it == keys.end() || !ParseChain(it->second, c)) {
                error = "the SETS section's " + key + " is not a chain of steps";
                return false;
            }
        }
    }
    return true;
}

// ---- words, compressed ----

// Payload: u8 filter (0 none, 1 each byte less the byte four before it: the same channel of
// the pixel to the left), u64 word count, then a zlib stream of the (filtered) bytes.
std::vector<uint8_t> PackWords(const uint32_t* words, size_t count, bool filter) {
    std::vector<uint8_t> bytes(count * 4);
    if (count) std::memcpy(bytes.data(), words, count * 4);
    if (filter)
        for (size_t i = bytes.size(); i-- > 4;) bytes[i] = uint8_t(bytes[i] - bytes[i - 4]);
    uLongf packedSize = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(9 + packedSize);
    out[0] = filter ? 1 : 0;
    for (int i = 0; i < 8; ++i) out[size_t(1 + i)] = uint8_t(uint64_t(count) >> (8 * i));
    compress2(out.data() + 9, &packedSize, bytes.data(), uLong(bytes.size()), 3);
    out.resize(9 + packedSize);
    return out;
}

// Unpacks exactly `expected` words; false with the reason otherwise.
template <class Words>
bool UnpackWords(const std::vector<uint8_t>& payload, size_t expected, Words& out, const std::string& what,
                 std::string& error) {
    if (payload.size() < 9 || payload[0] > 1) {
        error = "the " + what + " section is damaged (no word count)";
        return false;
    }
    uint64_t count = 0;
    for (int i = 0; i < 8; ++i) count |= uint64_t(payload[size_t(1 + i)]) << (8 * i);
    if (count != expected) {
        error = "the " + what + " section holds " + std::to_string(count) + " words where " + std::to_string(expected) +
                " belong";
        return false;
    }
    if (count * 4 > (payload.size() - 9) * kMaxDeflateRatio + 64) {
        error = "the " + what + " section is damaged (too short for its words)";
        return false;
    }
    out.resize(count);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "the " + what + " section cannot be unpacked";
        return false;
    }
    z.next_in = const_cast<Bytef*>(payload.data() + 9);
    z.avail_in = uInt(payload.size() - 9);
    auto* dst = reinterpret_cast<Bytef*>(out.data());
    uint64_t left = count * 4;
    int rc = Z_OK;
    for (;;) {
        // Once every word is there, one spare byte shows whether the stream holds more.
        Bytef spare = 0;
        const bool full = left == 0;
        const uInt room = full ? 1u : uInt(std::min<uint64_t>(left, 1u << 30));
        z.next_out = full ? &spare : dst;
        z.avail_out = room;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t made = room - z.avail_out;
        if (full && made > 0) {
            rc = Z_DATA_ERROR;
            break;
        }
        dst += made;
        left -= made;
        if (rc != Z_OK || (made == 0 && z.avail_in == 0)) break;
    }
    const bool complete = rc == Z_STREAM_END && left == 0 && z.avail_in == 0;
    inflateEnd(&z);
    if (!complete) {
        error = "the " + what + " section is damaged (its packed words do not unpack to " + std::to_string(count) + ")";
        return false;
    }
    if (payload[0] == 1) {
        auto* b = reinterpret_cast<uint8_t*>(out.data());
        for (size_t i = 4; i < count * 4; ++i) b[i] = uint8_t(b[i] + b[i - 4]);
    }
    return true;
}

// ---- sections ----

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutSection(std::vector<uint8_t>& out, const char tag[5], const uint8_t* data, size_t size) {
    out.insert(out.end(), tag, tag + 4);
    PutU32(out, uint32_t(size));
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(tag), 4);
    // (zlib takes a null buffer as the request for the start value: an empty payload adds nothing.)
    if (size) crc = crc32(crc, data, uInt(size));
    PutU32(out, uint32_t(crc));
}

void PutSection(std::vector<uint8_t>& out, const char tag[5], const std::string& text) {
    PutSection(out, tag, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void PutSection(std::vector<uint8_t>& out, const char tag[5], const std::vector<uint8_t>& bytes) {
    PutSection(out, tag, bytes.data(), bytes.size());
}

void PutImage(std::vector<uint8_t>& out, const char tag[5], const PixelImage& img) {
    PutSection(out, tag, PackWords(img.pixels.data(), img.pixels.size(), true));
}

struct Section {
    std::string tag;
    std::vector<uint8_t> payload;
};

// The section readers walk through the bytes; every length is checked against what is left.
class SectionReader {
public:
    SectionReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Header(std::string& error) {
        if (size_ < sizeof kMagic || std::memcmp(data_, kMagic, sizeof kMagic) != 0) {
            error = "is not a Reriradi project (it does not begin with RERIRADI-PROJECT)";
            return false;
        }
        if (size_ < sizeof kMagic + 4) {
            error = "ends inside its header";
            return false;
        }
        const uint32_t version = GetU32(data_ + sizeof kMagic);
        if (version != kVersion) {
            error = "is a project of version " + std::to_string(version) + "; this program reads version " +
                    std::to_string(kVersion);
            return false;
        }
        at_ = sizeof kMagic + 4;
        return true;
    }
    // Reads the next section, which must carry `tag`.
    bool Next(const char* tag, Section& s, std::string& error) {
        const std::string want(tag, 4);
        if (size_ - at_ < 8) {
            error = at_ == size_ ? "ends before the " + Trim(want) + " section"
                                 : "ends inside the header of the " + Trim(want) + " section";
            return false;
        }
        s.tag.assign(reinterpret_cast<const char*>(data_ + at_), 4);
        if (s.tag != want) {
            error = "holds a section '" + Printable(s.tag) + "' where the " + Trim(want) + " section belongs";
            return false;
        }
        const uint32_t length = GetU32(data_ + at_ + 4);
        if (uint64_t(size_ - at_ - 8) < uint64_t(length) + 4) {
            error = "ends inside the " + Trim(want) + " section (it is cut short)";
            return false;
        }
        const uint8_t* payload = data_ + at_ + 8;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data_ + at_), 4);
        crc = crc32(crc, payload, uInt(length));
        if (uint32_t(crc) != GetU32(payload + length)) {
            error = "the " + Trim(want) + " section is damaged (its checksum does not match)";
            return false;
        }
        s.payload.assign(payload, payload + length);
        at_ += 8 + size_t(length) + 4;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    static std::string Trim(std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    static std::string Printable(const std::string& t) {
        std::string p;
        for (char c : t) p += (c >= 32 && c < 127) ? c : '?';
        return p;
    }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

std::string TextOf(const Section& s) { return std::string(s.payload.begin(), s.payload.end()); }

bool ReadImage(SectionReader& r, const char* tag, int32_t w, int32_t h, PixelImage& img, std::string& error) {
    Section s;
    if (!r.Next(tag, s, error)) return false;
    img.width = w;
    img.height = h;
    img.spareRows = kSpareRows;
    return UnpackWords(s.payload, size_t(w) * size_t(h + kSpareRows), img.pixels, std::string(tag), error);
}

}  // namespace

ProjectValues CaptureProjectValues(const Engine& e) {
    ProjectValues v;
    v.selected = e.selected;
    v.multiMode = e.multiMode;
    v.morphMode = e.morphMode;
    v.projectionModel = e.projectionModel;
    for (int k = 0; k < 3; ++k) {
        v.rotation[k] = e.rotation[k];
        v.subPixelX[k] = e.subPixelX[k];
        v.subPixelY[k] = e.subPixelY[k];
        v.centreX[k] = e.centreX[k];
        v.centreY[k] = e.centreY[k];
        v.tiltPitch[k] = e.tiltPitch[k];
        v.tiltRoll[k] = e.tiltRoll[k];
        v.stitchExposure[k] = e.stitchExposure[k];
        v.masterChain[k] = e.masterChain[k];
        v.placedChain[k] = e.placedChain[k];
        v.brightness[k] = e.brightness[k];
        v.rampSlope[k] = e.rampSlope[k];
    }
    v.distHorz = e.distHorz;
    v.distVert = e.distVert;
    v.angularSpan = e.angularSpan;
    v.pixelsPerRadian = e.pixelsPerRadian;
    v.radiansPerPixel = e.radiansPerPixel;
    v.vertLensScale = e.vertLensScale;
    v.horzLensScale = e.horzLensScale;
    v.stitchProjection = e.stitchProjection;
    v.stitchVignetting[0] = e.stitchVignetting[0];
    v.stitchVignetting[1] = e.stitchVignetting[1];
    v.loadScaleX = e.loadScaleX;
    v.loadScaleY = e.loadScaleY;
    v.halfPi = e.halfPi;
    v.camera = e.camera;
    v.sharpenCount = e.sharpenCount;
    v.colourRed = e.colourRed;
    v.colourGreen = e.colourGreen;
    v.colourBlue = e.colourBlue;
    v.offsetRed = e.offsetRed;
    v.offsetGreen = e.offsetGreen;
    v.offsetBlue = e.offsetBlue;
    v.X2 = e.X2;
    v.Y2 = e.Y2;
    v.X3 = e.X3;
    v.Y3 = e.Y3;
    v.seamWidth = e.seamWidth;
    v.clearLogic = e.clearLogic;
    v.penKind = e.penKind;
    v.gaussian = e.gaussian;
    return v;
}

std::vector<uint8_t> SerializeProject(const ProjectSource& src, const std::string& baseDir) {
    const Engine& e = *src.engine;
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(out, kVersion);
    PutSection(out, "SETS", SetsText(src, baseDir));
    const auto record = SerializeSettings(src.settings->live);
    PutSection(out, "INI ", record.data(), record.size());
    PutSection(out, "CAMS", FormatCameraValues(src.settings->camera));
    PutSection(out, "CAME", FormatCameraValues(e.camera));
    PutSection(out, "MASK", PackWords(e.mask.pixels.data(), e.mask.pixels.size(), false));
    // The logo: its picture, the band made from it, and the band's source, one after the other.
    static const LogoState kNoLogo;
    const LogoState& l = src.logo ? *src.logo : kNoLogo;
    std::vector<uint8_t> logo;
    for (const std::vector<uint32_t>* words : {&l.pixels, &l.band, &l.source}) {
        const std::vector<uint8_t> packed = PackWords(words->data(), words->size(), true);
        PutU32(logo, uint32_t(packed.size()));
        logo.insert(logo.end(), packed.begin(), packed.end());
    }
    PutSection(out, "LOGO", logo);
    const char* masters[] = {"MAS1", "MAS2", "MAS3"};
    const char* placed[] = {"PLA1", "PLA2", "PLA3"};
    for (int k = 0; k < 3; ++k) PutImage(out, masters[k], e.master[k]);
    for (int k = 0; k < 3; ++k) PutImage(out, placed[k], e.placed[k]);
    PutImage(out, "PANO", e.panorama);
    PutSection(out, "END ", std::string());
    return out;
}

bool ParseProject(const uint8_t* data, size_t size, const std::string& baseDir, Project& p, std::string& error) {
    SectionReader r(data, size);
    if (!r.Header(error)) return false;
    Section s;
    if (!r.Next("SETS", s, error)) return false;
    if (s.payload.size() > kMaxTextSection) {
        error = "the SETS section is larger than a project's text can be";
        return false;
    }
    int32_t logoDims[6];
    if (!ParseSets(TextOf(s), baseDir, p, logoDims, error)) return false;
    if (!r.Next("INI ", s, error)) return false;
    if (s.payload.size() != kSettingsFileSize) {
        error = "the INI section holds " + std::to_string(s.payload.size()) + " bytes, a settings record 608";
        return false;
    }
    p.live = DeserializeSettings(s.payload.data());
    for (const char* tag : {"CAMS", "CAME"}) {
        if (!r.Next(tag, s, error)) return false;
        std::string why;
        CameraValues& cam = tag[3] == 'S' ? p.liveCamera : p.values.camera;
        if (s.payload.size() > kMaxTextSection || !ParseCameraValues(TextOf(s), cam, why)) {
            error = std::string("the ") + tag + " section's camera values do not read: " + why;
            return false;
        }
    }
    const int32_t N = p.frame.N, W = 2 * N, H = N;
    if (!r.Next("MASK", s, error)) return false;
    p.mask.width = W;
    p.mask.height = H;
    p.mask.spareRows = kSpareRows;
    if (!UnpackWords(s.payload, size_t(W) * size_t(H + kSpareRows), p.mask.pixels, "MASK", error)) return false;

    if (!r.Next("LOGO", s, error)) return false;
    // Logo sizes: its picture width x (height + 2), the band, its source width x (height + 2).
    LogoState& l = p.logo;
    l.width = logoDims[0];
    l.height = logoDims[1];
    l.bandWidth = logoDims[2];
    l.bandHeight = logoDims[3];
    l.sourceWidth = logoDims[4];
    l.sourceHeight = logoDims[5];
    for (int32_t d : {l.width, l.height, l.bandWidth, l.bandHeight, l.sourceWidth, l.sourceHeight})
        if (d < 0 || d > 2 * kProjectMaxSide) {
            error = "the SETS section's logo sizes are out of range";
            return false;
        }
    size_t at = 0;
    std::vector<uint32_t>* words[] = {&l.pixels, &l.band, &l.source};
    const size_t expected[] = {l.width ? size_t(l.width) * size_t(l.height + 2) : 0,
                               size_t(l.bandWidth) * size_t(l.bandHeight),
                               l.sourceWidth ? size_t(l.sourceWidth) * size_t(l.sourceHeight + 2) : 0};
    for (int i = 0; i < 3; ++i) {
        if (s.payload.size() - at < 4 || s.payload.size() - at - 4 < GetU32(s.payload.data() + at)) {
            error = "the LOGO section is damaged (a picture runs past its end)";
            return false;
        }
        const uint32_t len = GetU32(s.payload.data() + at);
        const std::vector<uint8_t> packed(s.payload.begin() + long(at + 4), s.payload.begin() + long(at + 4 + len));
        at += 4 + len;
        if (!UnpackWords(packed, expected[i], *words[i], "LOGO", error)) return false;
    }
    const char* masters[] = {"MAS1", "MAS2", "MAS3"};
    const char* placed[] = {"PLA1", "PLA2", "PLA3"};
    for (int k = 0; k < 3; ++k)
        if (!ReadImage(r, masters[k], N, N, p.master[k], error)) return false;
    for (int k = 0; k < 3; ++k)
        if (!ReadImage(r, placed[k], N, N, p.placed[k], error)) return false;
    if (!ReadImage(r, "PANO", W, H, p.panorama, error)) return false;
    if (!r.Next("END ", s, error)) return false;
    if (!r.AtEnd()) {
        error = "holds bytes after its END section";
        return false;
    }
    return true;
}

bool WriteProjectFile(const ProjectSource& src, const std::string& path, std::string* error) {
    const fs::path folder = fs::path(path).parent_path();
    const std::vector<uint8_t> bytes = SerializeProject(src, folder.empty() ? "." : folder.string());
    return WriteFileReplacing(path, bytes.data(), bytes.size(), error);
}

bool ReadProjectFile(const std::string& path, Project& out, std::string& error) {
    MappedFile file;
    if (!file.Open(path)) {
        std::error_code ec;
        error = fs::exists(path, ec) ? "cannot be read" : "no such file";
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    return ParseProject(file.Data(), file.Size(), folder.empty() ? "." : folder.string(), out, error);
}

void RestoreProject(Project& p, Engine& e, Settings& settings, LogoState& logo) {
    const ProjectValues& v = p.values;
    for (int k = 0; k < 3; ++k) {
        e.master[k] = std::move(p.master[k]);
        e.placed[k] = std::move(p.placed[k]);
        e.rotation[k] = v.rotation[k];
        e.subPixelX[k] = v.subPixelX[k];
        e.subPixelY[k] = v.subPixelY[k];
        e.centreX[k] = v.centreX[k];
        e.centreY[k] = v.centreY[k];
        e.tiltPitch[k] = v.tiltPitch[k];
        e.tiltRoll[k] = v.tiltRoll[k];
        e.stitchExposure[k] = v.stitchExposure[k];
        e.masterChain[k] = v.masterChain[k];
        e.placedChain[k] = v.placedChain[k];
        e.brightness[k] = v.brightness[k];
        e.rampSlope[k] = v.rampSlope[k];
    }
    e.panorama = std::move(p.panorama);
    e.mask = std::move(p.mask);
    e.selected = v.selected;
    e.multiMode = v.multiMode;
    e.morphMode = v.morphMode;
    e.projectionModel = v.projectionModel;
    e.distHorz = v.distHorz;
    e.distVert = v.distVert;
    e.angularSpan = v.angularSpan;
    e.pixelsPerRadian = v.pixelsPerRadian;
    e.radiansPerPixel = v.radiansPerPixel;
    e.vertLensScale = v.vertLensScale;
    e.horzLensScale = v.horzLensScale;
    e.stitchProjection = v.stitchProjection;
    e.stitchVignetting[0] = v.stitchVignetting[0];
    e.stitchVignetting[1] = v.stitchVignetting[1];
    e.loadScaleX = v.loadScaleX;
    e.loadScaleY = v.loadScaleY;
    e.halfPi = v.halfPi;
    e.camera = v.camera;
    e.sharpenCount = v.sharpenCount;
    e.colourRed = v.colourRed;
    e.colourGreen = v.colourGreen;
    e.colourBlue = v.colourBlue;
    e.offsetRed = v.offsetRed;
    e.offsetGreen = v.offsetGreen;
    e.offsetBlue = v.offsetBlue;
    e.X2 = v.X2;
    e.Y2 = v.Y2;
    e.X3 = v.X3;
    e.Y3 = v.Y3;
    e.seamWidth = v.seamWidth;
    e.clearLogic = v.clearLogic;
    e.penKind = v.penKind;
    e.gaussian = v.gaussian;
    settings.live = p.live;
    settings.camera = p.liveCamera;
    logo = std::move(p.logo);
}

}  // namespace rr
