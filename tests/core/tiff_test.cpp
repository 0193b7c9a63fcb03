// The TIFF reader against small files built here: byte orders, tags, refusals, truncation,
// offsets and hostile sizes.

#include <gtest/gtest.h>

#include "core/formats/decoded_picture.h"
#include "test_pictures.h"
#include "tiff_file.h"

namespace rr {
namespace {

using testing::Entry;
using testing::kPixelsFirst;
using testing::MakeTiff;
using testing::RgbEntries;

// Fills w * h * 3 bytes with 17 + 7i, wrapping at 256, so neighbouring bytes differ: bytes 0, 1, 2
// are 17, 24, 31.
std::vector<uint8_t> SamplePixels(uint32_t w, uint32_t h) {
    std::vector<uint8_t> p;
    for (uint32_t i = 0; i < w * h * 3; ++i) p.push_back(uint8_t(17 + i * 7));
    return p;
}

// Takes the list by value and returns the changed copy, so calls can nest; every entry with the
// tag gets the new count and value, and a tag not in the list adds nothing.
std::vector<Entry> With(std::vector<Entry> entries, uint16_t tag, uint32_t count, uint32_t value) {
    for (Entry& e : entries)
        if (e.tag == tag) e.count = count, e.value = value;
    return entries;
}
// Drops every entry with the tag, leaving the others in their order.
std::vector<Entry> Without(std::vector<Entry> entries, uint16_t tag) {
    std::erase_if(entries, [tag](const Entry& e) { return e.tag == tag; });
    return entries;
}

// The picture the file rows should give: rows bottom-up, R, G, B bytes from the file.
void ExpectPixels(const DecodedPicture& p, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h,
                  uint32_t rowsPresent) {
    // File row r must land in image row h - 1 - r; with w = 5, h = 3, file row 0 column 1 reads
    // bytes 3 to 5 and is checked at (1, 2). Rows from rowsPresent on must be 0.
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            const uint8_t* s = rgb.data() + (r * w + c) * 3;
            uint32_t want = r < rowsPresent ? PackBGR(s[2], s[1], s[0]) : 0u;
            ASSERT_EQ(p.image.At(int32_t(c), int32_t(h - 1 - r)), want) << "file row " << r << " column " << c;
        }
    // Past the w * h picture the buffer must hold at least two more rows, and every word there
    // must be 0.
    const size_t n = size_t(w) * h;
    ASSERT_GE(p.image.pixels.size(), size_t(w) * (h + 2));
    for (size_t i = n; i < p.image.pixels.size(); ++i) ASSERT_EQ(p.image.pixels[i], 0u);
}

// Black means the size comes from the file but every pixel is 0; Unchanged means the prefilled
// image is left as it was.
enum class Outcome { Picture, Black, TruncatedRows, Unchanged };

struct TiffCase {
    const char* name;
    std::vector<uint8_t> file;
    int32_t result;
    Outcome outcome;
    uint32_t rowsPresent = 0;  // for TruncatedRows
};

TEST(DecodeTif, TableOfFiles) {
    const uint32_t w = 5, h = 3;
    const std::vector<uint8_t> rgb = SamplePixels(w, h);
    const std::vector<Entry> rgbTags = RgbEntries(w, h);
    std::vector<uint8_t> cutRows = MakeTiff(false, rgbTags, rgb);
    // The pixels end the file, so cutting 3 * 5 + 4 = 19 bytes removes row 2 and 4 bytes of row 1,
    // leaving only row 0 whole, hence rowsPresent 1.
    cutRows.resize(cutRows.size() - 3 * w - 4);  // the last row and a bit of the one before are missing
    std::vector<uint8_t> shortDirectory = MakeTiff(false, rgbTags, {});
    // 8 header bytes, the 2-byte entry count and 3 entries of 12 bytes.
    shortDirectory.resize(8 + 2 + 12 * 3);  // the directory promises 8 entries, the file ends after 3

    // The photometric 5 case gets one extra row of bytes, so refusing its pixels is not down to a
    // short file. The 40000-wide case carries exactly 40000 * 3 * 3 bytes, so only the width limit
    // can refuse it.
    const TiffCase cases[] = {
        {"little-endian", MakeTiff(false, rgbTags, rgb), 1, Outcome::Picture},
        {"big-endian twin", MakeTiff(true, rgbTags, rgb), 1, Outcome::Picture},
        {"directory after the pixels", MakeTiff(false, rgbTags, rgb, kPixelsFirst), 1, Outcome::Picture},
        {"big-endian, directory after the pixels", MakeTiff(true, rgbTags, rgb, kPixelsFirst), 1, Outcome::Picture},
        {"only size and offset tags", MakeTiff(false, {{256, 4, 1, w}, {257, 3, 1, h}, {273, 4, 1, 0}}, rgb), 1,
         Outcome::Picture},
        {"photometric 1 and 3 accepted too", MakeTiff(false, With(rgbTags, 262, 1, 3), rgb), 1, Outcome::Picture},
        {"photometric 5 (separated)", MakeTiff(false, With(rgbTags, 262, 1, 5), SamplePixels(w, h + 1)), 1,
         Outcome::Black},
        {"truncated rows", cutRows, 0, Outcome::TruncatedRows, 1},
        {"compression 5 (LZW)", MakeTiff(false, With(rgbTags, 259, 1, 5), rgb), 0, Outcome::Unchanged},
        {"planar configuration 2", MakeTiff(false, With(rgbTags, 284, 1, 2), rgb), 0, Outcome::Unchanged},
        {"grey: bits per sample count 1", MakeTiff(false, With(rgbTags, 258, 1, 8), rgb), 0, Outcome::Unchanged},
        {"subfile type 2", MakeTiff(false, With(rgbTags, 255, 1, 2), rgb), 0, Outcome::Unchanged},
        {"width missing", MakeTiff(false, Without(rgbTags, 256), rgb), 0, Outcome::Unchanged},
        {"height 0", MakeTiff(false, With(rgbTags, 257, 1, 0), rgb), 0, Outcome::Unchanged},
        {"bad byte order mark", {'I', 'M', 42, 0, 8, 0, 0, 0}, 0, Outcome::Unchanged},
        {"bad magic number", {'I', 'I', 43, 0, 8, 0, 0, 0}, 0, Outcome::Unchanged},
        {"directory offset past the end", {'I', 'I', 42, 0, 0, 1, 0, 0}, 0, Outcome::Unchanged},
        {"directory cut short", shortDirectory, 0, Outcome::Unchanged},
        {"declared size the file cannot hold", MakeTiff(false, With(With(rgbTags, 256, 1, 30000), 257, 1, 30000), rgb),
         0, Outcome::Unchanged},
        {"width over 32767", MakeTiff(false, With(rgbTags, 256, 1, 40000), std::vector<uint8_t>(40000 * 3 * 3)), 0,
         Outcome::Unchanged},
    };
    // One temporary directory for all cases; each case overwrites the same file name.
    testing::TempDir dir;
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("case.tif");
        testing::WriteBytes(file, c.file);
        DecodedPicture picture;
        // A 2 by 2 image with one marked pixel, so any write by a refused decode shows up as a
        // difference from the copy taken next.
        picture.image.Allocate(2, 2, 5);
        picture.image.pixels[0] = 0x123456u;
        const PixelImage before = picture.image;
        EXPECT_EQ(DecodeTif(picture, file), c.result);
        switch (c.outcome) {
            case Outcome::Picture: ExpectPixels(picture, rgb, w, h, h); break;
            case Outcome::TruncatedRows: ExpectPixels(picture, rgb, w, h, c.rowsPresent); break;
            // The size is still taken from the file even though no pixel is filled.
            case Outcome::Black:
                ASSERT_EQ(picture.image.width, int32_t(w));
                ASSERT_EQ(picture.image.height, int32_t(h));
                ExpectPixels(picture, rgb, w, h, 0);
                break;
            case Outcome::Unchanged:
                EXPECT_EQ(picture.image.width, before.width);
                EXPECT_EQ(picture.image.height, before.height);
                EXPECT_EQ(picture.image.pixels, before.pixels);
                break;
        }
    }
}

