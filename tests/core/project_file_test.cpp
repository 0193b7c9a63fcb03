// The project file: a round trip keeps every value and picture word, picture names are kept
// relative to the project's folder, and damaged or cut files are refused with a reason.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/project/project_file.h"
#include "engine_fixture.h"
#include "test_pictures.h"

namespace rr {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// Fills the picture's words from a Mersenne Twister seeded with `seed`, so the same seed always
// gives the same words. Each word is a ramp that rises every seven words by 0x010203, plus up to
// 0x0F in each colour byte, and it is masked to 24 bits so the top byte stays 0. For example, word
// 14 is 0x020406 plus that noise.
void Scramble(PixelImage& img, uint32_t seed, bool spareToo = false) {
    std::mt19937 rng(seed);
    // Without spareToo only the width × height words are set, and any words past them are left as
    // they were.
    const size_t n = spareToo ? img.pixels.size() : size_t(img.width) * size_t(img.height);
    // Smooth runs with some noise, as a photograph has (the filter and deflate see both).
    for (size_t i = 0; i < n; ++i) img.pixels[i] = (uint32_t(i / 7) * 0x010203u + (rng() & 0x0F0F0Fu)) & 0x00FFFFFFu;
}

// An engine in the middle of some work: every value away from its start, chains of every
// kind of step, a painted mask, pictures with content.
struct Work {
    Engine engine = testing::MakeEngine(12);
    Settings settings;
    LogoState logo;
    // source holds pointers to this struct's own engine, settings and logo, so a Work must stay
    // where it was built for as long as source is used. A copy or a move would leave those
    // pointers on the old members.
    ProjectSource source;

