// The saved panorama from values to file: the type by the name's ending (checked before the
// render's time is spent), the 16-bit TIFF from the render's own values, the width asked for,
// and nothing written when the render is cancelled or the file cannot be made.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/set_plan.h"
#include "core/fisheye/sample_scene.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"
#include "core/formats/panorama_file.h"
#include "core/render/render_file.h"
#include "core/settings/settings.h"

namespace fs = std::filesystem;

namespace rr {
namespace {

// The 260 x 180 sample set, its plan, and a request for its render into a file.
struct SampleSet {
    SampleLens lens = MakeSampleLens(260, 180);
    Settings settings;
    std::array<PixelImage, 3> pictures;
    int32_t N = lens.side;
    SetPlan plan;
    SampleSet() {
        settings.live = SampleSettings(lens, DefaultSettings("."));
        for (int k = 0; k < 3; ++k) RenderSamplePicture(lens, k, pictures[size_t(k)]);
        plan = PlanCompiledSet(settings, N);
    }
    RenderFileRequest Request(int32_t width, const std::string& path) const {
        RenderFileRequest request;
        request.source.frame = {
            N,          settings.live.fisheyeMode, settings.live.savedShiftX, settings.live.savedShiftY, lens.width,
            lens.height};
        for (int k = 0; k < 3; ++k) request.source.pictures[size_t(k)] = &pictures[size_t(k)];
        request.values = RenderValuesOf(plan, N);
        request.width = width;
        request.path = path;
        return request;
    }
};

TEST(RenderPanoramaToFile, WritesByTheEndingAndNothingOnFailure) {
    const SampleSet set;
    const int32_t N = set.N;
    ASSERT_TRUE(set.plan.complete);

    const fs::path dir = fs::temp_directory_path() / ("rr_render_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        int32_t width;
        bool cancel;
        bool ok;
        int32_t written;  // width of the file; 0: no file
    } const cases[] = {
        {"pano.jpg", 0, false, true, 2 * N},  {"wide.JPG", 400, false, true, 400},
        {"deep.tif", 0, false, true, 2 * N},  {"pano.png", 0, false, false, 0},
        {"cancelled.jpg", 0, true, false, 0}, {"missing/pano.jpg", 0, false, false, 0},
        {"odd.jpg", 401, false, false, 0},
    };
    for (const Case& c : cases) {
        RenderFileRequest request = set.Request(c.width, (dir / c.name).string());
        // Counts the reports, keeps the last, and answers stop when the case cancels.
        class Reports : public Progress {
        public:
            explicit Reports(bool cancel) : cancel_(cancel) {}
            bool Advance(double f) override {
                ++count;
                last = f;
                return !cancel_;
            }
            int count = 0;
            double last = 0.0;

        private:
            bool cancel_;
        } progress(c.cancel);
        const RenderFileOutcome out = RenderPanoramaToFile(request, progress);
        const int reports = progress.count;
        const double last = progress.last;
        EXPECT_EQ(out.ok, c.ok) << c.name << ": " << out.reason;
        std::vector<uint8_t> bytes;
        const bool exists = ReadWholeFile(request.path, bytes);
        EXPECT_EQ(exists, c.written > 0) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(out.reason.empty()) << c.name;
            EXPECT_EQ(out.cancelled, c.cancel) << c.name;
            // A type the name does not give is said before anything is rendered.
            if (std::string(c.name) == "pano.png") {
                EXPECT_TRUE(out.writeFailed);
                EXPECT_NE(out.reason.find(".jpg"), std::string::npos) << out.reason;
                EXPECT_EQ(reports, 0);
            }
            continue;
        }
        EXPECT_EQ(out.width, c.written) << c.name;
        EXPECT_DOUBLE_EQ(last, 1.0) << c.name;
        if (std::string(c.name).ends_with(".tif")) {
            // 16 bits a channel from the render's own values: many samples are no widened byte.
            ASSERT_GT(bytes.size(), size_t(6) * size_t(c.written) * size_t(c.written / 2)) << c.name;
            EXPECT_TRUE(bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42);
            size_t fine = 0;
            for (size_t i = 8; i + 1 < bytes.size(); i += 2) fine += bytes[i] != bytes[i + 1];
            EXPECT_GT(fine, size_t(c.written) * size_t(c.written / 2)) << c.name;
            continue;
        }
        DecodedPicture pic;
        ASSERT_TRUE(DecodePicture(pic, bytes)) << c.name;
        EXPECT_EQ(pic.image.width, c.written) << c.name;
        EXPECT_EQ(pic.image.height, c.written / 2) << c.name;
    }
    fs::remove_all(dir);
}

// A JPEG is encoded while the render makes its rows, never holding the whole panorama: the file
// must be the one the whole panorama gives (logo stamped, then encoded), for heights that are
// and are not a multiple of the encoder's 8-row blocks, with a logo band low or taller than the
// panorama, and with the shot's metadata.
TEST(RenderPanoramaToFile, AJpegMadeInBandsIsTheWholePanoramasFile) {
    const SampleSet set;
    const int32_t N = set.N;
    ASSERT_TRUE(set.plan.complete);
    const fs::path dir = fs::temp_directory_path() / ("rr_render_bands_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string shot = (dir / "no-such-shot.jpg").string();

    auto logoOf = [&](int32_t w, int32_t h) {
        LogoState logo;
        if (w == 0) return logo;
        PixelImage picture;
        picture.Allocate(w, h + 2);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) picture.At(x, y) = 0x00C08040u + uint32_t(x ^ y);
        picture.height = h;
        Engine e;
        e.W = 2 * N;
        PickLogo(logo, picture);
        BuildLogoBand(e, logo);
        return logo;
    };
    struct Case {
        int32_t width;         // 0: 2 N
        int32_t logoW, logoH;  // 0: no logo
        bool metadata;
    } const cases[] = {{0, 0, 0, false}, {0, 160, 20, false}, {332, 160, 20, true}, {250, 40, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " logo " << c.logoW << "x" << c.logoH);
        const LogoState logo = logoOf(c.logoW, c.logoH);
        RenderFileRequest request = set.Request(c.width, (dir / "bands.jpg").string());
        request.logo = c.logoW > 0 ? &logo : nullptr;
        if (c.metadata) request.file.metadataShot = &shot;
        const RenderFileOutcome out = RenderPanoramaToFile(request);
        ASSERT_TRUE(out.ok) << out.reason;

        RenderOptions options;
        options.width = c.width;
        RenderResult whole = RenderPanorama(request.source, request.values, options);
        ASSERT_TRUE(whole.ok) << whole.reason;
        if (request.logo) StampLogoOnto(whole.image, logo);
        std::string reason;
        const std::string wholePath = (dir / "whole.jpg").string();
        ASSERT_TRUE(WritePanoramaFile(whole.image, wholePath, request.file, reason)) << reason;

        std::vector<uint8_t> a, b;
        ASSERT_TRUE(ReadWholeFile(request.path, a));
        ASSERT_TRUE(ReadWholeFile(wholePath, b));
        EXPECT_TRUE(a == b);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rr
