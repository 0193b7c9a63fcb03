// align_cases: how close the automatic alignment comes to the truth. Sample sets with a known
// scene are rendered with the departures real shots have (turned, tilted, rolled, another
// lens field, exposure, circle off-centre); each is compiled with the default values, with
// the automatic alignment, and with the values of a slow search that knows the scene (from
// the default values, every value swept over a grid — positions +-4 px, rotations +-1 degree
// by 0.1 then 0.01, distances +-0.03 by 0.003, each shot's circle centre +-6 px by 1 then
// +-0.4 by 0.2, its pitch and roll +-1.5 degrees by 0.25 then +-0.2 by 0.1, brightness
// offsets +-24 by 3 then 1 — the panorama compiled and compared with the scene for each; up
// to three rounds, until nothing improves). Prints a Markdown table of the PSNR against the
// scene.
//
// usage: align_cases [N] [case...]      (N = square side, default 400; cases by number)
//
// ALIGN_QUICK=1 leaves the slow search out (its column then repeats the default).
// ALIGN_TRUTH=1 prints (stderr) the overlap mismatch and the PSNR of the case's own departures
// as engine values (the ideal rig's alignment plus each shot's yaw, circle centre, pitch and
// roll), to tell the search's faults from the model's.
// ALIGN_EXH_CACHE=file keeps the slow search's results in `file` (one line per N and case;
// they depend on the scene and the engine, not on the automatic alignment): a case found
// there is not searched again.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/auto_align.h"
#include "core/engine/engine.h"
#include "core/engine/pipeline.h"
#include "core/engine/seams.h"
#include "core/fisheye/open_set.h"
#include "core/fisheye/sample_scene.h"
#include "core/image/numerics.h"

using namespace rr;

