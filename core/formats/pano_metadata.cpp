#include "core/formats/pano_metadata.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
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

void CollectLogMessage(int level, const char* text) {
    if (level >= Exiv2::LogMsg::warn && g_logged.empty() && text != nullptr) {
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
    };
    const std::string tag = datum.tagName();
    return std::none_of(std::begin(kPictureData), std::end(kPictureData), [&](const char* n) { return tag == n; });
}

bool IsTiff(const uint8_t* p, size_t size) {
    return size >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                         (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

// The payload of a JPEG file's EXIF segment (the TIFF structure after "Exif\0\0"): the first
// APP1 segment with that header among the segments before the scan.
struct ExifBlock {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

ExifBlock FindExifBlock(const uint8_t* p, size_t size) {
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
        if (marker == 0xE1 && length >= 2 + sizeof kExifHeader &&
            std::memcmp(p + at + 4, kExifHeader, sizeof kExifHeader) == 0)
            return {p + at + 4 + sizeof kExifHeader, uint32_t(length - 2 - sizeof kExifHeader)};
        at += 2 + length;
    }
    return {};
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
    const ExifBlock block = FindExifBlock(file.Data(), file.Size());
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
        if (error != nullptr) *error = "the picture cannot be encoded";
        return false;
    }
    PanoDescription pano;
    pano.width = image.width;
    pano.height = image.height;
    PanoMetadata metadata = BuildPanoMetadata(pano, firstShot);
    if (warning != nullptr) *warning = metadata.warning;
    return WriteJpegWithMetadata(fileName, file, metadata.segments, error);
}

}  // namespace rr
