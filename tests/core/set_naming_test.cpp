/*
 * Tests the picture-naming helpers: how the next two names of a set are derived from the first,
 * lower-casing and the ".tif" check, then listing, case-blind resolving and set finding against
 * real files. The PictureFolder fixture gives each test its own empty temporary folder, removed in
 * TearDown, and Touch creates the files a test needs in it. The last tests cover trimming spaces
 * and giving folder names exactly one trailing "/".
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "core/fisheye/set_naming.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

TEST(SetPictureNames, NumbersFollowTheFirstPicture) {
    struct Case {
        const char* first;
        const char* second;
        const char* third;
    };
    // The last eight characters are read as a four-character number field and a four-character
    // extension. For example, "/d/fish1.jpg" ends in "ish1.jpg"; "ish1" has no leading number, so
    // it reads as 0 and the next names are "f" plus "0001.jpg" and "0002.jpg". The number is
    // written with at least four digits, so 9999 is followed by "10000".
    const Case cases[] = {
        {"/d/img_0041.jpg", "/d/img_0042.jpg", "/d/img_0043.jpg"},
        {"/d/img_9999.jpg", "/d/img_10000.jpg", "/d/img_10001.jpg"},
        {"/d/IMG_0998.JPG", "/d/IMG_0999.JPG", "/d/IMG_1000.JPG"},
        {"/d/dsc12345.tif", "/d/dsc12346.tif", "/d/dsc12347.tif"},  // only four digits are read
        {"/d/pic_ab12.jpg", "/d/pic_0001.jpg", "/d/pic_0002.jpg"},  // no number: 0
        {"/d/pic_12ab.jpg", "/d/pic_0013.jpg", "/d/pic_0014.jpg"},  // leading number only
        {"/d/pic_-005.jpg", "/d/pic_-0004.jpg", "/d/pic_-0003.jpg"},
        {"/d/fish1.jpg", "/d/f0001.jpg", "/d/f0002.jpg"},  // the last 8 characters, whatever they hold
        {"a.jpg", "0001.jpg", "0002.jpg"},                 // shorter than 8 characters
        {"", "0001", "0002"},
        // UTF-8 names: characters are counted, never bytes, and never split.
        {"/d/é_0041.jpg", "/d/é_0042.jpg", "/d/é_0043.jpg"},
        {"/d/img_0041.jpé", "/d/img_0042.jpé", "/d/img_0043.jpé"},
        {"/d/xxé041.jpg", "/d/xx0001.jpg", "/d/xx0002.jpg"},  // "é041" holds no leading number
        {"ü041.jpg", "0001.jpg", "0002.jpg"},
    };
    for (const Case& c : cases) {
        // The first of the three names is always the input, unchanged.
        const auto names = SetPictureNames(c.first);
        EXPECT_EQ(names[0], c.first);
        EXPECT_EQ(names[1], c.second) << c.first;
        EXPECT_EQ(names[2], c.third) << c.first;
    }
}

// Letters beyond ASCII are lower-cased. "ß" has no single-character lower form and stays as it is.
// Bytes that are not valid UTF-8 are copied through unchanged.
TEST(LowerCased, LettersBeyondAsciiAndMalformedBytes) {
    EXPECT_EQ(LowerCased("ÄBC_0001.JPG"), "äbc_0001.jpg");
    EXPECT_EQ(LowerCased("ÉCOLE ΣΟΦΙΑ ПРИВЕТ"), "école σοφια привет");
    EXPECT_EQ(LowerCased("Straße 1"), "straße 1");
    EXPECT_EQ(LowerCased(std::string("A\xC3(\xFF\xE2\x82")), std::string("a\xC3(\xFF\xE2\x82"));  // kept
}

// Only the last four characters, lower-cased, are compared with ".tif". That is why ".tiff" fails,
// and why "tif" fails with only three characters.
TEST(IsTifName, LastFourCharactersInAnyCase) {
    EXPECT_TRUE(IsTifName("a/b_0001.tif"));
    EXPECT_TRUE(IsTifName("B_0001.TiF"));
    EXPECT_FALSE(IsTifName("b_0001.tiff"));
    EXPECT_FALSE(IsTifName("b_0001.jpg"));
    // Capital I with a dot lower-cases to a plain i, but the extension is not ".tif".
    EXPECT_FALSE(
        IsTifName("b_0001.t\xc4\xb0"
                  "F"));
    EXPECT_FALSE(IsTifName("tif"));
}

class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and separate tests out of each
        // other's folders. The remove_all call clears anything left from an earlier run before the
        // folder is created.
        dir_ = fs::temp_directory_path() / ("rr_naming_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // One byte is written so the file exists with content. The stream closes at the end of the
    // statement.
    void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
    fs::path dir_;
};

// With the name condition on, shown holds the lower-cased names and real holds the names as on
// disk. Both come back ordered by shown. A directory whose name looks like a picture is not
// listed.
TEST_F(PictureFolder, ListingRule) {
    for (const char* name : {"IMG_0041.JPG", "img_0042.jpg", "0041.jpg", "panorama.jpg", "abcd1.tif", "x.y_12345.jpg",
                             "pic_0007.jpeg", "scan_0003.TIF", "notes_0001.txt", "b_00.x.jpg"})
        Touch(name);
    fs::create_directories(dir_ / "dir_0001.jpg");
    const auto listed = ListPictureFiles(dir_.string(), true);
    std::vector<std::string> shown, real;
    for (const auto& e : listed) {
        shown.push_back(e.shown);
        real.push_back(e.real);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"abcd1.tif", "img_0041.jpg", "img_0042.jpg", "scan_0003.tif"}));
    EXPECT_EQ(real, (std::vector<std::string>{"abcd1.tif", "IMG_0041.JPG", "img_0042.jpg", "scan_0003.TIF"}));

    const auto all = ListPictureFiles(dir_.string(), false);  // the logo list: no name condition
    // Ten files were touched, but only eight come back, so even without the name condition two of
    // them are left out.
    EXPECT_EQ(all.size(), 8u);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListPictureFiles((dir_ / "missing").string(), true).empty());
}

// "é041.jpg" is eight characters but nine bytes. It is left out just as "0041.jpg" is, which shows
// the length is counted in characters.
TEST_F(PictureFolder, ListingCountsCharacters) {
    for (const char* name : {"é041.jpg", "xé041.jpg", "ÄBC_0001.JPG"}) Touch(name);
    std::vector<std::string> shown;
    for (const auto& e : ListPictureFiles(dir_.string(), true)) shown.push_back(e.shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"xé041.jpg", "äbc_0001.jpg"}));
}

TEST_F(PictureFolder, NamesResolveOnDiskWithoutRegardToCase) {
    Touch("IMG_0042.JPG");
    std::string real = "unchanged";
    // A name that differs from the file only in case resolves, and real receives the spelling on
    // disk.
    ASSERT_TRUE(ResolveOnDisk((dir_ / "img_0042.jpg").string(), real));
    EXPECT_EQ(real, (dir_ / "IMG_0042.JPG").string());
    ASSERT_TRUE(ResolveOnDisk((dir_ / "IMG_0042.JPG").string(), real));
    EXPECT_EQ(real, (dir_ / "IMG_0042.JPG").string());
    real = "unchanged";
    // On failure the output string is left as it was.
    EXPECT_FALSE(ResolveOnDisk((dir_ / "img_0043.jpg").string(), real));
    EXPECT_EQ(real, "unchanged");
}

TEST_F(PictureFolder, SetsInAFolder) {
    for (const char* name : {"IMG_0041.JPG", "IMG_0042.JPG", "IMG_0043.JPG", "img_0044.jpg", "img_0045.jpg",
                             "img_0046.jpg", "img_0047.jpg", "lone.jpg"})
        Touch(name);
    // Consecutive numbers form sets of three, and "lone.jpg" forms none. The third set has only
    // img_0047, so missing names img_0048, the first picture of that run that is not on disk.
    const auto sets = FindSetsInFolder(dir_.string());
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].pictures[0], (dir_ / "IMG_0041.JPG").string());
    EXPECT_EQ(sets[0].pictures[2], (dir_ / "IMG_0043.JPG").string());
    EXPECT_TRUE(sets[0].missing.empty());
    EXPECT_EQ(sets[1].pictures[0], (dir_ / "img_0044.jpg").string());
    EXPECT_TRUE(sets[1].missing.empty());
    EXPECT_EQ(sets[2].pictures[0], (dir_ / "img_0047.jpg").string());
    EXPECT_EQ(sets[2].missing, (dir_ / "img_0048.jpg").string());
}

// Letters beyond ASCII match without regard to case; a set that runs past 9999 stays one set.
TEST_F(PictureFolder, SetsAcrossCaseBeyondAsciiAndTheFourDigitWrap) {
    for (const char* name : {"ÄBC_0001.JPG", "äbc_0002.jpg", "Äbc_0003.jpg", "a_10000.jpg", "a_9998.jpg", "a_9999.jpg"})
        Touch(name);
    // The run 9998, 9999, 10000 is one set, and it is ordered before the "äbc" set.
    const auto sets = FindSetsInFolder(dir_.string());
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].pictures[0], (dir_ / "a_9998.jpg").string());
    EXPECT_EQ(sets[0].pictures[2], (dir_ / "a_10000.jpg").string());
    EXPECT_TRUE(sets[0].missing.empty());
    EXPECT_EQ(sets[1].pictures[0], (dir_ / "ÄBC_0001.JPG").string());
    EXPECT_EQ(sets[1].pictures[1], (dir_ / "äbc_0002.jpg").string());
    EXPECT_EQ(sets[1].pictures[2], (dir_ / "Äbc_0003.jpg").string());
    EXPECT_TRUE(sets[1].missing.empty());
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST(TrimmedSpaces, RemovesSpacesAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only spaces are removed, so a leading tab survives.
    const Case cases[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\tx ", "\tx"}};
    for (const auto& c : cases) EXPECT_EQ(TrimmedSpaces(c.in), c.out) << '[' << c.in << ']';
}

// The start folder and every folder picked in a dialog get exactly one trailing "/". Only "/"
// separates: a folder whose name ends in "\" keeps it (removing it would name another folder,
// one that may not exist).
TEST_F(PictureFolder, FolderNamesEndInExactlyOneSlashAndNothingElseIsRemoved) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Repeated trailing slashes collapse to one, and an empty name becomes "/". A trailing
    // backslash is part of the name and gets a "/" after it.
    const Case cases[] = {{"/home/p", "/home/p/"}, {"/home/p///", "/home/p/"}, {"/", "/"},        {"", "/"},
                          {"rel", "rel/"},         {"/a\\", "/a\\/"},          {"C:\\", "C:\\/"}, {"/a\\/", "/a\\/"}};
    for (const auto& c : cases) EXPECT_EQ(WithOneTrailingSeparator(c.in), c.out) << '[' << c.in << ']';

    // The folder is really created with a backslash at the end of its name. The check then shows
    // that the name with "/" added still reaches it.
    const std::string odd = (dir_ / "back\\").string();
    ASSERT_TRUE(fs::create_directory(odd));
    EXPECT_TRUE(fs::is_directory(WithOneTrailingSeparator(odd)));
}

}  // namespace
}  // namespace rr