    // `folder` is used both for the default settings and for the picture names, so the file is
    // written as it would be from inside that folder.
    explicit Work(const std::string& folder) {
        Engine& e = engine;
        for (int k = 0; k < 3; ++k) {
            Scramble(e.master[k], 10u + uint32_t(k));
            Scramble(e.placed[k], 20u + uint32_t(k));
            // Values such as these, 5/3 and 0.987654321f have no short decimal form. The round
            // trip's exact EXPECT_EQ checks therefore fail if any float is written or read with
            // too few digits.
            e.rotation[k] = 0.1f * float(k + 1) + 1e-7f;
            e.subPixelX[k] = -0.25f * float(k);
            e.subPixelY[k] = 0.125f * float(k);
            e.centreX[k] = 0.37f;
            e.centreY[k] = -0.21f * float(k);
            e.tiltPitch[k] = 1.5f;
            e.tiltRoll[k] = -0.75f;
            e.stitchExposure[k] = 1.0f + 0.1f * float(k);
            e.brightness[k] = 120 + k;
            e.rampSlope[k] = 5.0f / 3.0f * float(k + 1);
        }
        // Only the panorama is scrambled with spareToo, so its spare rows also carry content
        // through the round trip.
        Scramble(e.panorama, 30u, /*spareToo=*/true);
        // Two nonzero mask words at different places, so a mask read back empty or shifted differs
        // from this one.
        e.mask.At(3, 4) = 200u | (2u << 16);
        e.mask.At(23, 11) = 17u | (4u << 16);
        e.selected = kSelectSorvi3;
        e.multiMode = 1;
        e.morphMode = 1;
        e.distHorz = 0.987654321f;
        e.distVert = 1.0200001f;
        e.angularSpan = 6.283185307179586;
        e.pixelsPerRadian = 3.8197186f;
        e.radiansPerPixel = 0.2617994f;
        e.stitchProjection = LensProjection::kEquisolid;
        e.stitchVignetting[0] = -0.3f;
        e.loadScaleX = 1.01f;
        e.halfPi = 1.5707964f;
        e.camera.projection = LensProjection::kStereographic;
        e.camera.shotsGiven = true;
        e.camera.shot[1].heading = 121.25;
        e.sharpenCount = 2;
        e.colourRed = 140;
        e.colourGreen = 90;
        e.offsetRed = -12;
        e.X2 = 9;
        e.Y2 = 2;
        e.X3 = 3;
        e.Y3 = 0;
        e.seamIndex = 2;  // .45
        e.clearLogic = 1;
        e.penKind = 3;
        e.gaussian = 1;
        // The master chains are the same for all three slots. Each placed chain adds a turn, and
        // slots 2 and 3 add a brightness step or a normalize step, so the three placed chains
        // differ in their last step.
        ChainStep load;
        load.kind = ChainStep::kLoad;
        load.scaleX = 1.0333333f;
        ChainStep project;
        project.kind = ChainStep::kProject;
        project.radiansPerPixel = 0.0123456789f;
        project.projection = LensProjection::kOrthographic;
        project.vignetting[1] = 0.05f;
        project.pitch = -2.5f;
        ChainStep turn;
        turn.kind = ChainStep::kRotate;
        turn.degrees = 3.25f;
        turn.preview = true;
        ChainStep light;
        light.kind = ChainStep::kBrightness;
        light.brightness = 131;
        ChainStep gains;
        gains.kind = ChainStep::kNormalize;
        gains.gains[2] = 1.125f;
        for (int k = 0; k < 3; ++k) {
            // Slots are numbered 1 to 3; the damaged-file case with slot 9 is refused.
            e.masterChain[k].slot = k + 1;
            e.masterChain[k].steps = {load, project};
            e.placedChain[k] = e.masterChain[k];
            e.placedChain[k].steps.push_back(turn);
        }
        e.placedChain[1].steps.push_back(light);
        e.placedChain[2].steps.push_back(gains);

        // Two settings are moved off their defaults, so the comparison of the settings text checks
        // more than the defaults.
        settings.live = DefaultSettings(folder);
        settings.live.jpegQuality = 3;
        settings.live.savedZoom = 0.9123f;
        settings.camera.projection = LensProjection::kEquisolid;
        settings.camera.centreX = 1.5;

        PixelImage picture;
        picture.Allocate(6, 2, 2);
        Scramble(picture, 40u);
        // The logo is picked from a 6 × 2 picture. The band and the source are then set by hand,
        // so all three logo pictures hold words.
        PickLogo(logo, picture);
        logo.band.assign(24 * 3, 0x00405060u);
        logo.bandWidth = 24;
        logo.bandHeight = 3;
        logo.source = logo.pixels;
        // These six sizes are what the SETS "logo" line holds, in the order width, height, band
        // width, band height, source width, source height. The damaged-file cases edit that line.
        logo.sourceWidth = 6;
        logo.sourceHeight = 2;

        source.engine = &engine;
        source.settings = &settings;
        source.logo = &logo;
        // The test reads these back as N 12, fisheyeMode 1, shiftX 101 and storedHeight 160. The
        // damaged-file cases show that the first number (N) is checked against a range.
        source.frame = SquareFrame{12, 1, 101, 7, 240, 160};
        // Two names lie inside the folder and one lies outside it. After reading, the inside names
        // come back as full paths under the folder, and the outside name is kept as written.
        source.pictures = {folder + "/IMG_0041.JPG", folder + "/sub/IMG_0042.JPG", "/elsewhere/IMG_0043.JPG"};
    }
};

// Compares the size, the spare rows and every word; the vector comparison also fails when the word
// counts differ.
void ExpectSameImage(const PixelImage& a, const PixelImage& b, const char* what) {
    EXPECT_EQ(a.width, b.width) << what;
    EXPECT_EQ(a.height, b.height) << what;
    EXPECT_EQ(a.spareRows, b.spareRows) << what;
    EXPECT_TRUE(a.pixels == b.pixels) << what << ": the words differ";
}

// Writes the file, reads it back and restores it into a fresh engine, checking each value. It then
// writes the restored state again and compares the bytes with the first file.
TEST(ProjectFile, RoundTripKeepsEveryValueAndWord) {
    TempDir dir;
    Work work(dir.path.string());
    const std::string path = dir.File("trip.rrproj");
    std::string error;
    ASSERT_TRUE(WriteProjectFile(work.source, path, &error)) << error;

    Project p;
    // ReadProjectFile takes the error string by reference, while WriteProjectFile takes it by
    // pointer.
    ASSERT_TRUE(ReadProjectFile(path, p, error)) << error;
    EXPECT_EQ(p.pictures[0], (dir.path / "IMG_0041.JPG").string());
    EXPECT_EQ(p.pictures[1], (dir.path / "sub/IMG_0042.JPG").string());
    EXPECT_EQ(p.pictures[2], "/elsewhere/IMG_0043.JPG");
    EXPECT_EQ(p.frame.N, 12);
    EXPECT_EQ(p.frame.fisheyeMode, 1);
    EXPECT_EQ(p.frame.shiftX, 101);
    EXPECT_EQ(p.frame.storedHeight, 160);
    // Settings and camera values are compared as their formatted text, so a change in any field
    // that text holds shows up.
    EXPECT_EQ(SerializeSettings(p.live), SerializeSettings(work.settings.live));
    EXPECT_EQ(FormatCameraValues(p.liveCamera), FormatCameraValues(work.settings.camera));

    // Restored into an engine of another state, it is the engine that was written.
    Engine restored = testing::MakeEngine(12);
    Settings settings;
    LogoState logo;
    // RestoreProject fills the engine, the settings and the logo from the parsed project.
    RestoreProject(p, restored, settings, logo);
    const Engine& e = work.engine;
    for (int k = 0; k < 3; ++k) {
        ExpectSameImage(restored.master[k], e.master[k], "master");
        ExpectSameImage(restored.placed[k], e.placed[k], "placed");
        EXPECT_EQ(restored.masterChain[k], e.masterChain[k]) << k;
        EXPECT_EQ(restored.placedChain[k], e.placedChain[k]) << k;
        EXPECT_EQ(restored.rotation[k], e.rotation[k]);
        EXPECT_EQ(restored.subPixelX[k], e.subPixelX[k]);
        EXPECT_EQ(restored.subPixelY[k], e.subPixelY[k]);
        EXPECT_EQ(restored.centreX[k], e.centreX[k]);
        EXPECT_EQ(restored.centreY[k], e.centreY[k]);
        EXPECT_EQ(restored.tiltPitch[k], e.tiltPitch[k]);
        EXPECT_EQ(restored.tiltRoll[k], e.tiltRoll[k]);
        EXPECT_EQ(restored.stitchExposure[k], e.stitchExposure[k]);
        EXPECT_EQ(restored.brightness[k], e.brightness[k]);
        EXPECT_EQ(restored.rampSlope[k], e.rampSlope[k]);
    }
    ExpectSameImage(restored.panorama, e.panorama, "panorama");
    ExpectSameImage(restored.mask, e.mask, "mask");
    EXPECT_EQ(restored.selected, e.selected);
    EXPECT_EQ(restored.multiMode, e.multiMode);
    EXPECT_EQ(restored.morphMode, e.morphMode);
    EXPECT_EQ(restored.distHorz, e.distHorz);
    EXPECT_EQ(restored.distVert, e.distVert);
    EXPECT_EQ(restored.angularSpan, e.angularSpan);
    EXPECT_EQ(restored.pixelsPerRadian, e.pixelsPerRadian);
    EXPECT_EQ(restored.radiansPerPixel, e.radiansPerPixel);
    EXPECT_EQ(restored.stitchProjection, e.stitchProjection);
    EXPECT_EQ(restored.stitchVignetting[0], e.stitchVignetting[0]);
    EXPECT_EQ(restored.loadScaleX, e.loadScaleX);
    EXPECT_EQ(restored.halfPi, e.halfPi);
    EXPECT_EQ(FormatCameraValues(restored.camera), FormatCameraValues(e.camera));
    EXPECT_EQ(restored.sharpenCount, e.sharpenCount);
    EXPECT_EQ(restored.colourRed, e.colourRed);
    EXPECT_EQ(restored.colourGreen, e.colourGreen);
    EXPECT_EQ(restored.offsetRed, e.offsetRed);
    EXPECT_EQ(restored.X2, e.X2);
    EXPECT_EQ(restored.Y2, e.Y2);
    EXPECT_EQ(restored.X3, e.X3);
    EXPECT_EQ(restored.Y3, e.Y3);
    EXPECT_EQ(restored.seamIndex, e.seamIndex);
    EXPECT_EQ(restored.clearLogic, e.clearLogic);
    EXPECT_EQ(restored.penKind, e.penKind);
    EXPECT_EQ(restored.gaussian, e.gaussian);
    EXPECT_EQ(SerializeSettings(settings.live), SerializeSettings(work.settings.live));
    EXPECT_EQ(logo.width, 6);
    EXPECT_EQ(logo.height, 2);
    EXPECT_EQ(logo.pixels, work.logo.pixels);
    EXPECT_EQ(logo.band, work.logo.band);
    EXPECT_EQ(logo.bandWidth, 24);
    EXPECT_EQ(logo.source, work.logo.source);

    // Written again from the restored state, the file is the same bytes.
    ProjectSource again = work.source;
    again.engine = &restored;
    again.settings = &settings;
    again.logo = &logo;
    again.pictures = p.pictures;
    EXPECT_EQ(SerializeProject(again, dir.path.string()), ReadBytes(path));
}

// With no logo the reader gives a logo of width 0 and empty word lists, and an all-zero mask still
// comes back as the same picture.
TEST(ProjectFile, NoLogoAndEmptyMaskRoundTrip) {
    TempDir dir;
    Work work(dir.path.string());
    work.source.logo = nullptr;
    std::fill(work.engine.mask.pixels.begin(), work.engine.mask.pixels.end(), 0u);
    const std::vector<uint8_t> bytes = SerializeProject(work.source, dir.path.string());
    Project p;
    std::string error;
    // ParseProject reads from memory. The folder is what relative picture names are resolved
    // against.
    ASSERT_TRUE(ParseProject(bytes.data(), bytes.size(), dir.path.string(), p, error)) << error;
    EXPECT_EQ(p.logo.width, 0);
    EXPECT_TRUE(p.logo.pixels.empty());
    EXPECT_TRUE(p.logo.band.empty());
    ExpectSameImage(p.mask, work.engine.mask, "mask");
}

// ---- damaged files ----

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Reads a little-endian 32-bit word at `at`; at + 4 must not pass the end of b.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Writes v as four little-endian bytes at `at`, the layout U32 reads.
void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Where the section `tag` begins (its tag), or npos.
size_t SectionAt(const std::vector<uint8_t>& b, const char* tag) {
    // Sections start after a 24-byte header. Each section is a 4-byte tag, a 4-byte payload
    // length, the payload and a 4-byte checksum, so the next one begins 12 + length bytes on: a
    // SETS section of 300 bytes at 24 puts the next tag at 336. The loop stops once fewer than 8
    // bytes remain.
    for (size_t at = 24; at + 8 <= b.size(); at += 12 + U32(b, at + 4))
        if (std::memcmp(b.data() + at, tag, 4) == 0) return at;
    return std::string::npos;
}

// The file with section `tag`'s payload replaced and its checksum made right again: what
// a wrong value looks like when no byte was damaged on the way.
std::vector<uint8_t> WithPayload(const std::vector<uint8_t>& b, const char* tag, const std::vector<uint8_t>& payload) {
    // `tag` must be present in b.
    const size_t at = SectionAt(b, tag);
    const uint32_t old = U32(b, at + 4);
    // Keeps everything up to the section's tag and length, then writes the new length in place of
    // the old one.
    std::vector<uint8_t> out(b.begin(), b.begin() + long(at + 8));
    SetU32(out, at + 4, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    // The checksum is zlib's CRC-32 over the 4 tag bytes followed by the payload; the length is
    // not part of it. An empty payload adds nothing past the tag.
    uLong crc = crc32(0, out.data() + at, 4);
    if (!payload.empty()) crc = crc32(crc, payload.data(), uInt(payload.size()));
    out.resize(out.size() + 4);
    SetU32(out, out.size() - 4, uint32_t(crc));
    // Everything after the old section follows, starting at its old end of 12 + old bytes past the
    // tag.
    out.insert(out.end(), b.begin() + long(at + 12 + old), b.end());
    return out;
}

std::vector<uint8_t> WithSetsLine(const std::vector<uint8_t>& b, const std::string& key, const std::string& value) {
    const size_t at = SectionAt(b, "SETS");
    std::string text(b.begin() + long(at + 8), b.begin() + long(at + 8 + U32(b, at + 4)));
    // The leading newline and the " = " make sure only a whole key at the start of a line matches,
    // so "logo" cannot match a longer key. The key must be present and must not be on the first
    // line.
    const size_t k = text.find("\n" + key + " = ");
    const size_t end = text.find('\n', k + 1);
    // Only the text between the newlines is replaced, so the line's own ending stays in place.
    text.replace(k + 1, end - k - 1, key + " = " + value);
    return WithPayload(b, "SETS", std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ParseError(const std::vector<uint8_t>& b) {
    Project p;
    std::string error;
    // On success this returns a sentence that no case's reason contains, so a file that reads
    // without error fails its case.
    if (ParseProject(b.data(), b.size(), "/tmp", p, error)) return "read without an error";
    return error;
}

TEST(ProjectFile, DamagedFilesAreRefusedWithTheirReason) {
    TempDir dir;
    Work work(dir.path.string());
    const std::vector<uint8_t> good = SerializeProject(work.source, dir.path.string());
    ASSERT_EQ(ParseError(good), "read without an error");

    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> b = good;
        // Flipping 0x20 changes the case of an ASCII letter. At offset 24 it turns the SETS tag
        // into "sETS".
        b[at] ^= 0x20;
        return b;
    };
    std::vector<uint8_t> version2 = good;
    // The version word sits at offset 20, the last four bytes of the header.
    SetU32(version2, 20, 2);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    const size_t mask = SectionAt(good, "MASK"), pano = SectionAt(good, "PANO"), end = SectionAt(good, "END ");
    const std::vector<uint8_t> wrongCount = [&] {
        std::vector<uint8_t> payload(good.begin() + long(mask + 8),
                                     good.begin() + long(mask + 8 + U32(good, mask + 4)));
        payload[1] ^= 1;  // the word count
        // WithPayload makes the checksum right again, so the reader gets past the checksum and
        // refuses the file on the word count itself.
        return WithPayload(good, "MASK", payload);
    }();
    const std::vector<uint8_t> garbledWords = [&] {
        std::vector<uint8_t> payload(good.begin() + long(pano + 8),
                                     good.begin() + long(pano + 8 + U32(good, pano + 4)));
        // The packed stream loses its last 6 bytes but keeps a valid checksum, so the failure
        // comes from unpacking.
        payload.resize(payload.size() - 6);  // the stream ends early
        return WithPayload(good, "PANO", payload);
    }();

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;  // a piece of the message
    };
    // The cut points fall in different places. cut(22) ends in the header, and mask + 5 ends in
    // the MASK tag and length. Offset 40 lies in the SETS payload, which starts at 32. end - 2
    // hits the checksum of the section just before END. The "6 3" logo line names a size that the
    // LOGO section's word count does not match.
    const Case cases[] = {
        {"empty", {}, "is not a Reriradi project"},
        {"another file", std::vector<uint8_t>{0xff, 0xd8, 0xff, 0xe0, 0, 0}, "is not a Reriradi project"},
        {"cut in the header", cut(22), "ends inside its header"},
        {"cut before the first section", cut(24), "ends before the SETS section"},
        {"cut in a section's header", cut(mask + 5), "ends inside the header of the MASK section"},
        {"cut in the mask", cut(mask + 20), "ends inside the MASK section"},
        {"cut before the end", cut(end), "ends before the END section"},
        {"one byte short", cut(good.size() - 1), "ends inside the END section"},
        {"a later version", version2, "version 2"},
        {"bytes after the end", trailing, "bytes after its END section"},
        {"a section of another name", flipped(24), "holds a section 'sETS' where the SETS section belongs"},
        {"a damaged text", flipped(40), "SETS section is damaged (its checksum"},
        {"a damaged picture", flipped(pano + 30), "PANO section is damaged (its checksum"},
        {"a damaged checksum", flipped(end - 2), "damaged (its checksum"},
        {"a settings record of another size", WithPayload(good, "INI ", {}), "INI section holds 0 bytes"},
        {"words of another count", wrongCount, "words where"},
        {"words that do not unpack", garbledWords, "PANO section is damaged (its packed words"},
        {"a square too large", WithSetsLine(good, "frame", "40000 2 0 0 100 100"), "frame is out of range"},
        {"a square too small", WithSetsLine(good, "frame", "1 2 0 0 100 100"), "frame is out of range"},
        {"no number", WithSetsLine(good, "rotation", "1 2 x"), "rotation is not 3 number(s)"},
        {"not finite", WithSetsLine(good, "distances", "nan 1"), "distances is not 2 number(s)"},
        {"a selection outside", WithSetsLine(good, "selected", "7"), "selected Sorvi"},
        {"a step unknown", WithSetsLine(good, "placedChain2", "slot 2 | twist 3"), "placedChain2 is not a chain"},
        {"a slot outside", WithSetsLine(good, "masterChain1", "slot 9"), "masterChain1 is not a chain"},
        {"a lens unknown", WithSetsLine(good, "stitchProjection", "fisheye"), "stitchProjection"},
        {"a seam width not in the list", WithSetsLine(good, "seamWidth", "0.35"), "seamWidth is not a width"},
        {"a seam width a hair off", WithSetsLine(good, "seamWidth", "0.4500001"), "seamWidth is not a width"},
        {"a picture unnamed", WithSetsLine(good, "picture2", ""), "names no picture 2"},
        {"a logo too large", WithSetsLine(good, "logo", "6 2 24 3 6 99999"), "logo sizes"},
        {"logo words of another count", WithSetsLine(good, "logo", "6 3 24 3 6 2"), "LOGO section holds"},
    };
    for (const Case& c : cases) {
        // Each reason only has to be a piece of the message, so the message may also name the
        // file.
        const std::string error = ParseError(c.bytes);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": \"" << error << "\"";
    }
}

// Whatever length the file was cut to, the reader says so and reads nothing past it.
TEST(ProjectFile, EveryCutIsRefused) {
    TempDir dir;
    Work work(dir.path.string());
    const std::vector<uint8_t> good = SerializeProject(work.source, dir.path.string());
    // Every length from 0 bytes to one short of the whole file is tried.
    for (size_t n = 0; n < good.size(); ++n) {
        // Each cut in its own allocation, so that a read past it is a read past the block.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        // shrink_to_fit is only a request, but when it is granted a read past the cut runs off the
        // allocation, where a memory checker reports it.
        cut.shrink_to_fit();
        Project p;
        std::string error;
        ASSERT_FALSE(ParseProject(cut.data(), cut.size(), dir.path.string(), p, error)) << n;
        ASSERT_FALSE(error.empty()) << n;
    }
}

// A missing file gives exactly "no such file". Writing into a folder that does not exist fails
// with some message.
TEST(ProjectFile, FileErrorsNameTheReason) {
    TempDir dir;
    Project p;
    std::string error;
    EXPECT_FALSE(ReadProjectFile(dir.File("missing.rrproj"), p, error));
    EXPECT_EQ(error, "no such file");
    Work work(dir.path.string());
    EXPECT_FALSE(WriteProjectFile(work.source, dir.File("no-folder/p.rrproj"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace rr
