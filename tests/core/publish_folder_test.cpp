// The folder a publish makes: what it holds (the tiles of every level at their sizes, the
// viewer's files and licence, the page, the previews, the marker listing everything), which
// folders it may replace and which it must leave alone, that a cancelled or failed publish
// leaves the target as it was, and that threads write the bytes one thread writes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_run.h"
#include "core/image/parallel.h"
#include "core/publish/publish.h"
#include "core/publish/publish_folder.h"
#include "test_pictures.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

using testing::GradientPicture;
using testing::ReadBytes;
using testing::Slurp;
using testing::TempDir;
using testing::WriteBytes;

// Every file under `folder` (relative, '/' between folders) with its contents.
std::map<std::string, std::vector<uint8_t>> Files(const fs::path& folder) {
    // The map is keyed by path relative to `folder`, so comparing two maps with == checks the same
    // names and the same bytes in each. Folders themselves never become entries, so an added empty
    // folder does not show up here.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = ReadBytes(entry.path().string());
    return files;
}

// Only the JPEG header is parsed, not the pixels. The result is false when turbojpeg cannot read
// the header. The handle is destroyed on both paths.
bool JpegSize(const std::vector<uint8_t>& jpeg, int& width, int& height) {
    tjhandle h = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    const bool ok = tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) == 0;
    tjDestroy(h);
    return ok;
}

// Every publish in these tests reads from "pano.jpg" and cuts 256-pixel tiles unless a test asks
// for another size.
PublishResult Publish(const PixelImage& pano, const std::string& folder, int32_t tile = 256) {
    PublishOptions options;
    options.folder = folder;
    options.tileSize = tile;
    return PublishPanorama(pano, {}, "pano.jpg", options);
}

TEST(PublishFolder, HoldsEveryLevelsTilesThePageAndTheViewer) {
    TempDir dir;
    const PixelImage pano = GradientPicture(2000, 1000);  // faces of 636: levels of 159, 318, 636
    const std::string folder = dir.File("site");
    const PublishResult r = Publish(pano, folder);
    ASSERT_TRUE(r.Ok()) << r.reason;
    // Each level halves the face of the one after it: 636, then 318, then 159.
    EXPECT_EQ(r.levels.levels, 3);
    EXPECT_EQ(r.levels.cubeSize, 636);
    const auto files = Files(folder);
    std::set<std::string> expected = {"index.html",
                                      "preview.jpg",
                                      "local.js",
                                      "reriradi-publish.txt",
                                      "pannellum/pannellum.js",
                                      "pannellum/pannellum.css",
                                      "pannellum/COPYING"};
    // Levels 1..3 of 159, 318 and 636 pixels in 256-pixel tiles: 1, 2 and 3 across, the
    // last tile of a row narrower.
    int64_t tiles = 0;
    // The six face letters. Each tile is named "tiles/<level>/<face><row>_<column>.jpg", e.g.
    // "tiles/3/f2_1.jpg".
    for (const char face : std::string("frblud"))
        for (int32_t level = 1; level <= 3; ++level) {
            const int32_t size = r.levels.FaceSize(level), across = r.levels.TilesAcross(level);
            for (int32_t row = 0; row < across; ++row)
                for (int32_t column = 0; column < across; ++column) {
                    const std::string name = "tiles/" + std::to_string(level) + "/" + face + std::to_string(row) + "_" +
                                             std::to_string(column) + ".jpg";
                    expected.insert(name);
                    ++tiles;
                    ASSERT_TRUE(files.count(name)) << name;
                    int w = 0, h = 0;
                    ASSERT_TRUE(JpegSize(files.at(name), w, h)) << name;
                    // Edge tiles keep only what is left of the face. At level 3, column 2 is 636 -
                    // 2 * 256 = 124 pixels wide, while columns 0 and 1 are a full 256.
                    EXPECT_EQ(w, std::min(256, size - column * 256)) << name;
                    EXPECT_EQ(h, std::min(256, size - row * 256)) << name;
                }
        }
    // The publish's own count must match the tiles named here: 6 faces times (1 + 4 + 9) tiles
    // gives 84.
    EXPECT_EQ(r.tiles, tiles);
    std::set<std::string> present;
    for (const auto& [name, bytes] : files) present.insert(name);
    // Set equality means a stray file fails the test just as a missing one does.
    EXPECT_EQ(present, expected);

    // The marker lists exactly what is there.
    const std::string marker(files.at(kPublishMarkerName).begin(), files.at(kPublishMarkerName).end());
    std::set<std::string> listed;
    // The first line must be the fixed marker line. Every line after it is one listed path, each
    // ending in a newline.
    size_t at = marker.find('\n') + 1;
    EXPECT_EQ(marker.substr(0, at - 1), kPublishMarkerLine);
    while (at < marker.size()) {
        const size_t end = marker.find('\n', at);
        listed.insert(marker.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(listed, expected);

    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(files.at("preview.jpg"), w, h));
    EXPECT_EQ(w, 1000);  // halved to at most 1024
    EXPECT_EQ(h, 500);
    const std::string local(files.at("local.js").begin(), files.at("local.js").end());
    // The page's local fallback must be a JPEG data URL assigned to window.localPanorama inside
    // local.js.
    EXPECT_NE(local.find("window.localPanorama = \"data:image/jpeg;base64,/9j/"), std::string::npos);
    const std::string licence(files.at("pannellum/COPYING").begin(), files.at("pannellum/COPYING").end());
    EXPECT_NE(licence.find("Permission is hereby granted"), std::string::npos);
    // Nothing the page loads comes from elsewhere.
    const std::string page(files.at("index.html").begin(), files.at("index.html").end());
    // Searching for "http" catches both http and https addresses anywhere in the page.
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find("//cdn"), std::string::npos);
    // The page's cube resolution must be the publish's cubeSize, the 636 checked above.
    EXPECT_NE(page.find("\"cubeResolution\": 636"), std::string::npos);
    // Nothing but the target is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(PublishFolder, ThreadsWriteTheBytesOfOneThread) {
    TempDir dir;
    const PixelImage pano = GradientPicture(1600, 800);
    // One publish runs on a single thread and the next after SetThreadCount(0). The two folders
    // must then match name for name and byte for byte, marker included.
    SetThreadCount(1);
    ASSERT_TRUE(Publish(pano, dir.File("serial")).Ok());
    SetThreadCount(0);
    ASSERT_TRUE(Publish(pano, dir.File("parallel")).Ok());
    EXPECT_TRUE(Files(dir.path / "serial") == Files(dir.path / "parallel"));
}