namespace {

struct Case {
    const char* name;
    std::array<SampleShot, 3> shots;  // slot 1, 2, 3
};

SampleShot Shot(double yaw, double pitch, double roll, double field, double exposure, double cdx, double cdy) {
    SampleShot s;
    s.yaw = yaw;
    s.pitch = pitch;
    s.roll = roll;
    s.fieldScale = field;
    s.exposure = exposure;
    s.centreDx = cdx;
    s.centreDy = cdy;
    return s;
}

std::vector<Case> Cases() {
    const SampleShot ideal;
    return {
        {"ideal rig", {ideal, ideal, ideal}},
        {"yaw +2 / -2 deg (shots 2, 3)", {ideal, Shot(2, 0, 0, 1, 1, 0, 0), Shot(-2, 0, 0, 1, 1, 0, 0)}},
        {"pitch +1 / -1 deg (shots 2, 3)", {ideal, Shot(0, 1, 0, 1, 1, 0, 0), Shot(0, -1, 0, 1, 1, 0, 0)}},
        {"roll +1 / -1 / +0.5 deg",
         {Shot(0, 0, 1, 1, 1, 0, 0), Shot(0, 0, -1, 1, 1, 0, 0), Shot(0, 0, 0.5, 1, 1, 0, 0)}},
        {"lens field +2 %", {Shot(0, 0, 0, 1.02, 1, 0, 0), Shot(0, 0, 0, 1.02, 1, 0, 0), Shot(0, 0, 0, 1.02, 1, 0, 0)}},
        {"lens field -2 %", {Shot(0, 0, 0, 0.98, 1, 0, 0), Shot(0, 0, 0, 0.98, 1, 0, 0), Shot(0, 0, 0, 0.98, 1, 0, 0)}},
        {"exposure 1.00 / 1.15 / 0.85", {ideal, Shot(0, 0, 0, 1, 1.15, 0, 0), Shot(0, 0, 0, 1, 0.85, 0, 0)}},
        {"circle centre (+5, 0) / (0, -5) px", {ideal, Shot(0, 0, 0, 1, 1, 5, 0), Shot(0, 0, 0, 1, 1, 0, -5)}},
        {"all together",
         {Shot(0, 0.5, 0.5, 1.01, 1.0, 2, -2), Shot(1.5, -1, -1, 1.01, 1.12, -3, 4),
          Shot(-2, 1, 0.8, 1.01, 0.87, 5, 1)}},
    };
}

struct Bench {
    Settings settings;
    SampleLens lens;
    Engine loaded;  // the set as loaded, before the steps after loading
};

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Compiles the loaded set with `stitch` in place of the automatic stitching (empty: the
// program's own steps) and returns the PSNR against the scene.
double Compile(const Bench& b, Settings& settings, const std::function<void(Engine&)>& stitch, Engine* out = nullptr) {
    Engine e = b.loaded;
    e.settings = &settings;
    OpenSetCalls calls;
    if (stitch) calls.stitch = [&] { stitch(e); };
    CompileLoadedSet(e, settings, calls);
    const double psnr = ScenePsnr(e.panorama);
    if (out) *out = e;
    return psnr;
}

// The slow search that knows the scene: sweeps every value over its grid, keeps the best
// PSNR, round after round.
AlignValues Exhaustive(const Bench& b, Settings& settings, AlignValues v, double& bestPsnr, int& compiles) {
    auto psnrOf = [&](const AlignValues& t) {
        ++compiles;
        return Compile(b, settings, [&](Engine& e) { ApplyAlignment(e, t); });
    };
    bestPsnr = psnrOf(v);
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        auto sweep = [&](auto get, double from, double to, double step) {
            AlignValues best = v;
            for (double x = from; x <= to + step / 2; x += step) {
                AlignValues t = v;
                get(t, x);
                const double p = psnrOf(t);
                if (p > bestPsnr + 1e-9) {
                    bestPsnr = p;
                    best = t;
                    changed = true;
                }
            }
            v = best;
        };
        const int32_t x2 = v.X2, y2 = v.Y2, x3 = v.X3, y3 = v.Y3;
        sweep([](AlignValues& t, double x) { t.X2 = int32_t(x); }, x2 - 4, x2 + 4, 1);
        sweep([](AlignValues& t, double x) { t.Y2 = int32_t(x); }, y2 - 4, y2 + 4, 1);
        sweep([](AlignValues& t, double x) { t.X3 = int32_t(x); }, x3 - 4, x3 + 4, 1);
        sweep([](AlignValues& t, double x) { t.Y3 = int32_t(x); }, y3 - 4, y3 + 4, 1);
        for (int k = 0; k < 3; ++k) {
            const double r = v.rotation[k];
            sweep([k](AlignValues& t, double x) { t.rotation[k] = float(std::nearbyint(x * 100) / 100); }, r - 1.0,
                  r + 1.0, 0.1);
            const double r2 = v.rotation[k];
            sweep([k](AlignValues& t, double x) { t.rotation[k] = float(std::nearbyint(x * 100) / 100); }, r2 - 0.05,
                  r2 + 0.05, 0.01);
        }
        const double h = v.distHorz, vv = v.distVert;
        sweep([](AlignValues& t, double x) { t.distHorz = float(std::nearbyint(x * 1000) / 1000); }, h - 0.03, h + 0.03,
              0.003);
        sweep([](AlignValues& t, double x) { t.distVert = float(std::nearbyint(x * 1000) / 1000); }, vv - 0.03,
              vv + 0.03, 0.003);
        // What the stitching takes back of each shot: the circle's centre, pitch and roll.
        for (int k = 0; k < 3; ++k) {
            auto shotValue = [&](float(AlignValues::*field)[3], double wide, double wideStep, double fine,
                                 double fineStep) {
                const double x0 = (v.*field)[k];
                sweep([k, field](AlignValues& t, double x) { (t.*field)[k] = float(std::nearbyint(x * 100) / 100); },
                      x0 - wide, x0 + wide, wideStep);
                const double x1 = (v.*field)[k];
                sweep([k, field](AlignValues& t, double x) { (t.*field)[k] = float(std::nearbyint(x * 100) / 100); },
                      x1 - fine, x1 + fine, fineStep);
            };
            shotValue(&AlignValues::centreX, 6, 1, 0.4, 0.2);
            shotValue(&AlignValues::centreY, 6, 1, 0.4, 0.2);
            shotValue(&AlignValues::pitch, 1.5, 0.25, 0.2, 0.1);
            shotValue(&AlignValues::roll, 1.5, 0.25, 0.2, 0.1);
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t o = v.brightnessOffset[k];
            sweep([k](AlignValues& t, double x) { t.brightnessOffset[k] = int32_t(x); }, o - 24, o + 24, 3);
            const int32_t o2 = v.brightnessOffset[k];
            sweep([k](AlignValues& t, double x) { t.brightnessOffset[k] = int32_t(x); }, o2 - 2, o2 + 2, 1);
        }
        if (!changed) break;
    }
    return v;
}

// A line of the cache: "N case psnr compiles values...".
bool ReadCached(const char* path, int32_t N, size_t ci, double& psnr, int& compiles, std::string& values) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[1024];
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        int n = 0, c = 0, used = 0, k = 0;
        double p = 0;
        if (std::sscanf(line, "%d %d %lf %d %n", &n, &c, &p, &k, &used) < 4) continue;
        if (n != N || c != int(ci)) continue;
        psnr = p;
        compiles = k;
        values = line + used;
        while (!values.empty() && (values.back() == '\n' || values.back() == '\r')) values.pop_back();
        found = true;
    }
    std::fclose(f);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t N = argc > 1 ? std::atoi(argv[1]) : 400;
    std::vector<int> wanted;
    for (int i = 2; i < argc; ++i) wanted.push_back(std::atoi(argv[i]));
    const std::vector<Case> cases = Cases();

    if (!std::getenv("ALIGN_NO_HEADER")) {
        std::printf("N = %d (pictures %d x %d)\n\n", N, N * 4 / 3 + (N * 4 / 3 - N) % 2, N);
        std::printf(
            "| # | case | default dB | auto-align dB | gain | exhaustive dB | auto - exh. | overlap mismatch %% | "
            "auto-align s | found |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    }
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), int(ci)) == wanted.end()) continue;
        const Case& c = cases[ci];
        Bench b;
        int32_t width = N * 4 / 3;
        if ((width - N) % 2) ++width;
        b.lens = MakeSampleLens(width, N);
        b.settings.live = SampleSettings(b.lens, b.settings.live);
        b.loaded.seamWidth = SeamWidthOfIndex(b.settings.live.seamIndex);
        LoadSampleSet(b.loaded, b.settings, b.lens, c.shots.data());
        b.loaded.busy = 0;

        Settings settings = b.settings;
        const double def = Compile(b, settings, {});
        AlignResult ar;
        double alignSeconds = 0;
        const double aligned = Compile(b, settings, [&](Engine& e) {
            const auto t0 = std::chrono::steady_clock::now();
            ar = AutoAlign(e);
            alignSeconds = Seconds(t0);
        });
        int compiles = 0;
        double exh = 0;
        std::string exhValues;
        const char* cache = std::getenv("ALIGN_EXH_CACHE");
        if (std::getenv("ALIGN_QUICK")) {
            exh = def;
        } else if (!cache || !ReadCached(cache, N, ci, exh, compiles, exhValues)) {
            Engine start = b.loaded;
            start.distHorz = settings.live.distanceHorz;
            start.distVert = settings.live.distanceVert;
            exhValues = FormatAlignValues(Exhaustive(b, settings, CurrentAlignValues(start), exh, compiles));
            if (cache)
                if (FILE* f = std::fopen(cache, "a")) {
                    std::fprintf(f, "%d %zu %.6f %d %s\n", N, ci, exh, compiles, exhValues.c_str());
                    std::fclose(f);
                }
        }
        std::printf("| %zu | %s | %.2f | %.2f | %+.2f | %.2f | %+.2f | %.3f -> %.3f | %.2f | %s |\n", ci, c.name, def,
                    aligned, aligned - def, exh, aligned - exh, ar.mismatchBefore, ar.mismatchAfter, alignSeconds,
                    FormatAlignValues(ar.chosen).c_str());
        std::fprintf(stderr, "case %zu: level %.2f -> %.2f, %d evaluations; exhaustive (%d compiles): %s\n", ci,
                     ar.levelBefore, ar.levelAfter, ar.evaluations, compiles, exhValues.c_str());
        if (std::getenv("ALIGN_TRUTH")) {
            static AlignValues idealValues;
            static bool haveIdeal = false;
            if (!haveIdeal) {
                Bench ib;
                ib.lens = b.lens;
                ib.settings.live = b.settings.live;
                ib.loaded.seamWidth = b.loaded.seamWidth;
                const SampleShot none[3];
                LoadSampleSet(ib.loaded, ib.settings, ib.lens, none);
                ib.loaded.busy = 0;
                Settings is = ib.settings;
                Compile(ib, is, [&](Engine& e) {
                    const AlignResult r = AutoAlign(e);
                    idealValues = r.matched;  // the geometry alone, the seam blends left as they are
                    for (int k = 0; k < 3; ++k) idealValues.brightnessOffset[k] = r.chosen.brightnessOffset[k];
                });
                haveIdeal = true;
            }
            AlignValues t = idealValues;
            const double scale = LoadingScale(b.settings.live.savedZoom);
            for (int32_t slot = 1; slot <= 3; ++slot) {
                const SampleShot& s = c.shots[size_t(slot - 1)];
                const int k = SorviOfSlot(slot) - 1;
                const double dx = s.yaw * N / 180.0;
                if (k == 1) t.subPixelX[1] += float(dx);
                if (k == 2) t.subPixelX[2] += float(dx);
                t.centreX[k] = float(s.centreDx / scale);
                t.centreY[k] = float(s.centreDy / scale);
                t.pitch[k] = float(s.pitch);
                t.roll[k] = float(s.roll);
            }
            Engine probe = b.loaded;
            probe.distHorz = settings.live.distanceHorz;
            probe.distVert = settings.live.distanceVert;
            probe.angularSpan = 2.0 * kPi;
            const double truthPsnr = Compile(b, settings, [&](Engine& e) { ApplyAlignment(e, t); });
            std::fprintf(stderr, "case %zu truth: mismatch %.3f (found %.3f), PSNR %.2f: %s\n", ci,
                         OverlapMismatch(probe, t), OverlapMismatch(probe, ar.chosen), truthPsnr,
                         FormatAlignValues(t).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
