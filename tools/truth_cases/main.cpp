// truth_cases: sets of a known scene, rendered through a fisheye with known values, and the
// measures of a panorama against that scene. The scripts beside it make the scenes
// (scenes.sh), run Hugin on a set (hugin.sh) and run the whole table (run.sh).
//
//   truth_cases cases
//   truth_cases scene grid|clouds|sample --size WxH -o FILE.png
//   truth_cases render --scene SCENE --case CASE --size WxH -o DIR [--sub N]
//   truth_cases psnr PANORAMA SCENE [--regions] [--ideal FILE.png]
//   truth_cases markers PANORAMA [--list]
//   truth_cases pto DIR true|nominal
//
// Errors are one line naming the file and the reason; exit 1 for a file that cannot be read
// or written, 2 for bad arguments.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fisheye/cutout.h"
#include "core/fisheye/detect.h"
#include "core/settings/settings.h"
#include "tools/truth_cases/cases.h"
#include "tools/truth_cases/measure.h"
#include "tools/truth_cases/picture_io.h"
#include "tools/truth_cases/render.h"
#include "tools/truth_cases/scene.h"
#include "tools/truth_cases/set_files.h"

namespace fs = std::filesystem;
using namespace truth;

namespace {

// Code 1 is for a file that cannot be read or written, code 2 for bad arguments.
constexpr int kExitFailed = 1, kExitUsage = 2;

const char kUsage[] =
    "usage: truth_cases cases\n"
    "       truth_cases scene grid|clouds|sample --size WxH -o FILE.png\n"
    "       truth_cases render --scene SCENE --case CASE --size WxH -o DIR [--sub N]\n"
    "       truth_cases psnr PANORAMA SCENE [--regions] [--ideal FILE.png]\n"
    "       truth_cases markers PANORAMA [--list]\n"
    "       truth_cases pto DIR true|nominal\n";

// Prints "subject: reason" on stderr and returns the code, so callers can write return Fail(...).
int Fail(const std::string& subject, const std::string& reason, int code = kExitFailed) {
    std::fprintf(stderr, "%s: %s\n", subject.c_str(), reason.c_str());
    return code;
}

bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    // sscanf must fill exactly three fields. Any character after the second number fills extra,
    // making four fields, and is rejected. The separator must be x or X. So "1200x900" passes,
    // while "1200x900px" and "1200 900" fail.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    // Each side must be between 16 and 32767.
    if (a < 16 || b < 16 || a > 32767 || b > 32767) return false;
    w = a;
    h = b;
    return true;
}

// Options of the form --name VALUE and positional words.
struct Args {
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> flags;
    std::string error;
    bool Has(const std::string& flag) const {
        for (const auto& f : flags)
            if (f == flag) return true;
        return false;
    }
    // Returns the first value given for the name. An absent option and one given an empty value
    // both come back as "", and callers treat both as not given.
    std::string Get(const std::string& name) const {
        for (const auto& o : options)
            if (o.first == name) return o.second;
        return "";
    }
};

// Walks argv from first. A word longer than one character that starts with '-' must be a listed
// valued option or switch, otherwise parsing stops with an error. A valued option always takes the
// next argument, even one starting with '-'. A lone "-" is kept as a positional word. Repeated
// options are all stored.
Args ParseArgs(int argc, char** argv, int first, const std::vector<std::string>& valued,
               const std::vector<std::string>& switches) {
    Args a;
    for (int i = first; i < argc; ++i) {
        const std::string w = argv[i];
        if (w.size() > 1 && w[0] == '-') {
            bool known = false;
            for (const auto& v : valued)
                if (w == v) {
                    // A valued option given as the last argument has no value.
                    if (i + 1 >= argc) {
                        a.error = w + " needs a value";
                        return a;
                    }
                    a.options.push_back({w, argv[++i]});
                    known = true;
                }
            for (const auto& s : switches)
                if (w == s) {
                    a.flags.push_back(w);
                    known = true;
                }
            if (!known) {
                a.error = "unknown option '" + w + "'";
                return a;
            }
        } else {
            a.words.push_back(w);
        }
    }
    return a;
}

// FNV-1a of the file's bytes, so that a set knows which scene file it was rendered from.
bool Fingerprint(const std::string& path, std::string& out) {
    // Reads the file in 64 KiB chunks. Each byte is XORed into the hash before the multiply, in
    // FNV-1a order.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint64_t h = 1469598103934665603ull;
    unsigned char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        for (size_t i = 0; i < n; ++i) h = (h ^ buffer[i]) * 1099511628211ull;
    std::fclose(f);
    char text[32];
    // Written as 16 zero-padded hex digits.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    out = text;
    return true;
}

