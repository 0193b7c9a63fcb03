// The panorama's metadata as other programs see it: exiftool reads the 360 description and the
// camera's EXIF back from a compiled set, libjpeg-turbo still decodes the picture, and the file
// is the file written without metadata with APP1 segments put in after its APP0. Shots whose
// camera data cannot be carried still compile, with one warning.

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_run.h"
#include "core/formats/pano_metadata.h"
#include "core/settings/settings.h"
#include "test_pictures.h"
#include "tiff_file.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::Lines;
using testing::ReadBytes;
using testing::Slurp;
using testing::TempDir;
using testing::WriteBytes;

// Runs exiftool; a missing exiftool is a failure (tools/install-deps.sh installs it).
std::string ExifTool(const std::string& args, const fs::path& cwd) {
    EXPECT_EQ(std::system("command -v exiftool >/dev/null 2>&1"), 0)
        << "exiftool is missing: tools/install-deps.sh installs libimage-exiftool-perl";
    const fs::path out = cwd / ".exiftool_out";
    const std::string cmd = "cd '" + cwd.string() + "' && exiftool " + args + " >'" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << Slurp(out);
    const std::string text = Slurp(out);
    fs::remove(out);
    return text;
}

// Every tag exiftool finds in `file`, as "Group:Tag" -> value (numbers as numbers), with
// exiftool's check of the metadata's structure as "ExifTool:Validate" (errors, warnings, minor
// warnings: "0 0 0" when sound).
std::map<std::string, std::string> Tags(const fs::path& file) {
    std::map<std::string, std::string> tags;
    const std::string text = ExifTool("-args -a -G1 -n -validate -all '" + file.string() + "'", file.parent_path());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (line.size() > 1 && line[0] == '-' && eq != std::string::npos)
            tags[line.substr(1, eq - 1)] = line.substr(eq + 1);
    }
    return tags;
}

bool HasGroup(const std::map<std::string, std::string>& tags, const std::string& group) {
    for (const auto& [key, value] : tags)
        if (key.rfind(group + ":", 0) == 0) return true;
    return false;
}

// The pixels libjpeg-turbo decodes from a JPEG file (empty when it cannot).
std::vector<uint8_t> TurboDecode(const std::vector<uint8_t>& jpeg, int& width, int& height) {
    tjhandle h = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    std::vector<uint8_t> rgb;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) == 0) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        if (tjDecompress2(h, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0) != 0) rgb.clear();
    }
    tjDestroy(h);
    return rgb;
}

// A set of the sample scene in `dir`/set (pictures fish_0001..3.jpg).
fs::path SampleSet(const TempDir& dir, const char* size = "264x216") {
    EXPECT_EQ(Cli(std::string("sample --size ") + size + " set", dir.path).code, 0);
    return dir.path / "set";
}

// The file with metadata is the file without it plus APP1 segments right after the
// encoder's SOI and JFIF APP0, and nothing else.
void ExpectPlainFileWithSegmentsInserted(const std::vector<uint8_t>& withMetadata, const std::vector<uint8_t>& plain) {
    const size_t at = MetadataInsertOffset(plain.data(), plain.size());
    ASSERT_EQ(at, 20u);
    ASSERT_GT(plain.size(), at + 2);
    EXPECT_EQ(plain[at], 0xFF);
    EXPECT_EQ(plain[at + 1], 0xFE) << "the encoder's comment follows its APP0";
    ASSERT_GT(withMetadata.size(), plain.size());
    const size_t extra = withMetadata.size() - plain.size();
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + long(at), withMetadata.begin()));
    EXPECT_TRUE(std::equal(plain.begin() + long(at), plain.end(), withMetadata.begin() + long(at + extra)))
        << "everything from the comment on is the encoder's own bytes";
    size_t p = at;
    while (p < at + extra) {
        ASSERT_LE(p + 4, at + extra);
        EXPECT_EQ(withMetadata[p], 0xFF);
        EXPECT_EQ(withMetadata[p + 1], 0xE1) << "only APP1 segments are put in";
        p += 2 + ((size_t(withMetadata[p + 2]) << 8) | withMetadata[p + 3]);
    }
    EXPECT_EQ(p, at + extra);
}

