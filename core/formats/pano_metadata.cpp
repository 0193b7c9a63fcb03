#include "core/formats/pano_metadata.h"
#include "core/formats/file_names.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/formats/file_io.h"
#include "core/formats/jpeg_encoder.h"

namespace rr {

namespace {

constexpr const char kGPanoNamespace[] = "http://ns.google.com/photos/1.0/panorama/";
constexpr const char kExifHeader[] = "Exif\0";                       // with the terminating zero: 6 bytes
constexpr const char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // with its zero: 29 bytes
constexpr size_t kMaxSegmentPayload = 65535 - 2;                     // after the two length bytes

// Exiv2 keeps global state (the XMP toolkit, the namespace registry, the log handler), and its
// XMP toolkit is not safe on several threads: every use of the library goes through this lock.
std::mutex& LibraryLock() {
    static std::mutex lock;
    return lock;
}

// Messages the library logs while a shot is read: a warning or error means the EXIF block is
// damaged. Only touched with LibraryLock held.
std::string g_logged;

// What the library says of sound EXIF blocks: XMP or IPTC packets stored in IFD0 (which it
// leaves for their own readers). Not damage.
bool IsInformational(const char* text) {
    static const char* const kNotes[] = {"Ignoring XMP information encoded in the Exif data",
                                         "Ignoring IPTC information encoded in the Exif data"};
    return std::any_of(std::begin(kNotes), std::end(kNotes),
                       [&](const char* note) { return std::strncmp(text, note, std::strlen(note)) == 0; });
}

void CollectLogMessage(int level, const char* text) {
    if (level >= Exiv2::LogMsg::warn && g_logged.empty() && text != nullptr && !IsInformational(text)) {
        g_logged = text;
        while (!g_logged.empty() && (g_logged.back() == '\n' || g_logged.back() == ' ')) g_logged.pop_back();
    }
}

void PrepareLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(CollectLogMessage);
        // The photo-sphere namespace, under its usual prefix (some library versions know it).
        if (Exiv2::XmpProperties::prefix(kGPanoNamespace).empty())
            Exiv2::XmpProperties::registerNs(kGPanoNamespace, "GPano");
    });
}

void AppendSegment(std::vector<uint8_t>& out, const char* header, size_t headerSize, const uint8_t* payload,
                   size_t size) {
    const size_t length = 2 + headerSize + size;
    out.push_back(0xFF);
    out.push_back(0xE1);  // APP1
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), header, header + headerSize);
    out.insert(out.end(), payload, payload + size);
}

std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The photo-sphere description as an XMP packet; empty when the library cannot make one.
std::string PanoXmpPacket(const PanoDescription& pano) {
    Exiv2::XmpData xmp;
    const std::string w = std::to_string(pano.width), h = std::to_string(pano.height);
    xmp["Xmp.GPano.ProjectionType"] = std::string("equirectangular");
    xmp["Xmp.GPano.UsePanoramaViewer"] = std::string("True");
    xmp["Xmp.GPano.FullPanoWidthPixels"] = w;
    xmp["Xmp.GPano.FullPanoHeightPixels"] = h;
    xmp["Xmp.GPano.CroppedAreaImageWidthPixels"] = w;
    xmp["Xmp.GPano.CroppedAreaImageHeightPixels"] = h;
    xmp["Xmp.GPano.CroppedAreaLeftPixels"] = std::string("0");
    xmp["Xmp.GPano.CroppedAreaTopPixels"] = std::string("0");
    xmp["Xmp.GPano.StitchingSoftware"] = pano.software;
    xmp["Xmp.GPano.SourcePhotosCount"] = std::to_string(pano.sourcePhotos);
    if (pano.poseHeadingDegrees) xmp["Xmp.GPano.PoseHeadingDegrees"] = Degrees(*pano.poseHeadingDegrees);
    if (pano.initialViewHeadingDegrees)
        xmp["Xmp.GPano.InitialViewHeadingDegrees"] = Degrees(*pano.initialViewHeadingDegrees);
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return {};
    return packet;
}

