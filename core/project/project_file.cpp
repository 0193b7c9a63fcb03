/*
 * Writes and reads the project file. It holds a 20-byte magic and a u32 version, then sections in
 * a fixed order: SETS, INI, CAMS, CAME, MASK, LOGO, MAS1-3, PLA1-3, PANO, END. Each section is a
 * four-byte tag, a u32 little-endian length, the payload, and a CRC-32 of tag and payload.
 * SerializeProject builds these bytes from the engine, settings and logo. ParseProject walks them
 * with SectionReader, which demands each tag in turn and checks every length and checksum, and
 * fills a Project. RestoreProject then moves that Project's pictures and values into the engine;
 * it copies the same value fields that CaptureProjectValues takes.
 */
#include "core/project/project_file.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "core/formats/file_io.h"
#include "core/project/packed_words.h"
#include "core/project/project_text.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

// Exactly 20 characters with no terminating zero, so sizeof kMagic is the 20 bytes both written
// and compared.
constexpr char kMagic[20] = {'R', 'E', 'R', 'I', 'R', 'A', 'D',  'I',  '-',  'P',
                             'R', 'O', 'J', 'E', 'C', 'T', '\r', '\n', 0x1a, '\n'};
// Header rejects any other version, older or newer, naming the version it found.
constexpr uint32_t kVersion = 1;
// A text section is small: a few kilobytes even with long chains.
constexpr uint32_t kMaxTextSection = 1u << 20;

// ---- sections ----

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // Little-endian whatever the host: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Only the first four characters of the tag are written, so padded tags such as "END " and "INI "
// keep their space. The reader must see exactly this layout: tag, length, payload, checksum.
void PutSection(std::vector<uint8_t>& out, const char tag[5], const uint8_t* data, size_t size) {
    out.insert(out.end(), tag, tag + 4);
    PutU32(out, uint32_t(size));
    if (size) out.insert(out.end(), data, data + size);
    // The checksum runs over the tag and then the payload, the same chain Next recomputes when
    // reading.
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

// Packs every word including the spare rows, with the left-neighbour filter, so the reader expects
// width × (height + spare rows) words.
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
    // Borrows the bytes without copying them; they must stay valid while the reader is used.
    SectionReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Must run first: until it succeeds, the read position is 0, the start of the magic, where no
    // tag can match.
    bool Header(std::string& error) {
        if (size_ < sizeof kMagic || std::memcmp(data_, kMagic, sizeof kMagic) != 0) {
            error = "is not a Reriradi project (it does not begin with RERIRADI-PROJECT)";
            return false;
        }
        // The magic is there but the version word is cut off.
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
        // The read position never passes the end, so this subtraction cannot wrap. With 0 bytes
        // left the file ended cleanly before the section; with 1 to 7 left it ended inside the
        // section's header.
        if (size_ - at_ < 8) {
            error = at_ == size_ ? "ends before the " + Trim(want) + " section"
                                 : "ends inside the header of the " + Trim(want) + " section";
            return false;
        }
        s.tag.assign(reinterpret_cast<const char*>(data_ + at_), 4);
        // Sections must come in the writer's exact order; an unknown or misplaced tag fails here
        // rather than being skipped.
        if (s.tag != want) {
            error = "holds a section '" + Printable(s.tag) + "' where the " + Trim(want) + " section belongs";
            return false;
        }
        const uint32_t length = GetU32(data_ + at_ + 4);
        // Worked in 64 bits so that a length near 0xFFFFFFFF plus the 4 checksum bytes cannot wrap
        // to a small number and pass.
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
        // Copied out, so a Section outlives the bytes being walked.
        s.payload.assign(payload, payload + length);
        // Moves past the 8 header bytes, the payload and the 4 checksum bytes.
        at_ += 8 + size_t(length) + 4;
        return true;
    }
    bool AtEnd() const { return at_ == size_; }

private:
    // Drops padding spaces for messages: "END " becomes "END".
    static std::string Trim(std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }
    // Shows a damaged tag safely: the bytes 0x00 'A' 'B' 'C' print as "?ABC".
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

// Sets the sizes first, then demands exactly w × (h + kSpareRows) words. For N = 1000 a master
// needs 1000 × (1000 + kSpareRows) words.
bool ReadImage(SectionReader& r, const char* tag, int32_t w, int32_t h, PixelImage& img, std::string& error) {
    Section s;
    if (!r.Next(tag, s, error)) return false;
    img.width = w;
    img.height = h;
    img.spareRows = kSpareRows;
    return UnpackWords(s.payload, size_t(w) * size_t(h + kSpareRows), img.pixels, std::string(tag), error);
}

}  // namespace