bool ReadScene(const std::string& path, LinearImage& scene, std::string& error) {
    Rgb8 picture;
    if (!ReadPicture(path, picture, error)) return false;
    // Only a picture exactly twice as wide as it is tall is accepted, for example 4096 x 2048.
    if (picture.width != 2 * picture.height) {
        error = std::to_string(picture.width) + " x " + std::to_string(picture.height) + " is not a 2:1 scene";
        return false;
    }
    scene = ToLinear(picture);
    return true;
}

int RunCases() {
    // The name is padded to 14 columns so the descriptions line up.
    for (const CaseSpec& c : Cases()) std::printf("%-14s %s\n", c.name.c_str(), c.about.c_str());
    return 0;
}

int RunScene(int argc, char** argv) {
    // Words and options are read from argv[2] on, after the command word.
    const Args a = ParseArgs(argc, argv, 2, {"--size", "-o"}, {});
    if (!a.error.empty()) return Fail("scene", a.error, kExitUsage);
    SyntheticScene kind;
    int32_t w = 0, h = 0;
    if (a.words.size() != 1 || !ParseSyntheticScene(a.words[0], kind))
        return Fail("scene", "name one of grid, clouds, sample", kExitUsage);
    // The width must be exactly twice the height, for example 4096x2048.
    if (!ParseSize(a.Get("--size"), w, h) || w != 2 * h)
        return Fail("scene", "--size needs W x H with W = 2 H", kExitUsage);
    const std::string out = a.Get("-o");
    if (out.empty()) return Fail("scene", "missing -o FILE.png", kExitUsage);
    std::string error;
    if (!WritePng(ToCodes(PaintScene(kind, w, h)), out, error)) return Fail(out, error);
    return 0;
}