// EXIF entries of the shot that describe the camera and the moment rather than the shot's
// picture: IFD0, the Exif and GPS sub-IFDs and interoperability. The thumbnail (IFD1), maker
// notes and their decoded groups stay behind; the maker notes also point into the shot's own
// layout and can be too large for one segment.
// Of those, the tags that describe the shot's own picture data stay behind too.
bool CarriedOver(const Exiv2::Exifdatum& datum) {
    const std::string group = datum.groupName();
    if (group != "Image" && group != "Photo" && group != "GPSInfo" && group != "Iop") return false;
    static const char* const kPictureData[] = {
        "MakerNote",
        "ImageWidth",
        "ImageLength",
        "BitsPerSample",
        "Compression",
        "PhotometricInterpretation",
        "StripOffsets",
        "SamplesPerPixel",
        "RowsPerStrip",
        "StripByteCounts",
        "PlanarConfiguration",
        "TileOffsets",
        "TileByteCounts",
        "SubIFDs",
        "JPEGInterchangeFormat",
        "JPEGInterchangeFormatLength",
        "NewSubfileType",
        "SubfileType",
        // A colour profile inside the EXIF is never copied as it stands: the profile travels as
        // the panorama's own APP2 segments, and only when it is sound (ShotIccProfile).
        "InterColorProfile",
        // Packets of other metadata kept inside IFD0 belong to the shot, not the panorama.
        "XMLPacket",
        "IPTCNAA",
    };
    const std::string tag = datum.tagName();
    return std::none_of(std::begin(kPictureData), std::end(kPictureData), [&](const char* n) { return tag == n; });
}