// Takes only values, no pictures; RestoreProject writes the same fields back.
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
    v.seamIndex = e.seamIndex;
    v.clearLogic = e.clearLogic;
    v.penKind = e.penKind;
    v.gaussian = e.gaussian;
    return v;
}

// The order of the PutSection calls must match ParseProject's reads exactly, since the reader
// accepts only the next expected tag. src.engine and src.settings are dereferenced unchecked;
// src.logo may be null.
std::vector<uint8_t> SerializeProject(const ProjectSource& src, const std::string& baseDir) {
    const Engine& e = *src.engine;
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(out, kVersion);
    PutSection(out, "SETS", ProjectSetsText(src, baseDir));
    const auto record = SerializeSettings(src.settings->live);
    PutSection(out, "INI ", record.data(), record.size());
    // Two camera sections: CAMS from the settings, CAME from the engine. The parser tells them
    // apart by the tag's last letter.
    PutSection(out, "CAMS", FormatCameraValues(src.settings->camera));
    PutSection(out, "CAME", FormatCameraValues(e.camera));
    // The mask is packed without the pixel filter.
    PutSection(out, "MASK", PackWords(e.mask.pixels.data(), e.mask.pixels.size(), false));
    // The logo: its picture, the band made from it, and the band's source, one after the other.
    static const LogoState kNoLogo;
    // With no logo, three empty vectors are packed, so the LOGO section keeps its three
    // length-prefixed parts.
    const LogoState& l = src.logo ? *src.logo : kNoLogo;
    std::vector<uint8_t> logo;
    // Each part is a u32 length followed by its packed words, in the order pixels, band, source;
    // the reader walks them in that same order.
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
    // An empty section carrying only its tag, zero length and a checksum of the tag; it marks the
    // end.
    PutSection(out, "END ", std::string());
    return out;
}

