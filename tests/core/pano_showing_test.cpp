// What a panorama's metadata says about showing it, as other programs write it: exiftool
// writes the photo-sphere description, XMP and EXIF titles and authors, and ReadPanoShowing
// reads them back; damaged or out-of-range values are left out, never trusted; texts come
// out as clean UTF-8.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/formats/jpeg_encoder.h"
#include "core/formats/pano_metadata.h"
#include "test_pictures.h"

namespace rr {
namespace {

using testing::GradientPicture;
using testing::ReadBytes;
using testing::TempDir;

// A small JPEG with what exiftool writes from `args` (tools/install-deps.sh installs it).
std::vector<uint8_t> Tagged(const TempDir& dir, const std::string& args) {
    const std::string file = dir.File("tagged.jpg");
    std::string error;
    EXPECT_TRUE(SaveJpeg(GradientPicture(64, 32), file, 90, &error)) << error;
    if (!args.empty()) {
        const std::string cmd = "exiftool -q -overwrite_original " + args + " '" + file + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    return ReadBytes(file);
}

// A small JPEG whose XMP packet holds the GPano properties `properties` as written, values
// that a tool would refuse to write among them.
std::vector<uint8_t> WithXmp(const TempDir& dir, const std::string& properties) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\">" +
        properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const PixelImage picture = GradientPicture(64, 32);
    const std::vector<uint8_t> jpeg = EncodeJpeg(picture.pixels.data(), 64, 32, 32, 90);
    // APP1: marker, length, the XMP header with its zero, the packet.
    const std::string body = std::string("http://ns.adobe.com/xap/1.0/", 29) + packet;
    const size_t length = body.size() + 2;
    const std::string app1 = std::string("\xFF\xE1") + char(length >> 8) + char(length & 255) + body;
    const std::vector<uint8_t> segment(app1.begin(), app1.end());
    std::string error;
    EXPECT_TRUE(WriteJpegWithMetadata(dir.File("raw.jpg"), jpeg, segment, &error)) << error;
    return ReadBytes(dir.File("raw.jpg"));
}

PanoShowing Read(const std::vector<uint8_t>& bytes) { return ReadPanoShowing(bytes.data(), bytes.size()); }

TEST(PanoShowing, ReadsTheFirstViewAndThePoseHeading) {
    TempDir dir;
    const PanoShowing s =
        Read(Tagged(dir,
                    "-XMP-GPano:InitialViewHeadingDegrees=370.5 -XMP-GPano:InitialViewPitchDegrees=-12.25 "
                    "-XMP-GPano:InitialHorizontalFOVDegrees=75 -XMP-GPano:PoseHeadingDegrees=-30"));
    ASSERT_TRUE(s.initialViewHeadingDegrees && s.initialViewPitchDegrees && s.initialHorizontalFovDegrees &&
                s.poseHeadingDegrees);
    EXPECT_DOUBLE_EQ(*s.initialViewHeadingDegrees, 10.5);  // brought into 0..360
    EXPECT_DOUBLE_EQ(*s.initialViewPitchDegrees, -12.25);
    EXPECT_DOUBLE_EQ(*s.initialHorizontalFovDegrees, 75.0);
    EXPECT_DOUBLE_EQ(*s.poseHeadingDegrees, 330.0);
}

TEST(PanoShowing, LeavesOutWhatCannotBeAView) {
    auto view = [](const char* heading, const char* pitch, const char* fov) {
        return std::string("<GPano:InitialViewHeadingDegrees>") + heading + "</GPano:InitialViewHeadingDegrees>" +
               "<GPano:InitialViewPitchDegrees>" + pitch + "</GPano:InitialViewPitchDegrees>" +
               "<GPano:InitialHorizontalFOVDegrees>" + fov + "</GPano:InitialHorizontalFOVDegrees>";
    };
    const std::string cases[] = {
        view("north", "95", "0"),  view("12 degrees", "-90.5", "360"), view("nan", "inf", "-5"),
        view("1e999", "", "0x10"), view("", "1,5", "80 deg"),
    };
    TempDir dir;
    for (const std::string& c : cases) {
        const PanoShowing s = Read(WithXmp(dir, c));
        EXPECT_FALSE(s.initialViewHeadingDegrees) << c;
        EXPECT_FALSE(s.initialViewPitchDegrees) << c;
        EXPECT_FALSE(s.initialHorizontalFovDegrees) << c;
    }
    // The same packet with sound values is read: the packet itself is fine.
    const PanoShowing sound = Read(WithXmp(dir, view("+20", " 5 ", "90")));
    EXPECT_EQ(sound.initialViewHeadingDegrees.value_or(-1), 20.0);
    EXPECT_EQ(sound.initialViewPitchDegrees.value_or(-1), 5.0);
    EXPECT_EQ(sound.initialHorizontalFovDegrees.value_or(-1), 90.0);
}

TEST(PanoShowing, TitleAndAuthorFromXmpThenExif) {
    struct Case {
        const char* args;
        const char* title;
        const char* author;
    };
    const Case cases[] = {
        {"'-XMP-dc:Title=Fjord at noon' -XMP-dc:Creator=Ann -EXIF:Artist=Bo '-EXIF:XPTitle=Other'", "Fjord at noon",
         "Ann"},
        {"-EXIF:XPTitle=Räksmörgås -EXIF:XPAuthor=Åsa", "Räksmörgås", "Åsa"},
        {"'-EXIF:ImageDescription=Old town square' -EXIF:Artist=Cid", "Old town square", "Cid"},
        // A camera's placeholder is no title.
        {"'-EXIF:ImageDescription=OLYMPUS DIGITAL CAMERA'", "", ""},
        {"", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const PanoShowing s = Read(Tagged(dir, c.args));
        EXPECT_EQ(s.title, c.title) << c.args;
        EXPECT_EQ(s.author, c.author) << c.args;
    }
}

TEST(PanoShowing, DamagedSegmentsGiveNothingRatherThanFail) {
    TempDir dir;
    std::vector<uint8_t> jpeg = Tagged(dir, "'-XMP-dc:Title=Fine' -XMP-GPano:InitialViewPitchDegrees=10");
    ASSERT_EQ(Read(jpeg).title, "Fine");
    // Every cut of the file and a scribble over the packet: never a crash, never more than
    // what the intact file says.
    for (size_t cut = 0; cut < jpeg.size() && cut < 2000; cut += 7) {
        const PanoShowing s = ReadPanoShowing(jpeg.data(), cut);
        EXPECT_TRUE(s.title.empty() || s.title == "Fine") << cut;
    }
    const std::string packet = "<rdf:Description";
    auto at = std::search(jpeg.begin(), jpeg.end(), packet.begin(), packet.end());
    ASSERT_NE(at, jpeg.end());
    for (int i = 0; i < 40; ++i) at[i] = uint8_t('<' + i);
    const PanoShowing s = Read(jpeg);
    EXPECT_TRUE(s.title.empty());
    EXPECT_FALSE(s.initialViewPitchDegrees);
    EXPECT_TRUE(ReadPanoShowing(nullptr, 0).title.empty());
}

TEST(PanoShowing, TextsAreCleanedForShowing) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  Lake\tat\n\ndawn  ", "Lake at dawn"},
        {"caf\xe9", "caf\xc3\xa9"},              // a Latin-1 byte read as Latin-1
        {"\xc3\xa9t\xc3", "\xc3\xa9t\xc3\x83"},  // a cut sequence: its byte as Latin-1
        {"a\x01\x7f"
         "b",
         "a b"},                          // controls become one space
        {"\xed\xa0\x80x", "\xc3\xad x"},  // an encoded surrogate is not UTF-8: Latin-1 í, no-break space, a control
        {"\xe2\x80\xa8line", "line"},     // a line separator at the start is space, trimmed
        {std::string(300, 'x'), std::string(200, 'x')},  // cut to 200 code points
        {std::string(150, 'x') + std::string(100, '\xe4'), std::string(150, 'x') +
                                                               [] {
                                                                   std::string s;
                                                                   for (int i = 0; i < 50; ++i) s += "\xc3\xa4";
                                                                   return s;
                                                               }()},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanShowingText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rr