int RunRender(int argc, char** argv) {
    const Args a = ParseArgs(argc, argv, 2, {"--scene", "--case", "--size", "-o", "--sub"}, {});
    if (!a.error.empty()) return Fail("render", a.error, kExitUsage);
    const std::string scenePath = a.Get("--scene"), dir = a.Get("-o");
    const CaseSpec* spec = FindCase(a.Get("--case"));
    int32_t w = 0, h = 0;
    if (scenePath.empty() || dir.empty()) return Fail("render", "needs --scene SCENE and -o DIR", kExitUsage);
    if (!spec)
        return Fail("render", "unknown case '" + a.Get("--case") + "' (truth_cases cases lists them)", kExitUsage);
    // Example: 1200x900 passes (a difference of 300); 1201x900 fails because 301 is odd.
    if (!ParseSize(a.Get("--size"), w, h) || w < h || (w - h) % 2 != 0)
        return Fail("render", "--size needs W x H, W >= H, W - H even", kExitUsage);
    // --sub defaults to 4. atoi gives 0 for text that is not a number, and the range check below
    // then rejects it.
    const int sub = a.Get("--sub").empty() ? 4 : std::atoi(a.Get("--sub").c_str());
    if (sub < 1 || sub > 16) return Fail("render", "--sub needs 1 to 16", kExitUsage);

    SetOrigin origin;
    origin.scene = scenePath;
    origin.caseName = spec->name;
    origin.caseAbout = spec->about;
    origin.supersampling = sub;
    // The fingerprint is stored in the truth text, so a changed scene file makes the cache check
    // below fail.
    if (!Fingerprint(scenePath, origin.sceneFingerprint)) return Fail(scenePath, "cannot be read");
    std::string error;
    LinearImage scene;
    if (!ReadScene(scenePath, scene, error)) return Fail(scenePath, error);
    origin.sceneWidth = scene.width;
    origin.sceneHeight = scene.height;

    const SetTruth set = SetFor(*spec, w, h);
    const ProgramValues values = TrueProgramValues(set);
    const std::string truthText = TruthText(set, origin, values);
    const fs::path d(dir);
    const std::string truthPath = (d / "truth.txt").string();
    std::string old;
    // A set rendered from the same scene file with the same values keeps its pictures; its
    // records are written anew all the same (they are cheap, and their rules may change).
    const bool cached = ReadText(truthPath, old) && old == truthText && fs::exists(d / "fish_0003.jpg") &&
                        fs::exists(d / "hugin" / "fish_0003.png");
    std::error_code ec;
    // When the cache does not hold, the old truth.txt is removed first. The new one is written
    // only after all pictures exist, so an interrupted render never leaves a set that would count
    // as cached later.
    if (!cached) fs::remove(truthPath, ec);
    // The empty name creates d itself. Errors are collected in ec and ignored; only the hugin
    // check below stops on a failure.
    for (const char* folder : {"", "default", "true", "hugin"}) fs::create_directories(d / folder, ec);
    if (!fs::is_directory(d / "hugin")) return Fail(dir, "cannot create the folder");

    std::array<std::string, 3> files;
    // The files are named fish_0001.jpg to fish_0003.jpg.
    for (int k = 0; k < 3; ++k) files[size_t(k)] = (d / ("fish_000" + std::to_string(k + 1) + ".jpg")).string();
    double seconds = 0;
    // The timing covers rendering and writing the three JPEG files only.
    if (!cached) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 3; ++k)
            if (!WriteJpeg(RenderPicture(scene, set, k, sub), origin.jpegQuality, files[size_t(k)], error))
                return Fail(files[size_t(k)], error);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // The program's nominal start: the defaults with the window and lens value of its own
    // circle detection, as auto lock would set them.
    rr::CircleDetection detection;
    std::string file;
    // Detection runs on the JPEG files on disk in landscape mode, even when the set is cached, so
    // the default record always matches the pictures.
    if (!rr::DetectFisheyeCircleInFiles(files, rr::kFisheyeLandscape, detection, file, error)) return Fail(file, error);
    // Places an h x h window on the detected centre; its shifts become the default record's saved
    // shift.
    const rr::SquareWindow window = rr::WindowOnDetectedCentre(detection.cx, detection.cy, h, h);
    rr::SettingsRecord def = rr::DefaultSettings("");
    def.savedShiftX = window.shiftX;
    def.savedShiftY = window.shiftY;
    def.savedZoom = detection.zoom;
    def.autoLock = 0;
    const rr::SettingsRecord rec = TrueRecord(values);
    const std::string cam = CameraFileText(set, values);
    // Writes three records: default/ gets the nominal start, while true/ and d itself get the true
    // values. The first write that fails ends the command.
    for (const auto& [path, record] :
         {std::pair{d / "default" / rr::kSettingsFileName, def}, std::pair{d / "true" / rr::kSettingsFileName, rec},
          std::pair{d / rr::kSettingsFileName, rec}})
        if (!rr::WriteSettingsRecord(record, path.string(), &error)) return Fail(path.string(), error);
    // The same camera text goes to true/ and to d.
    for (const fs::path& path : {d / "true" / "HV_ST.CAM", d / "HV_ST.CAM"})
        if (!WriteText(cam, path.string(), error)) return Fail(path.string(), error);
    // A cached set stops here, after its records are written again and before the Hugin pictures
    // and the truth text.
    if (cached) {
        std::printf("%s: cached\n", dir.c_str());
        return 0;
    }

    // Hugin's pictures: the square the default window cuts, black outside the picture,
    // decoded from the JPEG files as every stitcher reads them.
    for (int k = 0; k < 3; ++k) {
        Rgb8 decoded, square;
        if (!ReadPicture(files[size_t(k)], decoded, error)) return Fail(files[size_t(k)], error);
        square.Allocate(h, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < h; ++x) {
                // Output pixel (x, y) is taken from source (x + shiftX, y + shiftY); source points
                // outside the w x h picture are skipped.
                const int32_t sx = x + window.shiftX, sy = y + window.shiftY;
                if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                std::memcpy(square.Pixel(x, y), decoded.Pixel(sx, sy), 3);
            }
        const std::string path = (d / "hugin" / ("fish_000" + std::to_string(k + 1) + ".png")).string();
        if (!WritePng(square, path, error)) return Fail(path, error);
    }
    // truth.txt is written last, so its presence with matching text marks a complete set for the
    // cache check.
    if (!WriteText(truthText, truthPath, error)) return Fail(truthPath, error);
    std::printf("%s: rendered in %.1f s\n", dir.c_str(), seconds);
    return 0;
}

bool ReadIdeal(const std::string& scenePath, int32_t width, int32_t height, Rgb8& ideal, std::string& error) {
    LinearImage scene;
    if (!ReadScene(scenePath, scene, error)) return false;
    // Resamples the scene to the panorama's size and converts it back to 8-bit codes.
    ideal = ToCodes(ResampleScene(scene, width, height));
    return true;
}