TEST(PublishFolder, ReplacesOnlyFoldersItMayReplace) {
    const PixelImage pano = GradientPicture(1200, 600);
    enum class Then { Published, Refused };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;  // makes what is at the target
        Then then;
    };
    const PixelImage big = GradientPicture(4000, 2000);
    // The 1200 x 600 panorama gives no level 3, while the earlier `big` publish does. That
    // difference is what shows an older, deeper level being removed.
    const Case cases[] = {
        {"missing, with a missing parent", [](const fs::path&) {}, Then::Published},
        {"an empty folder", [](const fs::path& t) { fs::create_directories(t); }, Then::Published},
        {"an earlier publish with more levels", [&](const fs::path& t) { ASSERT_TRUE(Publish(big, t.string()).Ok()); },
         Then::Published},
        {"a folder of a person's own files",
         [](const fs::path& t) {
             fs::create_directories(t);
             WriteBytes((t / "holiday.jpg").string(), {1, 2, 3});
         },
         Then::Refused},
        {"an earlier publish with a file added",
         [&](const fs::path& t) {
             ASSERT_TRUE(Publish(pano, t.string()).Ok());
             // The added file sits inside tiles/, so a stray file is refused even when it is
             // nested below the top of the folder.
             WriteBytes((t / "tiles" / "notes.txt").string(), {1, 2, 3});
         },
         Then::Refused},
        {"an earlier publish with a folder added",
         [&](const fs::path& t) {
             ASSERT_TRUE(Publish(pano, t.string()).Ok());
             // An empty extra folder is invisible to Files, so the refusal has to come from the
             // folder itself, and the later comparison cannot see it.
             fs::create_directories(t / "extra");
         },
         Then::Refused},
        {"a marker that publish did not write",
         [](const fs::path& t) {
             fs::create_directories(t);
             // The marker's name is right but its contents are not the publish's marker line, so
             // the folder is not taken as an earlier publish.
             WriteBytes((t / kPublishMarkerName).string(), {'h', 'i', '\n'});
         },
         Then::Refused},
        {"a file", [](const fs::path& t) { WriteBytes(t.string(), {1}); }, Then::Refused},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path target = dir.path / "parent" / "site";
        // Cases named "missing" leave "parent" absent as well, so the publish must create both the
        // parent and the target.
        if (std::string(c.name).find("missing") == std::string::npos) fs::create_directories(target.parent_path());
        c.prepare(target);
        // A snapshot is taken only when the target is a folder. For the "a file" case it stays
        // empty and is never compared.
        const auto before = fs::exists(target) && fs::is_directory(target) ? Files(target) : decltype(Files(target)){};
        const PublishResult r = Publish(pano, target.string());
        if (c.then == Then::Published) {
            ASSERT_TRUE(r.Ok()) << c.name << ": " << r.reason;
            // Only the new publish's files: an older, deeper level is gone.
            EXPECT_FALSE(fs::exists(target / "tiles" / "3")) << c.name;
            EXPECT_TRUE(fs::exists(target / "tiles" / "2" / "f0_0.jpg")) << c.name;
        } else {
            EXPECT_EQ(r.status, PublishStatus::FolderRefused) << c.name;
            EXPECT_FALSE(r.reason.empty()) << c.name;
            // When the target is a plain file, only the refused status and its reason are checked.
            if (fs::is_directory(target)) {
                EXPECT_TRUE(Files(target) == before) << c.name;
            }
        }
        // No folder of the publish's own is left beside the target.
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            EXPECT_EQ(entry.path().filename(), "site") << c.name;
    }
}

