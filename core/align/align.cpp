#include "core/align/align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/align/align_constants.h"
#include "core/align/luma_pyramid.h"
#include "core/align/rig.h"
#include "core/align/rig_fit.h"
#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr {

using namespace align;

namespace {

constexpr double kDegree = kPi / 180.0;

// Radians one picture pixel of level `l` spans near the lens's axis.
double PixelAngle(const FitData& f, const Rig& rig, int32_t l) {
    const double perRadian = f.frame.loadingScale * f.frame.frame.N / kPi / std::max(rig.v[kDistHorz], 0.01);
    return std::ldexp(1.0, l) / std::max(perRadian, 1e-6);
}

std::vector<int32_t> GeometryParams() { return {kHeading2, kPitch2, kRoll2, kHeading3, kPitch3, kRoll3}; }

struct Progress {
    const std::function<bool(double)>* hook;
    bool stopped = false;
    bool Report(double fraction) {
        if (!stopped && hook && *hook && !(*hook)(fraction)) stopped = true;
        return !stopped;
    }
};

}  // namespace

AlignOutcome FindCameraAlignment(const AlignInput& in) {
    AlignOutcome out;
    out.start = in.settings;
    out.found = in.settings;
    const SquareFrame& frame = in.frame;
    for (const PixelImage* p : in.pictures)
        if (!p || p->width != frame.storedWidth || p->height != frame.storedHeight || p->Empty()) {
            out.doubt = "the pictures do not match the set";
            return out;
        }
    if (frame.N < 64) {
        out.doubt = "the pictures are too small to align";
        return out;
    }
    Progress progress{&in.progress};

    std::array<LumaPyramid, 3> luma;
    for (int k = 0; k < 3; ++k) luma[size_t(k)] = BuildLumaPyramid(*in.pictures[size_t(k)], kCoarsestHeight);
    if (!progress.Report(0.1)) {
        out.cancelled = true;
        return out;
    }
    FitData f;
    for (int k = 0; k < 3; ++k) f.luma[size_t(k)] = &luma[size_t(k)];
    f.frame.frame = frame;
    f.lensValue = in.settings.live.savedZoom;
    f.frame.loadingScale = LoadingScale(f.lensValue);
    const int32_t coarsest =
        int32_t(std::min({luma[0].levels.size(), luma[1].levels.size(), luma[2].levels.size()})) - 1;

    const Rig start = RigFromSettings(in.settings, frame.N);
    Rig rig = start;

    // The headings of shots 2 and 3 on the coarsest level, each against shot 1.
    {
        const double pixel = PixelAngle(f, rig, coarsest);
        const auto rays = CandidateRays(2.0 * pixel);
        const double step = pixel / kDegree;
        for (int moving : {1, 2}) {
            const int32_t param = moving == 1 ? kHeading2 : kHeading3;
            rig.v[size_t(param)] = SearchHeading(f, rig, moving, coarsest, rays, kHeadingSearchDegrees, step);
        }
    }
    if (!progress.Report(0.2)) {
        out.cancelled = true;
        return out;
    }

    // Level by level, coarse to fine, more of the values as the detail allows.
    const int32_t finestCandidateLevel = std::min(coarsest, 1);
    const int32_t projectionLevel = std::max(0, coarsest - 1);
    for (int32_t l = coarsest; l >= 0; --l) {
        const auto rays = CandidateRays(kCandidateSpacing * PixelAngle(f, rig, std::max(l, finestCandidateLevel)));
        const std::vector<Sample> samples = PickSamples(f, rig, l, rays, kSamplesPerPair);
        std::vector<int32_t> params = GeometryParams();
        params.insert(params.end(), {kExposure1, kExposure2, kExposure3});
        if (l < coarsest || coarsest == 0) params.insert(params.end(), {kDistHorz, kDistVert});
        if (l <= std::max(0, coarsest - 2)) params.insert(params.end(), {kCentreX, kCentreY, kVignetteA, kVignetteB});

        if (l == projectionLevel && in.fitProjection) {
            // Each projection fitted as far as this level allows; another than the start's
            // only when it clearly matches better.
            Rig best = rig;
            double bestCost = std::numeric_limits<double>::infinity(), startCost = bestCost;
            for (int32_t p = 0; p < kLensProjections; ++p) {
                Rig trial = rig;
                trial.projection = static_cast<LensProjection>(p);
                const double cost = FitRig(f, trial, samples, l, params, kIterationsPerLevel, start);
                out.projectionCost[p] = cost;
                if (trial.projection == start.projection) startCost = cost;
                if (cost < bestCost) bestCost = cost, best = trial;
            }
            if (best.projection != start.projection && !(bestCost < startCost * (1.0 - kProjectionGain))) {
                best = rig;
                best.projection = start.projection;
                FitRig(f, best, samples, l, params, kIterationsPerLevel, start);
            }
            rig = best;
        } else {
            FitRig(f, rig, samples, l, params, kIterationsPerLevel, start);
        }
        if (!progress.Report(0.2 + 0.7 * double(coarsest - l + 1) / double(coarsest + 1))) {
            out.cancelled = true;
            return out;
        }
    }

    // The verdict: start and fit measured alike on the finest level, all comparable samples.
    {
        const auto rays = CandidateRays(2.0 * PixelAngle(f, rig, finestCandidateLevel));
        const std::vector<Sample> all = PickSamples(f, rig, 0, rays, 0);
        int64_t countBefore = 0, countAfter = 0;
        Mismatch(f, start, all, 0, out.mismatchBefore, out.levelBefore, countBefore);
        Mismatch(f, rig, all, 0, out.mismatchAfter, out.levelAfter, countAfter);
        out.samples = countAfter;
        out.fewSamples = countAfter < kFewSamples;
    }
    out.ran = true;
    out.improved = !out.fewSamples && out.mismatchAfter + out.levelAfter < out.mismatchBefore + out.levelBefore;
    WholeTurn(start, rig, out.turnDegrees, out.tiltDegrees);
    const double off2 = std::fabs(std::remainder(rig.v[kHeading2] - start.v[kHeading2], 360.0));
    const double off3 = std::fabs(std::remainder(rig.v[kHeading3] - start.v[kHeading3], 360.0));
    if (out.fewSamples) {
        out.doubtful = true;
        out.doubt = "the overlaps hold too few comparable pixels (" + std::to_string(out.samples) + ")";
    } else if (std::max(off2, off3) > kDoubtfulHeadingDegrees) {
        out.doubtful = true;
        out.doubt = "a shot was found far from where the settings put it";
    } else if (out.mismatchAfter > kDoubtfulMismatch) {
        out.doubtful = true;
        out.doubt = "the overlaps do not show the same scene (a blank or repeated shot?)";
    }
    if (out.doubtful) out.improved = false;
    // What is applied: the fit when it matches better, else the start itself — both through
    // the camera model, which places every shot where its heading and tilt say (the engine's
    // start places put Sorvi 2 and 3 a row high). A doubtful search changes nothing.
    if (!out.doubtful) {
        const Rig& chosen = out.improved ? rig : start;
        RigToSettings(chosen, out.found.camera, out.found.live.distanceHorz, out.found.live.distanceVert);
        if (!out.improved) out.turnDegrees = out.tiltDegrees = 0.0;
    }
    progress.Report(1.0);
    return out;
}