bool IsTiff(const uint8_t* p, size_t size) {
    return size >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                         (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

// The payload of a JPEG file's first APP1 segment whose payload begins with `header`
// (`headerSize` bytes, which the payload returned leaves out), among the segments before the
// scan. For EXIF that is the TIFF structure after "Exif\0\0", for XMP the packet.
struct SegmentPayload {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

SegmentPayload FindApp1(const uint8_t* p, size_t size, const char* header, size_t headerSize) {
    size_t at = 2;  // after SOI
    while (at + 4 <= size && p[at] == 0xFF) {
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;                 // the scan or the end: no more metadata
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const size_t length = (size_t(p[at + 2]) << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > size) break;
        if (marker == 0xE1 && length >= 2 + headerSize && std::memcmp(p + at + 4, header, headerSize) == 0)
            return {p + at + 4 + headerSize, uint32_t(length - 2 - headerSize)};
        at += 2 + length;
    }
    return {};
}

SegmentPayload FindExifBlock(const uint8_t* p, size_t size) {
    return FindApp1(p, size, kExifHeader, sizeof kExifHeader);
}

constexpr const char kIccHeader[] = "ICC_PROFILE";  // with its zero: 12 bytes, then number and count
constexpr size_t kIccChunkPayload = kMaxSegmentPayload - sizeof kIccHeader - 2;
constexpr size_t kMaxIccProfile = size_t(4) << 20;  // far above any camera's or editor's profile

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

bool IsSoundIccProfile(const uint8_t* p, size_t size) {
    // ICC.1 7.2: the header's first word is the profile's length, "acsp" at byte 36; then the
    // tag count and a table of (signature, offset, length), every element inside the profile.
    if (p == nullptr || size < 132 || size > kMaxIccProfile || BigEndian32(p) != size ||
        std::memcmp(p + 36, "acsp", 4) != 0)
        return false;
    const uint32_t tags = BigEndian32(p + 128);
    if (tags == 0 || tags > (size - 132) / 12) return false;
    for (uint32_t t = 0; t < tags; ++t) {
        const uint8_t* entry = p + 132 + 12 * size_t(t);
        const uint64_t offset = BigEndian32(entry + 4), length = BigEndian32(entry + 8);
        if (offset < 132 + 12 * uint64_t(tags) || length == 0 || offset + length > size) return false;
    }
    return true;
}

std::vector<uint8_t> ShotIccProfile(const uint8_t* p, size_t size) {
    // The APP2 chunks before the scan, by number (ICC.1 annex B.4): every one from 1 to their
    // count present once, all saying the same count.
    std::vector<std::pair<const uint8_t*, size_t>> chunks;
    size_t count = 0;
    size_t at = 2;
    while (p != nullptr && at + 4 <= size && p[at] == 0xFF) {
        const uint8_t marker = p[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = (size_t(p[at + 2]) << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > size) break;
        const uint8_t* payload = p + at + 4;
        if (marker == 0xE2 && length >= 2 + sizeof kIccHeader + 2 &&
            std::memcmp(payload, kIccHeader, sizeof kIccHeader) == 0) {
            const size_t number = payload[sizeof kIccHeader], total = payload[sizeof kIccHeader + 1];
            if (total == 0 || number == 0 || number > total || (count != 0 && total != count)) return {};
            count = total;
            if (chunks.size() < total) chunks.resize(total, {nullptr, 0});
            if (chunks[number - 1].first != nullptr) return {};
            chunks[number - 1] = {payload + sizeof kIccHeader + 2, length - 2 - sizeof kIccHeader - 2};
        }
        at += 2 + length;
    }
    std::vector<uint8_t> profile;
    for (const auto& [data, length] : chunks) {
        if (data == nullptr || profile.size() + length > kMaxIccProfile) return {};
        profile.insert(profile.end(), data, data + length);
    }
    if (!IsSoundIccProfile(profile.data(), profile.size())) return {};
    return profile;
}

namespace {

// The profile as APP2 segments of at most a segment's payload each.
void AppendIccSegments(std::vector<uint8_t>& out, const std::vector<uint8_t>& profile) {
    const size_t count = (profile.size() + kIccChunkPayload - 1) / kIccChunkPayload;
    for (size_t k = 0; k < count; ++k) {
        const size_t from = k * kIccChunkPayload, n = std::min(kIccChunkPayload, profile.size() - from);
        const size_t length = 2 + sizeof kIccHeader + 2 + n;
        out.insert(out.end(), {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)});
        out.insert(out.end(), kIccHeader, kIccHeader + sizeof kIccHeader);
        out.push_back(uint8_t(k + 1));
        out.push_back(uint8_t(count));
        out.insert(out.end(), profile.begin() + std::ptrdiff_t(from), profile.begin() + std::ptrdiff_t(from + n));
    }
}

// The shot's colour profile for the panorama: its APP2 profile when sound, else none (an
// unsound one is dropped, never copied).
std::vector<uint8_t> CarriedIcc(const std::string& shot) {
    MappedFile file;
    if (!file.Open(shot) || IsTiff(file.Data(), file.Size())) return {};
    std::vector<uint8_t> profile = ShotIccProfile(file.Data(), file.Size());
    // 255 chunks at most (the count is one byte).
    if (profile.size() > 255 * kIccChunkPayload) return {};
    return profile;
}

// The shot's EXIF for the panorama as the payload of an APP1 segment (the TIFF structure), or
// empty with `why` set. Called with LibraryLock held.
std::vector<uint8_t> CarriedExif(const std::string& shot, const PanoDescription& pano, std::string& why) {
    MappedFile file;
    if (!file.Open(shot)) {
        why = "cannot be read again for its camera data";
        return {};
    }
    if (IsTiff(file.Data(), file.Size())) {
        why = "camera data is carried over from JPEG shots only";
        return {};
    }
    if (file.Size() < 2 || file.Data()[0] != 0xFF || file.Data()[1] != 0xD8) {
        why = "not a JPEG file, no camera data carried over";
        return {};
    }
    const SegmentPayload block = FindExifBlock(file.Data(), file.Size());
    if (block.data == nullptr) {
        why = "no EXIF block, no camera data carried over";
        return {};
    }
    g_logged.clear();
    Exiv2::ExifData kept;
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, block.data, block.size);
        if (!g_logged.empty() || order == Exiv2::invalidByteOrder) {
            why = "EXIF block damaged (" + (g_logged.empty() ? std::string("no byte order") : g_logged) +
                  "), not carried over";
            return {};
        }
        if (exif.empty()) {
            why = "empty EXIF block, no camera data carried over";
            return {};
        }
        for (const Exiv2::Exifdatum& datum : exif)
            if (CarriedOver(datum)) kept.add(datum);
        // Tags a JPEG's EXIF must hold, for shots whose camera left them out; the panorama's
        // JPEG has YCbCr components.
        const std::pair<const char*, const char*> required[] = {
            {"Exif.Photo.ExifVersion", "48 50 51 48"},          // "0230"
            {"Exif.Photo.ComponentsConfiguration", "1 2 3 0"},  // Y, Cb, Cr
            {"Exif.Photo.FlashpixVersion", "48 49 48 48"},      // "0100"
            {"Exif.Photo.ColorSpace", "1"},                     // sRGB
        };
        for (const auto& [key, value] : required)
            if (kept.findKey(Exiv2::ExifKey(key)) == kept.end()) kept[key] = std::string(value);
        // The panorama stands upright and has its own size.
        kept["Exif.Image.Orientation"] = uint16_t(1);
        kept["Exif.Photo.PixelXDimension"] = uint32_t(pano.width);
        kept["Exif.Photo.PixelYDimension"] = uint32_t(pano.height);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order, kept);
        if (!g_logged.empty()) {
            why = "EXIF block damaged (" + g_logged + "), not carried over";
            return {};
        }
        if (blob.empty() || blob.size() + sizeof kExifHeader > kMaxSegmentPayload) {
            why = "EXIF block too large for the panorama, not carried over";
            return {};
        }
        return std::vector<uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception& e) {
        why = std::string("EXIF block damaged (") + e.what() + "), not carried over";
    } catch (...) {
        why = "EXIF block damaged, not carried over";
    }
    return {};
}

// ---- how a panorama asks to be shown ----

// The code point of the well-formed UTF-8 sequence at text[at] (its length in `length`), or
// the byte itself read as Latin-1 (length 1) where the bytes there are not one.
uint32_t NextCodePoint(const std::string& text, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(text[i])); };
    const uint32_t b0 = byte(at);
    length = 1;
    if (b0 < 0x80) return b0;
    size_t n = 0;
    uint32_t c = 0, least = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 1, c = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 2, c = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 3, c = b0 & 0x07, least = 0x10000;
    } else {
        return b0;
    }
    if (at + n >= text.size()) return b0;
    for (size_t i = 1; i <= n; ++i) {
        const uint32_t b = byte(at + i);
        if ((b & 0xC0) != 0x80) return b0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return b0;
    length = n + 1;
    return c;
}

