#include "core/align/align.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/align/align_constants.h"
#include "core/align/luma_pyramid.h"
#include "core/align/rig.h"
#include "core/align/rig_fit.h"
#include "core/engine/pipeline.h"
#include "core/image/numerics.h"

namespace rr {

using namespace align;

namespace {

// Radians one picture pixel of level `l` spans near the lens's axis.
double PixelAngle(const FitData& f, const Rig& rig, int32_t l) {
    const double perRadian = f.frame.loadingScale * f.frame.frame.N / kPi / std::max(rig.v[kDistHorz], 0.01);
    return std::ldexp(1.0, l) / std::max(perRadian, 1e-6);
}

std::vector<int32_t> GeometryParams() { return {kHeading2, kPitch2, kRoll2, kHeading3, kPitch3, kRoll3}; }

// Why a set's pictures cannot be aligned at all, in words, or empty: a picture without detail
// (blank) or the same picture given twice. Measured on the coarsest level, inside the circles.
std::string PicturesDoubt(const std::array<LumaPyramid, 3>& luma, int32_t coarsest) {
    for (int k = 0; k < 3; ++k) {
        const LumaLevel& l = luma[size_t(k)].levels[size_t(coarsest)];
        double sum = 0.0;
        int64_t n = 0;
        for (int32_t y = 0; y + 1 < l.height; ++y)
            for (int32_t x = 0; x + 1 < l.width; ++x) {
                const float v = l.At(x, y), right = l.At(x + 1, y), up = l.At(x, y + 1);
                if (std::isnan(v) || std::isnan(right) || std::isnan(up)) continue;
                sum += std::fabs(double(right) - v) + std::fabs(double(up) - v);
                n += 2;
            }
        if (n == 0 || sum / double(n) < kBlankDetail)
            return "picture " + std::to_string(k + 1) + " shows no detail (a blank shot?)";
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const LumaLevel &la = luma[size_t(a)].levels[size_t(coarsest)],
                            &lb = luma[size_t(b)].levels[size_t(coarsest)];
            double sum = 0.0;
            int64_t n = 0;
            for (size_t i = 0; i < la.value.size() && i < lb.value.size(); ++i) {
                if (std::isnan(la.value[i]) || std::isnan(lb.value[i])) continue;
                sum += std::fabs(double(la.value[i]) - lb.value[i]);
                ++n;
            }
            if (n > 0 && sum / double(n) < kRepeatedDifference)
                return "pictures " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                       " are the same shot (a repeated picture?)";
        }
    return {};
}

// The listener's stop answer, kept once given.
struct Reports {
    Progress& listener;
    bool stopped = false;
    bool Report(double fraction) {
        if (!stopped && !listener.Advance(fraction)) stopped = true;
        return !stopped;
    }
};

}  // namespace

AlignOutcome FindCameraAlignment(const AlignInput& in, Progress& listener) {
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
    listener.Stage("Aligning");
    Reports progress{listener};

    std::array<LumaPyramid, 3> luma;
    for (int k = 0; k < 3; ++k)
        luma[size_t(k)] = BuildLumaPyramid(*in.pictures[size_t(k)], kCoarsestHeight, kFinestHeight);
    if (!progress.Report(0.1)) {
        out.cancelled = true;
        return out;
    }
    FitData f;
    for (int k = 0; k < 3; ++k) f.luma[size_t(k)] = &luma[size_t(k)];
    f.frame.frame = frame;
    f.lensValue = in.settings.live.savedZoom;
    f.frame.loadingScale = LoadingScale(f.lensValue);
    const int32_t finest = FinestLevel(luma[0]);
    const int32_t coarsest =
        int32_t(std::min({luma[0].levels.size(), luma[1].levels.size(), luma[2].levels.size()})) - 1;

    out.doubt = PicturesDoubt(luma, coarsest);
    if (!out.doubt.empty()) {
        out.doubtful = true;
        return out;
    }

    const Rig start = RigFromSettings(in.settings, frame.N);
    const std::vector<int32_t> photometry = {kExposure2, kExposure3, kVignetteA, kVignetteB};

    // One level's fit: the shots and the lens on the samples of most detail, then exposure
    // and darkening alone on samples spread evenly (flat areas say most of light), then both.
    auto fitLevel = [&](Rig& r, int32_t l, bool distances, bool centre, int32_t iterations) {
        const auto rays =
            CandidateRays(kCandidateSpacing * PixelAngle(f, r, std::max(l, std::min(coarsest, finest + 1))));
        const std::vector<Candidate> seen = SeenCandidates(f, r, l, rays);
        const std::vector<Sample> detail = SelectSamples(seen, kSamplesPerPair);
        const std::vector<Sample> even = SelectSamples(seen, -kSamplesPerPair);
        std::vector<int32_t> params = GeometryParams();
        if (distances) params.insert(params.end(), {kDistHorz, kDistVert});
        if (centre) params.insert(params.end(), {kCentreX, kCentreY});
        FitRig(f, r, even, l, photometry, iterations, start);
        params.insert(params.end(), photometry.begin(), photometry.end());
        FitRig(f, r, detail, l, params, iterations, start);
        FitRig(f, r, even, l, photometry, iterations, start);
        return detail;
    };
    // The coarsest level from the start with a lens projection: the headings of shots 2 and 3
    // searched against shot 1, then the fit; the mismatch of all comparable samples returned.
    auto fromStart = [&](LensProjection p, Rig& r) {
        r = start;
        r.projection = p;
        const double pixel = PixelAngle(f, r, coarsest);
        const auto rays = CandidateRays(2.0 * pixel);
        // The overlaps lie near the lenses' rims, where a field off by a few per cent moves the
        // scene as a turn would: searched with the start's field alone, the headings lean
        // towards shot 1 and the fit stays in that valley. So the headings are searched for
        // each of a few fields, and the field whose best headings match best is kept.
        // Both distances alike in the search (a lens's circle is round; the fit frees them).
        const double field = 0.5 * (start.v[kDistHorz] + start.v[kDistVert]);
        auto searched = [&](double factor, double& total) {
            Rig trial = r;
            trial.v[kDistHorz] = trial.v[kDistVert] = field * factor;
            total = 0.0;
            for (int moving : {1, 2}) {
                const int32_t param = moving == 1 ? kHeading2 : kHeading3;
                double cost = 0.0;
                trial.v[size_t(param)] =
                    SearchHeading(f, trial, moving, coarsest, rays, kHeadingSearchDegrees, pixel / kDegree, &cost);
                total += cost;
            }
            return trial;
        };
        const int32_t fields = 2 * kFieldSearchSteps + 1;
        std::vector<double> costs(static_cast<size_t>(fields));
        std::vector<Rig> trials(static_cast<size_t>(fields));
        for (int32_t i = 0; i < fields; ++i)
            trials[size_t(i)] = searched(1.0 + (i - kFieldSearchSteps) * kFieldSearchStep, costs[size_t(i)]);
        const size_t best = size_t(std::min_element(costs.begin(), costs.end()) - costs.begin());
        r = trials[best];
        // A parabola through the best field and its neighbours places it between the steps;
        // the headings are searched once more there, kept when they match better.
        if (best > 0 && best + 1 < costs.size()) {
            const double c0 = costs[best - 1], c1 = costs[best], c2 = costs[best + 1];
            const double den = c0 - 2.0 * c1 + c2;
            if (std::isfinite(den) && den > 0.0) {
                const double shift = std::clamp(0.5 * (c0 - c2) / den, -0.5, 0.5);
                double cost = 0.0;
                const Rig between = searched(1.0 + (double(best) - kFieldSearchSteps + shift) * kFieldSearchStep, cost);
                if (cost <= c1) r = between;
            }
        }
        fitLevel(r, coarsest, true, false, kIterationsPerLevel / 2);
        double mismatch, level;
        int64_t count;
        Mismatch(f, r, PickSamples(f, r, coarsest, rays, 0), coarsest, mismatch, level, count);
        return count > 0 ? mismatch : std::numeric_limits<double>::infinity();
    };

    // Each projection tried from the start (a wrong lens shape moves the overlaps as a turn
    // would, so the headings are searched again for each); another than the start's only
    // when it clearly matches better.
    Rig rig;
    {
        double startCost = fromStart(start.projection, rig);
        out.projectionCost[int32_t(start.projection)] = startCost;
        if (in.fitProjection) {
            for (int32_t p = 0; p < kLensProjections; ++p) {
                if (p == int32_t(start.projection)) continue;
                Rig trial;
                const double cost = fromStart(static_cast<LensProjection>(p), trial);
                out.projectionCost[p] = cost;
                if (cost < startCost * (1.0 - kProjectionGain)) {
                    startCost = cost;
                    rig = trial;
                }
                if (!progress.Report(0.1 + 0.05 * (p + 1))) {
                    out.cancelled = true;
                    return out;
                }
            }
        }
    }
    if (!progress.Report(0.3)) {
        out.cancelled = true;
        return out;
    }

    // Level by level down to the pictures' own size.
    for (int32_t l = coarsest - 1; l >= finest; --l) {
        fitLevel(rig, l, true, l <= std::max(finest, coarsest - 2), kIterationsPerLevel);
        if (!progress.Report(0.3 + 0.6 * double(coarsest - l) / double(std::max(1, coarsest - finest)))) {
            out.cancelled = true;
            return out;
        }
    }
    const int32_t finestCandidateLevel = std::min(coarsest, finest + 1);

    // The verdict: start and fit measured alike on the finest level, all comparable samples.
    {
        const auto rays = CandidateRays(2.0 * PixelAngle(f, rig, finestCandidateLevel));
        const std::vector<Sample> all = PickSamples(f, rig, finest, rays, 0);
        int64_t countBefore = 0, countAfter = 0;
        Mismatch(f, start, all, finest, out.mismatchBefore, out.levelBefore, countBefore);
        Mismatch(f, rig, all, finest, out.mismatchAfter, out.levelAfter, countAfter);
        out.samples = countAfter;
        out.fewSamples = countAfter < kFewSamples;
    }
    out.ran = true;
    out.improved = !out.fewSamples && out.mismatchAfter + out.levelAfter < out.mismatchBefore + out.levelBefore;
    WholeTurn(start, rig, out.turnDegrees, out.tiltDegrees);
    for (int k = 0; k < 3; ++k) {
        double tilt;
        ShotTurn(start, rig, k, out.shotTurnDegrees[k], tilt);
    }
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
        if (!out.improved) {
            out.turnDegrees = out.tiltDegrees = 0.0;
            for (double& t : out.shotTurnDegrees) t = 0.0;
        }
    }
    progress.Report(1.0);
    return out;
}

std::string AlignmentReport(const AlignOutcome& o) {
    char line[256];
    std::string t;
    if (!o.ran && o.doubtful) return "  warning: " + o.doubt + "\n  nothing changed\n";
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
    std::snprintf(line, sizeof line, "  shots 2 and 3 turned by %.3f and %.3f degrees\n", o.shotTurnDegrees[1],
                  o.shotTurnDegrees[2]);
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
