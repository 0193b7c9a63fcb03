/*
 * Turns a panorama's set and engine values into the SETS section's text and reads that text back.
 * ProjectSetsText takes the values through CaptureProjectValues and writes one "key = value" line
 * per value, with picture paths made relative when they lie under the base folder and each Sorvi
 * chain written as steps joined by " | ". ParseProjectSets undoes this. ReadKeys builds a map of
 * keys, and Numbers reads each key's fixed count of numbers. Then the frame, selected Sorvi, seam
 * width, sharpen count and lens projection are range-checked, and the six chains are parsed last.
 * The first failure returns false with its reason in error and leaves the Project partly filled.
 */
#include "core/project/project_text.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace rr {

namespace {

// Steps of one chain: each interactive rotation, brightness or normalisation adds one.
constexpr size_t kMaxChainSteps = 100000;

// ---- numbers as text: the shortest form that reads back to the same value ----

template <class T>
std::string Num(T v) {
    // With no format given, to_chars writes a float in the shortest form that from_chars reads
    // back to the same bits (0.45f gives "0.45"), and an integer in plain decimal; 64 bytes hold
    // any of these.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The whole word must be consumed, so "1.5x" and "" are refused. from_chars takes no leading '+'
// or whitespace. Words such as "inf" or "nan" parse, but the isfinite test then refuses them for
// float types.
template <class T>
bool ParseNum(const std::string& s, T& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    const auto r = std::from_chars(b, e, out);
    if (r.ec != std::errc() || r.ptr != e) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

// Splits on any run of whitespace, so repeated spaces never give empty words.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    std::istringstream in(s);
    for (std::string t; in >> t;) w.push_back(t);
    return w;
}

// ---- chains ----

std::string ChainText(const SorviChain& c) {
    // The word order per step must match the positions ParseStep reads; for example a slot 2 chain
    // with one exact rotation of 1.5 degrees gives "slot 2 | rotate 1.5 exact".
    std::string t = "slot " + Num(c.slot);
    for (const ChainStep& s : c.steps) {
        t += " | ";
        switch (s.kind) {
            case ChainStep::kLoad: t += "load " + Num(s.scaleX) + " " + Num(s.scaleY); break;
            case ChainStep::kProject:
                // Fourteen values follow "project", making the 15 words ParseStep requires; the
                // projection is the 12th word, at index 11.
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

// The word count is fixed per kind, so a missing or extra value fails. The kind is set before the
// numbers are read, so on false s may be partly filled; ParseChain then drops it.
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
        // Words 1..10 go into the ten floats in the order of f, which is the order ChainText
        // writes them.
        for (int i = 0; i < 10; ++i)
            if (!ParseNum(w[size_t(1 + i)], *f[i])) return false;
        return ParseLensProjection(w[11], s.projection) && ParseNum(w[12], s.exposure) &&
               ParseNum(w[13], s.vignetting[0]) && ParseNum(w[14], s.vignetting[1]);
    }
    // The third word must be exactly "preview" or "exact"; any other word makes the step
    // unreadable.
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

// The text is cut at each '|'. The first part must be "slot n" with n from 0 to 3, and each later
// part must be one step. "slot 2" alone gives an empty chain, while empty text, a trailing '|' or
// "||" gives an empty part, which ParseStep refuses.
bool ParseChain(const std::string& text, SorviChain& c) {
    c = SorviChain{};
    size_t start = 0;
    bool first = true;
    // Using <= lets the empty part after a final '|' be looked at, so it is refused rather than
    // silently dropped.
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string part = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const std::vector<std::string> w = Words(part);
        if (first) {
            if (w.size() != 2 || w[0] != "slot" || !ParseNum(w[1], c.slot) || c.slot < 0 || c.slot > 3) return false;
            first = false;
        } else {
            // Once kMaxChainSteps steps are held, the next part is refused, which bounds how far a
            // long chain text can grow the vector.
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
    // Line writes "key =" followed by " value" for each argument in order, so Line("seamWidth",
    // 0.4f) gives "seamWidth = 0.4"; Raw writes its value as given.
    std::string text;
    template <class... T>
    void Line(const std::string& key, T... values) {
        // Appended piece by piece (GCC 12's -Wrestrict misfires on a chain of concatenations).
        text += key;
        text += " =";
        ((text += ' ', text += Num(values)), ...);
        text += '\n';
    }
    void Raw(const std::string& key, const std::string& value) {
        text += key;
        text += " = ";
        text += value;
        text += '\n';
    }
};

// For base /p, the path /p/img/a.jpg gives "img/a.jpg" with forward slashes. /q/a.jpg gives
// "../q/a.jpg", which starts with "..", so the normalized absolute path is returned instead, as it
// is when lexically_relative yields an empty path. Errors from absolute land in ec and are not
// checked.
std::string PictureName(const std::string& path, const std::string& baseDir) {
    std::error_code ec;
    const fs::path abs = fs::absolute(path, ec);
    const fs::path base = fs::absolute(baseDir.empty() ? "." : baseDir, ec);
    const fs::path rel = abs.lexically_normal().lexically_relative(base.lexically_normal());
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    return abs.lexically_normal().string();
}

}  // namespace

// src.engine is dereferenced, so it must be set. src.logo may be null, and then six zeros are
// written for the logo. The reader looks keys up by name, so the line order here does not matter
// to it.
std::string ProjectSetsText(const ProjectSource& src, const std::string& baseDir) {
    const Engine& e = *src.engine;
    const ProjectValues v = CaptureProjectValues(e);
    TextOut o;
    // Lines starting with '#' are skipped by ReadKeys.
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
    // The width is written rather than the list index, and the reader maps it back through
    // SeamIndexOfWidth; the shortest float form makes the width read back to the same float, so it
    // matches the list exactly.
    o.Line("seamWidth", SeamWidthOfIndex(v.seamIndex));
    o.Line("rampSlope", v.rampSlope[0], v.rampSlope[1], v.rampSlope[2]);
    o.Line("maskSwitches", v.clearLogic, v.penKind, v.gaussian);
    for (int k = 0; k < 3; ++k) o.Raw("masterChain" + Num(k + 1), ChainText(v.masterChain[k]));
    for (int k = 0; k < 3; ++k) o.Raw("placedChain" + Num(k + 1), ChainText(v.placedChain[k]));
    const LogoState* l = src.logo;
    o.Line("logo", l ? l->width : 0, l ? l->height : 0, l ? l->bandWidth : 0, l ? l->bandHeight : 0,
           l ? l->sourceWidth : 0, l ? l->sourceHeight : 0);
    return o.text;
}

namespace {

// Reads "key = value" lines (comments with '#' at the start of a line); a key given twice
// or a line without '=' is an error.
bool ReadKeys(const std::string& text, std::map<std::string, std::string>& keys, std::string& error) {
    // A line is split at the first " = " when there is one, otherwise at the first '='.
    // "halfPi=1.57" gives key "halfPi" and value "1.57". In "frame  = 1", the " = " begins after
    // the first space, so the key is "frame " and the trimming below leaves "frame".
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
        // emplace keeps the first value and reports false for a repeated key, which is turned into
        // an error rather than letting a later line win.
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
    // Exactly count words are needed. The values are parsed straight into out, so on a failure the
    // earlier elements may already hold new values.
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

}  // namespace

bool ParseProjectSets(const std::string& text, const std::string& baseDir, Project& p, int32_t logoDims[6],
                      std::string& error) {
    std::map<std::string, std::string> keys;
    if (!ReadKeys(text, keys, error)) return false;
    for (int k = 0; k < 3; ++k) {
        const auto it = keys.find("picture" + Num(k + 1));
        // A missing or empty picture name is refused.
        if (it == keys.end() || it->second.empty()) {
            error = "the SETS section names no picture " + Num(k + 1);
            return false;
        }
        const fs::path name(it->second);
        // Absolute names are kept; relative ones are joined to baseDir, or to "." when baseDir is
        // empty.
        p.pictures[size_t(k)] =
            name.is_absolute() ? name.string() : (fs::path(baseDir.empty() ? "." : baseDir) / name).string();
    }
    ProjectValues& v = p.values;
    // Values kept in separate named fields are read into these arrays first and copied below;
    // arrays and single values of ProjectValues are read in place. seamWidth is a float because
    // the file holds the width, not the index.
    int32_t frame[6];
    int32_t modes[3], places[4], colour[3], offsets[3], switches[3];
    float dist[2], scales[4], load[2], seamWidth = 0.0f;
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
        !Numbers(keys, "seamWidth", &seamWidth, 1, error) || !Numbers(keys, "rampSlope", v.rampSlope, 3, error) ||
        !Numbers(keys, "maskSwitches", switches, 3, error) || !Numbers(keys, "logo", logoDims, 6, error))
        return false;
    // clang-format on
    SquareFrame& f = p.frame;
    // Every key has been read before any range check, so a missing key is reported even when a
    // value read earlier is out of range.
    f.N = frame[0];
    f.fisheyeMode = frame[1];
    f.shiftX = frame[2];
    f.shiftY = frame[3];
    f.storedWidth = frame[4];
    f.storedHeight = frame[5];
    // The allowed frame is a square side of 2..16384 (kProjectMaxSide), a fisheye mode of 1 or 2,
    // and stored sizes of 1..1048576.
    if (f.N < 2 || f.N > kProjectMaxSide || (f.fisheyeMode != 1 && f.fisheyeMode != 2) || f.storedWidth < 1 ||
        f.storedHeight < 1 || f.storedWidth > 1 << 20 || f.storedHeight > 1 << 20) {
        error = "the SETS section's frame is out of range (square side 2.." + Num(kProjectMaxSide) + ")";
        return false;
    }
    if (v.selected < kSelectSorvi1 || v.selected > kSelectSorvi3) {
        error = "the SETS section's selected Sorvi is not 2, 3 or 4";
        return false;
    }
    // SeamIndexOfWidth gives a negative index for a width outside the seam list.
    v.seamIndex = SeamIndexOfWidth(seamWidth);
    if (v.seamIndex < 0) {
        error = "the SETS section's seamWidth is not a width of the seam list (0.3, 0.4, 0.45 or 0.48)";
        return false;
    }
    // sharpenCount must lie between 0 and 10000 inclusive.
    if (v.sharpenCount < 0 || v.sharpenCount > 10000) {
        error = "the SETS section's sharpenCount is out of range";
        return false;
    }
    // The projection is a name, not a number, so it is read through ParseLensProjection rather
    // than Numbers.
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
    // For each k, masterChain then placedChain is read; the first letter of the key prefix picks
    // which array receives the chain.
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
    // logoDims holds the six logo sizes as read, with no range check here.
    return true;
}

}  // namespace rr