// Characters that never show as text: C0 and C1 controls, DEL, the line and paragraph
// separators; shown as white space.
bool IsSpaceOrControl(uint32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// A finite number written as XMP text, or nothing.
std::optional<double> XmpNumber(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return std::nullopt;
    std::string text = CleanShowingText(it->toString(), 64);
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The text of an XMP property: the default language of a language alternative, the first
// item of an array, the whole of a simple value.
std::string XmpText(const Exiv2::XmpData& xmp, const char* key) {
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return {};
    const Exiv2::Value& value = it->value();
    if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
        const auto preferred = alternatives->value_.find("x-default");
        if (preferred != alternatives->value_.end()) return preferred->second;
        return alternatives->value_.empty() ? std::string() : alternatives->value_.begin()->second;
    }
    return value.count() > 0 ? value.toString(0) : std::string();
}

// An EXIF text tag: ASCII tags as they are, the Windows tags (XPTitle, XPAuthor) from their
// UTF-16 little-endian bytes; both end at the first zero.
std::string ExifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) return {};
    const Exiv2::Value& value = it->value();
    const long size = value.size();
    if (size <= 0 || size > 65536) return {};
    std::vector<Exiv2::byte> bytes(static_cast<size_t>(size));
    value.copy(bytes.data(), Exiv2::littleEndian);
    std::string out;
    if (it->typeId() == Exiv2::asciiString) {
        for (Exiv2::byte b : bytes) {
            if (b == 0) break;
            out += char(b);
        }
        return out;
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t c = bytes[i] | (uint32_t(bytes[i + 1]) << 8);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = bytes[i + 2] | (uint32_t(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        AppendUtf8(char32_t(c), out);
    }
    return out;
}

// A camera's placeholder description: capitals, digits and punctuation only ("OLYMPUS DIGITAL
// CAMERA", "SONY DSC").
bool IsPlaceholder(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || uint8_t(c) >= 0x80; });
}