int RunPsnr(int argc, char** argv) {
    const Args a = ParseArgs(argc, argv, 2, {"--ideal"}, {"--regions"});
    if (!a.error.empty()) return Fail("psnr", a.error, kExitUsage);
    if (a.words.size() != 2) return Fail("psnr", "give PANORAMA SCENE", kExitUsage);
    Rgb8 pano, ideal;
    std::string error;
    if (!ReadPicture(a.words[0], pano, error)) return Fail(a.words[0], error);
    // The panorama must be 2:1, and the ideal picture is made at exactly its size.
    if (pano.width != 2 * pano.height) return Fail(a.words[0], "is not a 2:1 panorama");
    if (!ReadIdeal(a.words[1], pano.width, pano.height, ideal, error)) return Fail(a.words[1], error);
    const std::string idealPath = a.Get("--ideal");
    // The ideal picture is written before any measure, if --ideal was given.
    if (!idealPath.empty() && !WritePng(ideal, idealPath, error)) return Fail(idealPath, error);
    std::printf("psnr %.3f\n", BandPsnr(pano, ideal));
    // With --regions, also prints the mean absolute error for each region from ShotMiddles.
    if (a.Has("--regions"))
        for (const Region& r : ShotMiddles()) std::printf("mae %s %.3f\n", r.name.c_str(), RegionMae(pano, ideal, r));
    return 0;
}

int RunMarkers(int argc, char** argv) {
    const Args a = ParseArgs(argc, argv, 2, {}, {"--list"});
    // A parse error and a wrong word count give the same usage message.
    if (!a.error.empty() || a.words.size() != 1) return Fail("markers", "give PANORAMA", kExitUsage);
    Rgb8 pano;
    std::string error;
    if (!ReadPicture(a.words[0], pano, error)) return Fail(a.words[0], error);
    if (pano.width != 2 * pano.height) return Fail(a.words[0], "is not a 2:1 panorama");
    const MarkerReport r = FindMarkers(pano);
    std::printf(
        "markers found %d/%d rms %.3f px worst %.3f px turn %.3f deg heading %+.3f tilt %.3f rms-after-turn %.3f px\n",
        r.found, r.expected, r.rms, r.worst, r.turnDeg, r.turnHeading, r.turnTilt, r.rmsAfterTurn);
    if (a.Has("--list"))
        for (const MarkerReport::Offset& o : r.offsets)
            std::printf("marker %.1f %.1f found %+.3f %+.3f px (right, down)\n", o.heading, o.elevation, o.dx, o.dy);
    return 0;
}

int RunPto(int argc, char** argv) {
    const Args a = ParseArgs(argc, argv, 2, {}, {});
    if (!a.error.empty() || a.words.size() != 2 || (a.words[1] != "true" && a.words[1] != "nominal"))
        return Fail("pto", "give DIR true|nominal", kExitUsage);
    const fs::path d(a.words[0]);
    std::string text, error;
    const std::string truthPath = (d / "truth.txt").string();
    if (!ReadText(truthPath, text)) return Fail(truthPath, "cannot be read");
    SetTruth set;
    if (!SetFromTruth(ParseTruthText(text), set, error)) return Fail(truthPath, error);
    const std::string recordPath = (d / "default" / rr::kSettingsFileName).string();
    std::string bytes;
    // The record must have exactly kSettingsFileSize bytes before DeserializeSettings reads the
    // raw buffer.
    if (!ReadText(recordPath, bytes) || bytes.size() != rr::kSettingsFileSize)
        return Fail(recordPath, "is not a 608-byte settings record");
    const rr::SettingsRecord def = rr::DeserializeSettings(reinterpret_cast<const uint8_t*>(bytes.data()));
    HuginCrop crop;
    crop.x = def.savedShiftX;
    crop.y = def.savedShiftY;
    crop.side = set.height;
    // The saved zoom is taken as a fraction of half the height. Example: zoom 0.92 at 900 rows
    // gives a radius of 414 px.
    crop.detectedRadius = double(def.savedZoom) * set.height / 2.0;
    std::string pto;
    // The word "true" selects the true values; "nominal" passes false.
    if (!HuginProject(set, crop, a.words[1] == "true", pto, error)) return Fail(truthPath, error);
    std::fputs(pto.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command, the usage goes to stderr with exit code 2. With --help or -h, it goes to
    // stdout with exit code 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : 0;
    }
    const std::string command = argv[1];
    if (command == "cases") return RunCases();
    if (command == "scene") return RunScene(argc, argv);
    if (command == "render") return RunRender(argc, argv);
    if (command == "psnr") return RunPsnr(argc, argv);
    if (command == "markers") return RunMarkers(argc, argv);
    if (command == "pto") return RunPto(argc, argv);
    // The message for an unknown command includes the full usage text.
    return Fail("truth_cases", "unknown command '" + command + "'\n" + kUsage, kExitUsage);
}