// A compiled set whose first shot carries camera data: exiftool reads back every field of the
// 360 description and the camera's data, with the orientation and size of the panorama and
// without the shot's thumbnail; the picture decodes as before.
TEST(PanoMetadata, CompiledPanoramaCarriesTheDescriptionAndTheCameraData) {
    TempDir dir;
    const fs::path set = SampleSet(dir);
    ASSERT_EQ(Cli("sample --size 64x64 thumb", dir.path).code, 0);
    ExifTool(
        "-q -overwrite_original -Make=Acme -Model='Fisheye One' -LensMake=Acme -LensModel='8mm circular' "
        "'-DateTimeOriginal=2026:05:04 10:11:12' -SubSecTimeOriginal=345 -OffsetTimeOriginal=+02:00 "
        "-ExposureTime=0.004 -FNumber=5.6 -ISO=200 -FocalLength=8 -ExposureProgram#=3 "
        "-GPSLatitude=47.5 -GPSLatitudeRef=N -GPSLongitude=8.25 -GPSLongitudeRef=E -GPSAltitude=420 "
        "-GPSAltitudeRef=0 -Orientation#=6 -ExifImageWidth=264 -ExifImageHeight=216 "
        "'-ThumbnailImage<=../thumb/fish_0001.jpg' fish_0001.jpg",
        set);
    ASSERT_TRUE(HasGroup(Tags(set / "fish_0001.jpg"), "IFD1")) << "the shot has a thumbnail";

    const CliRun r = Cli("compile -o pano.jpg fish_0001.jpg", set);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::map<std::string, std::string> tags = Tags(set / "pano.jpg");
    const std::map<std::string, std::string> expected = {
        {"XMP-GPano:ProjectionType", "equirectangular"},
        {"XMP-GPano:UsePanoramaViewer", "True"},
        {"XMP-GPano:FullPanoWidthPixels", "432"},
        {"XMP-GPano:FullPanoHeightPixels", "216"},
        {"XMP-GPano:CroppedAreaImageWidthPixels", "432"},
        {"XMP-GPano:CroppedAreaImageHeightPixels", "216"},
        {"XMP-GPano:CroppedAreaLeftPixels", "0"},
        {"XMP-GPano:CroppedAreaTopPixels", "0"},
        {"XMP-GPano:StitchingSoftware", kStitchingSoftware},
        {"XMP-GPano:SourcePhotosCount", "3"},
        {"IFD0:Make", "Acme"},
        {"IFD0:Model", "Fisheye One"},
        {"IFD0:Orientation", "1"},
        {"ExifIFD:LensMake", "Acme"},
        {"ExifIFD:LensModel", "8mm circular"},
        {"ExifIFD:DateTimeOriginal", "2026:05:04 10:11:12"},
        {"ExifIFD:SubSecTimeOriginal", "345"},
        {"ExifIFD:OffsetTimeOriginal", "+02:00"},
        {"ExifIFD:ExposureTime", "0.004"},
        {"ExifIFD:FNumber", "5.6"},
        {"ExifIFD:ISO", "200"},
        {"ExifIFD:FocalLength", "8"},
        {"ExifIFD:ExposureProgram", "3"},
        {"ExifIFD:ExifImageWidth", "432"},
        {"ExifIFD:ExifImageHeight", "216"},
        {"GPS:GPSLatitude", "47.5"},
        {"GPS:GPSLatitudeRef", "N"},
        {"GPS:GPSLongitude", "8.25"},
        {"GPS:GPSLongitudeRef", "E"},
        {"GPS:GPSAltitude", "420"},
    };
    for (const auto& [key, value] : expected) {
        const auto it = tags.find(key);
        ASSERT_NE(it, tags.end()) << key << " missing";
        EXPECT_EQ(it->second, value) << key;
    }
    EXPECT_FALSE(HasGroup(tags, "IFD1")) << "the shot's thumbnail stays behind";
    EXPECT_EQ(tags.at("ExifTool:Validate"), "0 0 0");
    EXPECT_EQ(tags.count("ExifTool:Warning"), 0u) << Tags(set / "pano.jpg").at("ExifTool:Warning");

    // Without metadata: the encoder's file as before; with it, the same file with the segments in.
    ASSERT_EQ(Cli("compile --no-metadata -o plain.jpg fish_0001.jpg", set).code, 0);
    const std::vector<uint8_t> plain = ReadBytes((set / "plain.jpg").string());
    const std::vector<uint8_t> pano = ReadBytes((set / "pano.jpg").string());
    ExpectPlainFileWithSegmentsInserted(pano, plain);
    EXPECT_FALSE(HasGroup(Tags(set / "plain.jpg"), "XMP-GPano"));

    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> decoded = TurboDecode(pano, w1, h1);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(w1, 432);
    EXPECT_EQ(h1, 216);
    EXPECT_EQ(decoded, TurboDecode(plain, w2, h2));

    // A batch writes the same file; its --no-metadata the plain one.
    ASSERT_EQ(Cli("batch -o out .", set).code, 0);
    EXPECT_EQ(ReadBytes((set / "out" / "fish_0001.jpg").string()), pano);
    ASSERT_EQ(Cli("batch --no-metadata -o bare .", set).code, 0);
    EXPECT_EQ(ReadBytes((set / "bare" / "fish_0001.jpg").string()), plain);
}