// Stops at the first failing section. p may already hold what was read before it.
bool ParseProject(const uint8_t* data, size_t size, const std::string& baseDir, Project& p, std::string& error) {
    SectionReader r(data, size);
    if (!r.Header(error)) return false;
    Section s;
    if (!r.Next("SETS", s, error)) return false;
    // Bounds the text before it is copied into a string and parsed.
    if (s.payload.size() > kMaxTextSection) {
        error = "the SETS section is larger than a project's text can be";
        return false;
    }
    // ParseProjectSets fills these six logo sizes, which the LOGO section is checked against.
    int32_t logoDims[6];
    if (!ParseProjectSets(TextOf(s), baseDir, p, logoDims, error)) return false;
    if (!r.Next("INI ", s, error)) return false;
    // The settings record has one fixed size; a payload of any other length is rejected before
    // DeserializeSettings reads it.
    if (s.payload.size() != kSettingsFileSize) {
        error = "the INI section holds " + std::to_string(s.payload.size()) + " bytes, a settings record 608";
        return false;
    }
    p.live = DeserializeSettings(s.payload.data());
    for (const char* tag : {"CAMS", "CAME"}) {
        if (!r.Next(tag, s, error)) return false;
        std::string why;
        // CAMS goes to the live camera, CAME to the engine values, mirroring SerializeProject.
        CameraValues& cam = tag[3] == 'S' ? p.liveCamera : p.values.camera;
        if (s.payload.size() > kMaxTextSection || !ParseCameraValues(TextOf(s), cam, why)) {
            error = std::string("the ") + tag + " section's camera values do not read: " + why;
            return false;
        }
    }
    // N comes from the SETS text. The mask and panorama are 2N wide and N high, the masters and
    // placed pictures N × N; for N = 1200 the mask is 2400 × 1200 plus spare rows.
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
    // Every size is bounded before the word counts below multiply them; a negative size fails
    // here.
    for (int32_t d : {l.width, l.height, l.bandWidth, l.bandHeight, l.sourceWidth, l.sourceHeight})
        if (d < 0 || d > 2 * kProjectMaxSide) {
            error = "the SETS section's logo sizes are out of range";
            return false;
        }
    size_t at = 0;
    std::vector<uint32_t>* words[] = {&l.pixels, &l.band, &l.source};
    // The picture and its source carry two rows above their height, the band none. A width of 100
    // and height of 40 gives 100 × 42 = 4200 words.
    const size_t expected[] = {l.width ? size_t(l.width) * size_t(l.height + 2) : 0,
                               size_t(l.bandWidth) * size_t(l.bandHeight),
                               l.sourceWidth ? size_t(l.sourceWidth) * size_t(l.sourceHeight + 2) : 0};
    for (int i = 0; i < 3; ++i) {
        // Checked in two steps so neither subtraction can wrap. First, 4 bytes must remain for the
        // length; then the rest must hold that many bytes. With 10 bytes left and a length of 20,
        // the section is damaged.
        if (s.payload.size() - at < 4 || s.payload.size() - at - 4 < GetU32(s.payload.data() + at)) {
            error = "the LOGO section is damaged (a picture runs past its end)";
            return false;
        }
        const uint32_t len = GetU32(s.payload.data() + at);
        const std::vector<uint8_t> packed(s.payload.begin() + long(at + 4), s.payload.begin() + long(at + 4 + len));
        at += 4 + len;
        // UnpackWords checks the packed count against the expected one before it sizes the vector.
        if (!UnpackWords(packed, expected[i], *words[i], "LOGO", error)) return false;
    }
    const char* masters[] = {"MAS1", "MAS2", "MAS3"};
    const char* placed[] = {"PLA1", "PLA2", "PLA3"};
    for (int k = 0; k < 3; ++k)
        if (!ReadImage(r, masters[k], N, N, p.master[k], error)) return false;
    for (int k = 0; k < 3; ++k)
        if (!ReadImage(r, placed[k], N, N, p.placed[k], error)) return false;
    if (!ReadImage(r, "PANO", W, H, p.panorama, error)) return false;
    // END must be present, and nothing may follow it.
    if (!r.Next("END ", s, error)) return false;
    if (!r.AtEnd()) {
        error = "holds bytes after its END section";
        return false;
    }
    return true;
}

bool WriteProjectFile(const ProjectSource& src, const std::string& path, std::string* error) {
    const fs::path folder = fs::path(path).parent_path();
    // The base folder is the target's folder; for a bare name such as "trip.rrp" it is ".".
    const std::vector<uint8_t> bytes = SerializeProject(src, folder.empty() ? "." : folder.string());
    return WriteFileReplacing(path, bytes.data(), bytes.size(), error);
}

bool ReadProjectFile(const std::string& path, Project& out, std::string& error) {
    // The file is parsed in place from the mapping; section payloads are copied out, so the
    // Project does not depend on the mapping once ParseProject returns.
    MappedFile file;
    if (!file.Open(path)) {
        std::error_code ec;
        // exists is given an error_code so that it reports failure instead of throwing. The
        // message tells a missing file from one that cannot be opened.
        error = fs::exists(path, ec) ? "cannot be read" : "no such file";
        return false;
    }
    const fs::path folder = fs::path(path).parent_path();
    return ParseProject(file.Data(), file.Size(), folder.empty() ? "." : folder.string(), out, error);
}

// Moves the pictures and logo out of p rather than copying them, so p's pictures are left
// moved-from afterwards. The values are copied.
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
    // The engine's camera comes from the CAME section.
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
    e.seamIndex = v.seamIndex;
    e.clearLogic = v.clearLogic;
    e.penKind = v.penKind;
    e.gaussian = v.gaussian;
    // The live settings come from the INI section and their camera from CAMS.
    settings.live = p.live;
    settings.camera = p.liveCamera;
    logo = std::move(p.logo);
}

}  // namespace rr