double Heading(double degrees) {
    const double h = std::fmod(degrees, 360.0);
    return h < 0.0 ? h + 360.0 : h;
}

}  // namespace

PanoMetadata BuildPanoMetadata(const PanoDescription& pano, const std::string& firstShot) {
    PanoMetadata out;
    std::lock_guard<std::mutex> lock(LibraryLock());
    try {
        PrepareLibrary();
        std::vector<uint8_t> exif;
        if (!firstShot.empty()) exif = CarriedExif(firstShot, pano, out.warning);
        const std::string packet = PanoXmpPacket(pano);
        if (packet.empty() || packet.size() + sizeof kXmpHeader > kMaxSegmentPayload) {
            out.warning = "the 360 description cannot be made; the panorama is saved without metadata";
            return out;
        }
        if (!exif.empty()) AppendSegment(out.segments, kExifHeader, sizeof kExifHeader, exif.data(), exif.size());
        AppendSegment(out.segments, kXmpHeader, sizeof kXmpHeader, reinterpret_cast<const uint8_t*>(packet.data()),
                      packet.size());
        if (!firstShot.empty()) AppendIccSegments(out.segments, CarriedIcc(firstShot));
    } catch (...) {
        out.segments.clear();
        out.warning = "the metadata cannot be made; the panorama is saved without it";
    }
    return out;
}

size_t MetadataInsertOffset(const uint8_t* jpeg, size_t size) {
    // SOI, then APP0 with its length and "JFIF\0".
    if (jpeg == nullptr || size < 11 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 ||
        std::memcmp(jpeg + 6, "JFIF", 5) != 0)
        return 0;
    const size_t end = 4 + ((size_t(jpeg[4]) << 8) | jpeg[5]);
    return end <= size ? end : 0;
}

bool WriteJpegWithMetadata(const std::string& fileName, const std::vector<uint8_t>& jpeg,
                           const std::vector<uint8_t>& segments, std::string* error) {
    const size_t at = segments.empty() ? jpeg.size() : MetadataInsertOffset(jpeg.data(), jpeg.size());
    if (at == 0) {
        if (error != nullptr) *error = "not a JFIF file to put metadata into";
        return false;
    }
    return WriteFileReplacing(
        fileName, {{jpeg.data(), at}, {segments.data(), segments.size()}, {jpeg.data() + at, jpeg.size() - at}}, error);
}

bool SavePanoramaJpeg(const PixelImage& image, const std::string& fileName, int32_t quality,
                      const std::string& firstShot, std::string* warning, std::string* error) {
    if (image.Empty() || image.pixels.size() < size_t(image.width) * size_t(image.height)) {
        if (error != nullptr) *error = "no picture to write";
        return false;
    }
    const std::vector<uint8_t> file = EncodeJpeg(image.pixels.data(), image.width, image.height, 32, quality);
    if (file.empty()) {
        if (error != nullptr) *error = JpegEncodeFailure(image.width, image.height);
        return false;
    }
    return SavePanoramaJpegFile(file, image.width, image.height, fileName, firstShot, warning, error);
}

bool SavePanoramaJpegFile(const std::vector<uint8_t>& file, int32_t width, int32_t height, const std::string& fileName,
                          const std::string& firstShot, std::string* warning, std::string* error) {
    PanoDescription pano;
    pano.width = width;
    pano.height = height;
    PanoMetadata metadata = BuildPanoMetadata(pano, firstShot);
    if (warning != nullptr) *warning = metadata.warning;
    return WriteJpegWithMetadata(fileName, file, metadata.segments, error);
}

std::string CleanShowingText(const std::string& text, size_t maxCodePoints) {
    std::string out;
    size_t count = 0;
    bool space = false;
    for (size_t at = 0, length = 0; at < text.size() && count < maxCodePoints; at += length) {
        const uint32_t c = NextCodePoint(text, at, length);
        if (IsSpaceOrControl(c)) {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
            if (++count == maxCodePoints) break;
        }
        AppendUtf8(char32_t(c), out);
        ++count;
    }
    return out;
}