// A set whose first shot has no camera data to carry still compiles: the panorama gets the 360
// description alone and the tool says why in one line naming the shot.
TEST(PanoMetadata, ShotsWithoutUsableCameraDataStillCompile) {
    TempDir dir;
    const fs::path set = SampleSet(dir);
    // The TIFF set: the sample's pictures as uncompressed TIFF files.
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "fish_000" + std::to_string(k);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = TurboDecode(ReadBytes((set / (name + ".jpg")).string()), w, h);
        ASSERT_FALSE(rgb.empty());
        fs::create_directories(set / "tif");
        WriteBytes((set / "tif" / (name + ".tif")).string(),
                   testing::MakeTiff(false, testing::RgbEntries(uint32_t(w), uint32_t(h)), rgb));
    }
    // A damaged shot: an EXIF block whose first directory lies far outside it.
    fs::create_directories(set / "damaged");
    std::vector<uint8_t> shot = ReadBytes((set / "fish_0001.jpg").string());
    const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0,   16, 'E', 'x',  'i',  'f',  0,
                                       0,    'I',  'I', 42, 0,   0xF0, 0xFF, 0xFF, 0x7F};
    shot.insert(shot.begin() + 2, app1.begin(), app1.end());
    WriteBytes((set / "damaged" / "fish_0001.jpg").string(), shot);
    // A readable EXIF block (with a camera make) whose first directory claims 32767 entries.
    fs::create_directories(set / "overrun");
    fs::copy_file(set / "fish_0001.jpg", set / "overrun" / "fish_0001.jpg");
    ExifTool("-q -overwrite_original -Make=Acme -ISO=100 overrun/fish_0001.jpg", set);
    shot = ReadBytes((set / "overrun" / "fish_0001.jpg").string());
    const std::string text(shot.begin(), shot.end());
    const size_t tiff = text.find(std::string("Exif\0\0", 6)) + 6;
    ASSERT_LT(tiff + 8, shot.size());
    const bool big = shot[tiff] == 'M';
    auto word = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(shot[at + size_t(i)]) << (8 * (big ? bytes - 1 - i : i));
        return v;
    };
    const size_t ifd0 = tiff + word(tiff + 4, 4);
    ASSERT_GT(word(ifd0, 2), 0u);
    shot[ifd0] = big ? 0x7F : 0xFF;
    shot[ifd0 + 1] = big ? 0xFF : 0x7F;
    WriteBytes((set / "overrun" / "fish_0001.jpg").string(), shot);
    for (const char* folder : {"damaged", "overrun"}) {
        for (int k = 2; k <= 3; ++k) {
            const std::string name = "fish_000" + std::to_string(k) + ".jpg";
            fs::copy_file(set / name, set / folder / name);
        }
    }
    struct Case {
        const char* what;
        const char* first;  // picture 1, relative to the set
        const char* reason;
    };
    const Case cases[] = {
        {"a shot without EXIF", "fish_0001.jpg", "no EXIF"},
        {"a TIFF set", "tif/fish_0001.tif", "JPEG shots only"},
        {"a damaged EXIF header", "damaged/fish_0001.jpg", "damaged"},
        {"an EXIF directory overrunning its block", "overrun/fish_0001.jpg", "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(set / "pano.jpg");
        const CliRun r = Cli(std::string("compile -o pano.jpg ") + c.first, set);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(c.first), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        const std::map<std::string, std::string> tags = Tags(set / "pano.jpg");
        EXPECT_EQ(tags.count("XMP-GPano:ProjectionType"), 1u);
        EXPECT_EQ(tags.at("ExifTool:Validate"), "0 0 0");
        EXPECT_FALSE(HasGroup(tags, "IFD0"));
        EXPECT_FALSE(HasGroup(tags, "ExifIFD"));
        int w = 0, h = 0;
        EXPECT_FALSE(TurboDecode(ReadBytes((set / "pano.jpg").string()), w, h).empty());
    }
}