TEST(DecodeTif, FollowsTheOffsetListOfSeveralStrips) {
    // Three one-row strips stored in reverse order, with the offset list after them.
    const uint32_t w = 4, h = 3;
    const std::vector<uint8_t> rgb = SamplePixels(w, h);
    std::vector<Entry> tags = RgbEntries(w, h);
    // One entry more than RgbEntries gives, for the RowsPerStrip entry added below: with 8 + 1
    // entries the directory takes 2 + 108 + 4 = 114 bytes.
    const uint32_t directoryBytes = 2 + 12 * (uint32_t(tags.size()) + 1) + 4;
    // With w = 4, h = 3: strips start at 122, each row is 12 bytes, and the offset list starts at
    // 158.
    const uint32_t stripsAt = 8 + directoryBytes, rowBytes = 3 * w, listAt = stripsAt + h * rowBytes;
    // StripOffsets now has count 3 and a nonzero value, so MakeTiff keeps listAt rather than
    // filling in the pixel position.
    tags = With(tags, 273, h, listAt);
    tags.push_back({278, 3, 1, 1});
    std::vector<uint8_t> body;
    // Rows go in from the last to the first, so file row 2 sits at stripsAt.
    for (uint32_t r = h; r-- > 0;)
        body.insert(body.end(), rgb.begin() + r * rowBytes, rgb.begin() + (r + 1) * rowBytes);
    for (uint32_t r = 0; r < h; ++r) {
        // Row r's offset, written little-endian to match MakeTiff(false, ...): row 0 gives 122 + 2
        // * 12 = 146.
        uint32_t at = stripsAt + (h - 1 - r) * rowBytes;
        for (int b = 0; b < 4; ++b) body.push_back(uint8_t(at >> (8 * b)));
    }
    testing::TempDir dir;
    testing::WriteBytes(dir.File("strips.tif"), MakeTiff(false, tags, body));
    DecodedPicture picture;
    EXPECT_EQ(DecodeTif(picture, dir.File("strips.tif")), 1);
    ExpectPixels(picture, rgb, w, h, h);
}

TEST(DecodeTif, MissingFileFails) {
    DecodedPicture picture;
    // A file that cannot be opened gives 0 and leaves the picture with width 0.
    EXPECT_EQ(DecodeTif(picture, "/nonexistent/picture.tif"), 0);
    EXPECT_EQ(picture.image.width, 0);
}

}  // namespace
}  // namespace rr