TEST(PublishFolder, ALinkToAnEarlierPublishKeepsTheLink) {
    TempDir dir;
    const PixelImage pano = GradientPicture(1200, 600);
    ASSERT_TRUE(Publish(pano, dir.File("real")).Ok());
    // The link is relative ("real") and so resolves inside the temporary folder.
    fs::create_directory_symlink("real", dir.path / "link");
    const PublishResult r = Publish(GradientPicture(2000, 1000), dir.File("link"));
    ASSERT_TRUE(r.Ok()) << r.reason;
    EXPECT_TRUE(fs::is_symlink(dir.path / "link"));
    // The 2000 x 1000 panorama has three levels, so tiles/3 can only come from the new publish
    // written through the link.
    EXPECT_TRUE(fs::exists(dir.path / "real" / "tiles" / "3"));  // the larger panorama's deepest level
    // The reported folder resolves to the link's destination, not to a folder that replaced the
    // link.
    EXPECT_EQ(fs::canonical(r.folder), fs::canonical(dir.path / "real"));
}

TEST(PublishFolder, CancelledOrFailedLeavesTheTargetAsItWas) {
    TempDir dir;
    const PixelImage pano = GradientPicture(1200, 600);
    const std::string folder = dir.File("site");
    ASSERT_TRUE(Publish(pano, folder).Ok());
    // This snapshot is the state that the cancelled run and the refused run must both leave
    // untouched.
    const auto before = Files(folder);

    // Cancelled at the third question: nothing changes and nothing is left beside it.
    PublishOptions options;
    options.folder = folder;
    options.tileSize = 256;
    // Hears the fractions and answers stop at the third.
    class StopAtThird : public Progress {
    public:
        bool Advance(double f) override {
            fractions.push_back(f);
            // Returning false on the third report asks the publish to stop; earlier reports return
            // true.
            return !(stopAtThird && fractions.size() == 3);
        }
        std::vector<double> fractions;
        bool stopAtThird = true;
    } progress;
    // This is a reference into `progress`, so the clear() below empties the vector that Advance
    // keeps appending to.
    std::vector<double>& fractions = progress.fractions;
    PublishResult r = PublishPanorama(GradientPicture(2000, 1000), {}, "other.jpg", options, progress);
    EXPECT_EQ(r.status, PublishStatus::Cancelled);
    EXPECT_TRUE(Files(folder) == before);
    // Only "site" remains in the temporary folder, so no half-written folder was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    ASSERT_FALSE(fractions.empty());
    // Reports never go backwards, though equal fractions in a row are allowed.
    for (size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);

    // Run to the end, progress reaches 1.
    fractions.clear();
    progress.stopAtThird = false;
    // The same Progress object, now never stopping, sees a full publish over the existing folder;
    // its last report must be exactly 1.
    r = PublishPanorama(pano, {}, "pano.jpg", options, progress);
    ASSERT_TRUE(r.Ok());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // A folder whose parent cannot be written: refused or failed, with the reason, and the
    // published folder inside it untouched.
    if (::geteuid() != 0) {  // root writes anywhere
        ::chmod(dir.path.c_str(), 0555);
        // The parent is read-only here, so nothing beside the target can be created or renamed.
        // The mode is set back to 0755 right after the call, before any check.
        r = Publish(pano, folder);
        ::chmod(dir.path.c_str(), 0755);
        EXPECT_FALSE(r.Ok());
        EXPECT_FALSE(r.reason.empty());
        EXPECT_TRUE(Files(folder) == before);
    }
}

TEST(PublishFolder, PanoramasThatAreNotPublishedAreTold) {
    struct Case {
        int32_t width, height;
        const char* says;
    };
    const Case cases[] = {
        {1000, 400, "not a 360 x 180 degree panorama"},
        {1000, 1000, "not a 360 x 180 degree panorama"},
        {510, 255, "too small"},
        {0, 0, "not a 360 x 180 degree panorama"},
    };
    for (const Case& c : cases) {
        std::string reason;
        // Each case gets a fresh `reason`, so a phrase left over from an earlier case cannot
        // satisfy the search.
        EXPECT_FALSE(PanoramaPublishable(c.width, c.height, reason)) << c.width << " x " << c.height;
        // The 510 x 255 case is exactly 2:1 and still fails as "too small", while 512 x 256 passes
        // below, so the size limit lies between those widths. A 0 x 0 picture is reported as not a
        // panorama rather than as too small.
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
    }
    std::string reason;
    EXPECT_TRUE(PanoramaPublishable(512, 256, reason));
    EXPECT_TRUE(PanoramaPublishable(1001, 500, reason));  // within a pixel of 2:1
}

}  // namespace
}  // namespace rr