// encode is a general BMP to JPEG command: no metadata unless asked for.
TEST(PanoMetadata, EncodeWritesMetadataOnlyWhenAsked) {
    TempDir dir;
    const fs::path set = SampleSet(dir, "208x160");
    Settings settings;
    ASSERT_TRUE(LoadUserSettings(settings, (set / "HV_ST.INI").string()));
    const std::string quality = " --quality " + std::to_string(60 + 5 * settings.live.jpegQuality);
    ASSERT_EQ(Cli("compile -o pano.bmp fish_0001.jpg", set).code, 0);
    ASSERT_EQ(Cli("compile --no-metadata -o plain.jpg fish_0001.jpg", set).code, 0);
    ASSERT_EQ(Cli("encode pano.bmp enc.jpg" + quality, set).code, 0);
    ASSERT_EQ(Cli("encode pano.bmp meta.jpg --metadata" + quality, set).code, 0);
    const std::vector<uint8_t> plain = ReadBytes((set / "enc.jpg").string());
    EXPECT_EQ(plain, ReadBytes((set / "plain.jpg").string())) << "the compile's JPEG is the encoder's file";
    ExpectPlainFileWithSegmentsInserted(ReadBytes((set / "meta.jpg").string()), plain);
    const std::map<std::string, std::string> tags = Tags(set / "meta.jpg");
    EXPECT_EQ(tags.at("XMP-GPano:FullPanoWidthPixels"), "320");
    EXPECT_FALSE(HasGroup(tags, "IFD0"));
    EXPECT_FALSE(HasGroup(Tags(set / "enc.jpg"), "XMP-GPano"));
    // --exif-from carries a shot's camera data as well.
    ExifTool("-q -overwrite_original -Make=Acme fish_0001.jpg", set);
    ASSERT_EQ(Cli("encode pano.bmp exif.jpg --exif-from fish_0001.jpg", set).code, 0);
    const std::map<std::string, std::string> carried = Tags(set / "exif.jpg");
    EXPECT_EQ(carried.at("IFD0:Make"), "Acme");
    EXPECT_EQ(carried.at("ExifIFD:ExifImageWidth"), "320");
    EXPECT_EQ(carried.count("XMP-GPano:ProjectionType"), 1u);
}