std::string AlignmentReport(const AlignOutcome& o) {
    char line[256];
    std::string t;
    if (!o.ran) return std::string("  alignment not run: ") + (o.cancelled ? "cancelled" : o.doubt) + "\n";
    const CameraValues& a = o.start.camera;
    const CameraValues& b = o.found.camera;
    std::snprintf(line, sizeof line, "  lens: %s%s%s, distances %.4f / %.4f (were %.4f / %.4f)\n",
                  LensProjectionName(b.projection), b.projection != a.projection ? " (was " : "",
                  b.projection != a.projection ? (std::string(LensProjectionName(a.projection)) + ")").c_str() : "",
                  o.found.live.distanceHorz, o.found.live.distanceVert, o.start.live.distanceHorz,
                  o.start.live.distanceVert);
    t += line;
    if (b.shotsGiven) {
        std::snprintf(line, sizeof line, "  circle centre %+.2f %+.2f px, darkening at the rim %.1f %%\n", b.centreX,
                      b.centreY, -100.0 * (b.vignetting[0] + b.vignetting[1]));
        t += line;
        for (int k = 0; k < 3; ++k) {
            const ShotValues& s = b.shot[size_t(k)];
            std::snprintf(line, sizeof line, "  shot %d: heading %.3f pitch %+.3f roll %+.3f exposure %.3f%s\n", k + 1,
                          s.heading, s.pitch, s.roll, s.exposure,
                          k == 0 ? " (the anchor: heading, pitch, roll kept)" : "");
            t += line;
        }
    }
    std::snprintf(line, sizeof line, "  the whole panorama turned by %.3f degrees (its up direction by %.3f)\n",
                  o.turnDegrees, o.tiltDegrees);
    t += line;
    std::snprintf(line, sizeof line,
                  "  overlap mismatch %.3f %% -> %.3f %%; level difference %.2f %% -> %.2f %% (%lld samples)\n",
                  o.mismatchBefore, o.mismatchAfter, o.levelBefore, o.levelAfter, static_cast<long long>(o.samples));
    t += line;
    if (o.doubtful) t += "  warning: " + o.doubt + "\n";
    if (!o.improved && !o.doubtful)
        t += "  the overlaps did not match better: the start values stay, each shot placed by its heading\n";
    if (o.doubtful) t += "  nothing changed\n";
    return t;
}

}  // namespace rr
