// reriradi-cli sample: a synthetic fisheye set and the settings that compile it.

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_common.h"
#include "cli/commands.h"
#include "core/fisheye/sample_scene.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/jpeg_encoder.h"
#include "core/image/pixel_image.h"

namespace fs = std::filesystem;

namespace rr::cli {

namespace {

// Printed for help; its size rules are the ones checked after the arguments are read.
const char kUsage[] =
    "usage: reriradi-cli sample [--size WxH] DIR\n"
    "\n"
    "Writes a synthetic fisheye set into DIR (created when missing): fish_0001.jpg,\n"
    "fish_0002.jpg and fish_0003.jpg, an analytic scene seen through an equidistant circular\n"
    "fisheye, the camera turned 120 degrees to the right between shots, and HV_ST.INI with the\n"
    "settings that compile it (window, lens, distances, start places).\n"
    "  --size WxH  picture size in pixels (default 1600x1200); W >= H >= 64 and W - H even;\n"
    "              a height divisible by 6 places the strips to the pixel\n";

// Splits at the first 'x' or 'X', and both sides must parse as numbers: "800x600" gives w 800 and
// h 600, while "800" or "x600" fails.
bool ParseSize(const std::string& text, int& w, int& h) {
    const size_t x = text.find_first_of("xX");
    return x != std::string::npos && ParseInt(text.substr(0, x), w) && ParseInt(text.substr(x + 1), h);
}

}  // namespace

// Reads the options and one folder, checks the size, then writes three pictures and the settings
// file, stopping at the first failure with that failure's exit code.
int RunSample(int argc, char** argv, int first) {
    Args args(argc, argv, first);
    if (args.WantsHelp()) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    int width = 1600, height = 1200;
    std::vector<std::string> dirs;
    while (!args.Done()) {
        const std::string a = args.Next();
        if (a == "--size") {
            if (args.Done()) return Fail("sample", "--size needs WxH", kExitUsage);
            const std::string v = args.Next();
            if (!ParseSize(v, width, height)) return Fail("sample", "--size needs WxH, not '" + v + "'", kExitUsage);
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail("sample", "unknown option '" + a + "'", kExitUsage);
        } else {
            dirs.push_back(a);
        }
    }
    // Exactly one folder: none or two both end with a usage error.
    if (dirs.size() != 1) return Fail("sample", "give one folder (try --help)", kExitUsage);
    // The product is taken in 64 bits so a large W times H cannot overflow int before the limit
    // test; 1600x1200 passes with W - H = 400, even.
    if (height < 64 || width < height || (width - height) % 2 != 0 || width > kMaxDecodeSide ||
        int64_t(width) * height > kMaxDecodePixels)
        return Fail("sample",
                    "unsuitable size " + std::to_string(width) + "x" + std::to_string(height) +
                        " (W >= H >= 64, W - H even, at most 32767 wide)",
                    kExitUsage);

    const std::string dir = dirs[0];
    std::error_code ec;
    // The error from creating is ignored; whether the path is a folder afterwards decides, so an
    // existing folder is fine.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return Fail(dir, "cannot create the folder");

    // One lens serves both the rendering and the settings, so the pictures and the settings file
    // describe the same geometry.
    const SampleLens lens = MakeSampleLens(width, height);
    for (int k = 0; k < 3; ++k) {
        PixelImage picture;
        RenderSamplePicture(lens, k, picture);
        char name[32];
        // Shot k is numbered from 1: k = 0 gives fish_0001.jpg.
        std::snprintf(name, sizeof name, "fish_%04d.jpg", k + 1);
        const std::string path = (fs::path(dir) / name).string();
        std::string error;
        // A failed write stops at once and leaves any earlier pictures in place.
        if (!SaveJpeg(picture, path, 95, &error)) return Fail(path, error.empty() ? "cannot be written" : error);
    }
    const std::string absDir = fs::absolute(dir, ec).lexically_normal().string();
    // The defaults are built for the folder's absolute, normalized path, and the sample lens's
    // values are laid over them.
    const SettingsRecord rec = SampleSettings(lens, DefaultSettings(absDir));
    const std::string ini = (fs::path(dir) / kSettingsFileName).string();
    if (!WriteSettingsRecord(rec, ini)) return Fail(ini, "cannot be written");
    return kExitOk;
}

}  // namespace rr::cli