// An EXIF payload ("Exif\0\0" and a little-endian TIFF structure) whose IFD0 holds `entries`
// (tag, type, count, value bytes), in tag order.
struct IfdEntry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> ExifPayload(std::vector<IfdEntry> entries) {
    auto put = [](std::vector<uint8_t>& v, uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> t;
    for (const char c : std::string("Exif\0\0II", 8)) t.push_back(uint8_t(c));
    put(t, 42, 2);
    put(t, 8, 4);
    std::vector<uint8_t> data;
    const uint32_t dataAt = 8 + 2 + 12 * uint32_t(entries.size()) + 4;
    put(t, uint32_t(entries.size()), 2);
    for (const IfdEntry& e : entries) {
        put(t, e.tag, 2);
        put(t, e.type, 2);
        put(t, e.count, 4);
        if (e.bytes.size() <= 4) {
            for (size_t i = 0; i < 4; ++i) t.push_back(i < e.bytes.size() ? e.bytes[i] : 0);
        } else {
            put(t, dataAt + uint32_t(data.size()), 4);
            for (const uint8_t b : e.bytes) data.push_back(b);
            if (data.size() % 2) data.push_back(0);
        }
    }
    put(t, 0, 4);
    for (const uint8_t b : data) t.push_back(b);
    return t;
}

// `jpeg` with a segment (`marker`, `payload`) put right after its SOI.
std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg, uint8_t marker, const std::vector<uint8_t>& payload) {
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> segment = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// A small sound ICC profile: the header with its length and "acsp", one tag (a white point).
std::vector<uint8_t> SmallProfile() {
    std::vector<uint8_t> p(132 + 12 + 20, 0);
    auto be = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    be(0, uint32_t(p.size()));
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    std::memcpy(&p[36], "acsp", 4);
    be(128, 1);
    std::memcpy(&p[132], "wtpt", 4);
    be(136, 144);
    be(140, 20);
    std::memcpy(&p[144], "XYZ ", 4);
    return p;
}

// One APP2 chunk of a profile: "ICC_PROFILE\0", its number and the count, the bytes.
std::vector<uint8_t> IccChunk(int number, int count, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> c;
    for (const char ch : std::string("ICC_PROFILE", 12)) c.push_back(uint8_t(ch));
    c.push_back(uint8_t(number));
    c.push_back(uint8_t(count));
    for (const uint8_t b : bytes) c.push_back(b);
    return c;
}

// The camera data of a shot is carried whatever else its EXIF holds (an XMP packet, IPTC data:
// the library's notes about them are no damage); a colour profile is carried as APP2 segments
// when the shot's APP2 profile is sound, and a profile inside the EXIF or an unsound one never.
TEST(PanoMetadata, ColourProfilesAndPacketsInsideTheExif) {
    TempDir dir;
    const fs::path set = SampleSet(dir);
    const std::vector<uint8_t> shot = ReadBytes((set / "fish_0001.jpg").string());
    const std::vector<uint8_t> make = {'A', 'c', 'm', 'e', 0};
    const std::string xmpText =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>image/jpeg</dc:format></rdf:Description></"
        "rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const std::vector<uint8_t> xmp(xmpText.begin(), xmpText.end());
    const std::vector<uint8_t> iptc = {0x1C, 2, 0, 0, 2, 0, 4, 0x1C, 2, 5, 0, 5, 'T', 'i', 't', 'l', 'e', 0, 0, 0};
    std::vector<uint8_t> garbage(200);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t("garbage!"[i % 8]);
    const std::vector<uint8_t> profile = SmallProfile();
    const std::vector<uint8_t> firstHalf(profile.begin(), profile.begin() + 80),
        secondHalf(profile.begin() + 80, profile.end());
    std::vector<uint8_t> wrongLength = profile;
    wrongLength[3] ^= 1;

    // IFD0 as a camera writes it (make, resolution, chroma siting), then `extra`, in tag order.
    const std::vector<uint8_t> seventyTwo = {72, 0, 0, 0, 1, 0, 0, 0};
    auto camera = [&](std::vector<IfdEntry> extra) {
        std::vector<IfdEntry> ifd = {{0x010F, 2, 5, make},
                                     {0x011A, 5, 1, seventyTwo},
                                     {0x011B, 5, 1, seventyTwo},
                                     {0x0128, 3, 1, {2, 0}},
                                     {0x0213, 3, 1, {1, 0}}};
        ifd.insert(ifd.end(), extra.begin(), extra.end());
        return ExifPayload(ifd);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> profile;  // expected in the panorama; empty: none
    } cases[] = {
        {"an XMP packet inside the EXIF",
         WithSegment(shot, 0xE1, camera({{0x02BC, 1, uint32_t(xmp.size()), xmp}})),
         {}},
        {"IPTC data inside the EXIF", WithSegment(shot, 0xE1, camera({{0x83BB, 4, 5, iptc}})), {}},
        {"a garbage profile inside the EXIF", WithSegment(shot, 0xE1, camera({{0x8773, 7, 200, garbage}})), {}},
        {"a sound profile in two APP2 chunks",
         WithSegment(WithSegment(WithSegment(shot, 0xE2, IccChunk(2, 2, secondHalf)), 0xE2, IccChunk(1, 2, firstHalf)),
                     0xE1, camera({})),
         profile},
        {"a profile whose length is wrong",
         WithSegment(WithSegment(shot, 0xE2, IccChunk(1, 1, wrongLength)), 0xE1, camera({})),
         {}},
        {"a profile missing its second chunk",
         WithSegment(WithSegment(shot, 0xE2, IccChunk(1, 2, firstHalf)), 0xE1, camera({})),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes((set / "fish_0001.jpg").string(), c.file);
        fs::remove(set / "pano.jpg");
        const CliRun r = Cli("compile -o pano.jpg fish_0001.jpg", set);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<uint8_t> pano = ReadBytes((set / "pano.jpg").string());
        EXPECT_EQ(ShotIccProfile(pano.data(), pano.size()), c.profile);
        std::map<std::string, std::string> tags = Tags(set / "pano.jpg");
        EXPECT_EQ(tags.count("IFD0:Make") ? tags.at("IFD0:Make") : "", "Acme");
        EXPECT_EQ(tags.count("IFD0:ICC_Profile") + tags.count("IFD0:XMLPacket") + tags.count("IFD0:IPTC-NAA"), 0u);
        EXPECT_EQ(tags.count("ExifTool:Warning"), 0u) << tags["ExifTool:Warning"];
        EXPECT_EQ(tags.at("ExifTool:Validate"), "0 0 0");
        EXPECT_EQ(HasGroup(tags, "ICC_Profile") || HasGroup(tags, "ICC-header"), !c.profile.empty());
        int w = 0, h = 0;
        EXPECT_FALSE(TurboDecode(pano, w, h).empty());
    }
}

}  // namespace
}  // namespace rr