PanoShowing ReadPanoShowing(const uint8_t* jpeg, size_t size) {
    PanoShowing out;
    if (jpeg == nullptr || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return out;
    const SegmentPayload xmpSegment = FindApp1(jpeg, size, kXmpHeader, sizeof kXmpHeader);
    const SegmentPayload exifSegment = FindExifBlock(jpeg, size);
    std::lock_guard<std::mutex> lock(LibraryLock());
    try {
        PrepareLibrary();
        if (xmpSegment.data != nullptr) {
            Exiv2::XmpData xmp;
            const std::string packet(reinterpret_cast<const char*>(xmpSegment.data), xmpSegment.size);
            if (Exiv2::XmpParser::decode(xmp, packet) == 0) {
                out.initialViewHeadingDegrees = XmpNumber(xmp, "Xmp.GPano.InitialViewHeadingDegrees");
                out.initialViewPitchDegrees = XmpNumber(xmp, "Xmp.GPano.InitialViewPitchDegrees");
                out.initialHorizontalFovDegrees = XmpNumber(xmp, "Xmp.GPano.InitialHorizontalFOVDegrees");
                out.poseHeadingDegrees = XmpNumber(xmp, "Xmp.GPano.PoseHeadingDegrees");
                out.title = CleanShowingText(XmpText(xmp, "Xmp.dc.title"));
                out.author = CleanShowingText(XmpText(xmp, "Xmp.dc.creator"));
            }
        }
        if (exifSegment.data != nullptr && (out.title.empty() || out.author.empty())) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, exifSegment.data, exifSegment.size);
            if (out.title.empty()) out.title = CleanShowingText(ExifText(exif, "Exif.Image.XPTitle"));
            if (out.title.empty()) {
                const std::string description = CleanShowingText(ExifText(exif, "Exif.Image.ImageDescription"));
                if (!IsPlaceholder(description)) out.title = description;
            }
            if (out.author.empty()) out.author = CleanShowingText(ExifText(exif, "Exif.Image.Artist"));
            if (out.author.empty()) out.author = CleanShowingText(ExifText(exif, "Exif.Image.XPAuthor"));
        }
    } catch (...) {
        // What was read before the damage stays.
    }
    g_logged.clear();
    if (out.initialViewHeadingDegrees) out.initialViewHeadingDegrees = Heading(*out.initialViewHeadingDegrees);
    if (out.poseHeadingDegrees) out.poseHeadingDegrees = Heading(*out.poseHeadingDegrees);
    if (out.initialViewPitchDegrees && std::abs(*out.initialViewPitchDegrees) > 90.0)
        out.initialViewPitchDegrees.reset();
    if (out.initialHorizontalFovDegrees &&
        (*out.initialHorizontalFovDegrees <= 0.0 || *out.initialHorizontalFovDegrees >= 360.0))
        out.initialHorizontalFovDegrees.reset();
    return out;
}

ShotLens ReadShotLens(const uint8_t* jpeg, size_t size) {
    ShotLens out;
    if (jpeg == nullptr || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return out;
    const SegmentPayload exifSegment = FindExifBlock(jpeg, size);
    if (exifSegment.data == nullptr) return out;
    std::lock_guard<std::mutex> lock(LibraryLock());
    try {
        PrepareLibrary();
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, exifSegment.data, exifSegment.size);
        out.cameraMaker = CleanShowingText(ExifText(exif, "Exif.Image.Make"));
        out.cameraModel = CleanShowingText(ExifText(exif, "Exif.Image.Model"));
        out.lensMaker = CleanShowingText(ExifText(exif, "Exif.Photo.LensMake"));
        out.lensModel = CleanShowingText(ExifText(exif, "Exif.Photo.LensModel"));
        // A rational or a short; a zero denominator or a negative value counts as missing.
        auto number = [&](const char* key) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it == exif.end() || it->count() < 1) return 0.0;
            const Exiv2::Rational r = it->toRational(0);
            if (r.second == 0) return 0.0;
            const double v = double(r.first) / double(r.second);
            return std::isfinite(v) && v > 0.0 ? v : 0.0;
        };
        out.focalMm = number("Exif.Photo.FocalLength");
        out.focal35Mm = number("Exif.Photo.FocalLengthIn35mmFilm");
    } catch (...) {
        // What was read before the damage stays.
    }
    g_logged.clear();
    return out;
}

}  // namespace rr
