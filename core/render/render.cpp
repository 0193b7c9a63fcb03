#include "core/render/render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/engine/seams.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/image/cpu_features.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"
#include "core/render/picture_sampler.h"

namespace rr {

namespace {

// The fine render's brightness and colour value that change nothing.
constexpr int32_t kNeutralValue = 127;
// Rows rendered between two progress reports.
constexpr int32_t kRowsPerReport = 32;
// How far the grids reach beyond each Sorvi's picture, Sorvi pixels (a seam may read a
// column or a row beyond it, an output pixel of a reduced panorama a little more).
constexpr int32_t kGridMargin = 24;
// Side of the Gaussian's block (the engine's 16 x 16 mean).
constexpr double kGaussianBlock = 16.0;

enum PlanKind : int8_t { kNothing = 0, kOne = 1, kSeam = 2 };

// What one output column shows: one Sorvi, or a seam of two, and where each Sorvi's column
// lies there.
struct ColumnPlan {
    PlanKind kind = kNothing;
    int8_t a = 0, b = 0;  // Sorvi indices 0..2 (kOne: a)
    int8_t seam = 0;      // 1..3
    float t = 0.0f;       // position in the seam's overlap: 0 at A, 1 at B
    int32_t pe = 0;       // the engine column
    double xs[3] = {0, 0, 0};
};

struct Layout {
    int32_t N, half, W, H;
    int32_t X2, X3;
};

// Which Sorvi the engine's placement leaves at column pe (the last one covering it), -1 none.
int32_t PlacementOwner(const Layout& l, int32_t pe) {
    int32_t owner = -1;
    if ((pe >= 0 && pe <= l.N - 2 - l.half) || (pe >= l.W - l.half && pe <= l.W - 1)) owner = 0;
    if (pe >= std::max(2, l.X2) && pe <= std::min<int64_t>(l.W - 1, int64_t(l.X2) + l.N - 2)) owner = 1;
    if (pe >= std::max(2, l.X3) && pe <= std::min<int64_t>(l.W - 1, int64_t(l.X3) + l.N - 2)) owner = 2;
    return owner;
}

ColumnPlan PlanColumn(const Layout& l, double p) {
    ColumnPlan c;
    c.pe = std::clamp(static_cast<int32_t>(std::lround(p)), 0, l.W - 1);
    c.xs[0] = p < l.W / 2.0 ? p + l.half : p - l.W + l.half;
    c.xs[1] = p - l.X2 + 1;
    c.xs[2] = p - l.X3 + 1;
    const int32_t owner = PlacementOwner(l, c.pe);
    if (owner >= 0) {
        c.kind = kOne;
        c.a = int8_t(owner);
    }
    // The seams in the engine's order; a later one writes over an earlier one.
    struct Seam {
        int8_t a, b;
        int64_t ov, p0, count;
        bool rising;
    };
    const int64_t ov1 = int64_t(l.half) - l.X3;
    const int64_t ov2 = int64_t(l.N) + l.X2 - (int64_t(l.W) - l.half);
    const int64_t ov3 = int64_t(l.N) + l.X3 - l.X2;
    const Seam seams[3] = {{0, 2, ov1, int64_t(l.X3) - 1, ov1 + 1, true},
                           {0, 1, ov2, int64_t(l.W) - l.half - 1, ov2 + 1, false},
                           {1, 2, ov3, int64_t(l.X2), ov3, false}};
    for (int s = 0; s < 3; ++s) {
        const Seam& z = seams[s];
        if (z.ov <= 0) continue;
        const int64_t j = int64_t(c.pe) - z.p0;
        if (j < 0 || j >= z.count) continue;
        const double jc = p - double(z.p0);  // the seam's column, continuous
        const double t = z.rising ? jc / double(z.ov) : 1.0 - (jc + 1.0) / double(z.ov);
        c.kind = kSeam;
        c.seam = int8_t(s + 1);
        c.a = z.a;
        c.b = z.b;
        c.t = static_cast<float>(std::clamp(t, 0.0, 1.0));
    }
    return c;
}

// One Sorvi's sources: its grid, its picture's pyramid, its tone program.
struct SorviSource {
    const SorviChain* chain = nullptr;
    SorviGrid grid;
    PicturePyramid* pyramid = nullptr;
    bool tone = false;            // the chain changes values beyond clamping
    std::vector<double> cellLod;  // per grid cell: the pyramid level a plain sample reads there
    std::vector<double> factors;
};

struct Context {
    const RenderSource* src;
    const RenderValues* v;
    const SeamWidthEntry* seam;  // the seam list's entry of v->seamIndex
    Layout layout;
    int32_t Wo, Ho;
    double scale;  // engine pixels per output pixel
    std::array<SorviSource, 3> sorvi;
    std::vector<ColumnPlan> columns;
    bool wide = false;  // the sampler's 256-bit kernel
};

// A value clamped to 0..255, not a number giving 0 (as nintf would).
inline float ClampByte(float v) { return v > 0.0f ? std::min(v, 255.0f) : 0.0f; }

// nintf of a value from 0 to 65535: the nearest integer, halves to the even one, by adding and
// taking away 1.5 x 2^52 in double (exact below 2^51); spares a library call per channel.
inline int32_t RoundInRange(float v) {
    constexpr double kMagic = 6755399441055744.0;
    return static_cast<int32_t>((double(v) + kMagic) - kMagic);
}

// The prefilter: a point whose footprint covers `reach` picture pixels reads a halved copy,
// between two levels of the pyramid.
double LevelOfDetail(double reach) { return reach > 1.0 ? std::log2(reach) - 0.6 : 0.0; }

// A Sorvi's value at Sorvi point (xs, ys), blue, green, red in floats; `blockMean` = the
// mean of the 16 x 16 block starting there (the Gaussian's), from a reduced copy.
std::array<float, 3> SorviValue(const Context& cx, int k, double xs, double ys, bool blockMean = false) {
    const SorviSource& s = cx.sorvi[size_t(k)];
    double px, py;
    float factor = 1.0f, footprint = 1.0f;
    if (blockMean) {
        xs += (kGaussianBlock - 1.0) / 2.0;
        ys += (kGaussianBlock - 1.0) / 2.0;
    }
    size_t cell = 0;
    double lod;
    if (s.grid.At(xs, ys, px, py, factor, footprint, cell)) {
        lod = blockMean ? LevelOfDetail(double(footprint) * kGaussianBlock) : s.cellLod[cell];
    } else {
        if (!ExactPlace(*s.chain, cx.src->frame, xs, ys, px, py, factor)) return {0.0f, 0.0f, 0.0f};
        lod = LevelOfDetail(blockMean ? kGaussianBlock : cx.scale);
    }
    std::array<float, 3> out;
    if (lod <= 0.0) {
        out = SamplePicture(s.pyramid->Level(0), px, py, cx.wide);
    } else {
        const int32_t deepest = s.pyramid->Levels() - 1;
        const int32_t l0 = std::min(static_cast<int32_t>(lod), deepest);
        const double frac = l0 < deepest ? lod - l0 : 0.0;
        out = SamplePyramid(*s.pyramid, l0, px, py, cx.wide);
        if (frac > 0.0) {
            const std::array<float, 3> up = SamplePyramid(*s.pyramid, l0 + 1, px, py, cx.wide);
            for (int c = 0; c < 3; ++c)
                out[size_t(c)] = static_cast<float>(out[size_t(c)] + frac * (up[size_t(c)] - out[size_t(c)]));
        }
    }
    const int32_t fs = s.grid.factorStep;
    if (!s.tone && fs < 0) {
        for (float& c : out) c = std::clamp(c, 0.0f, 255.0f);
        return out;
    }
    double localFactors[64];
    std::vector<double> heap;
    double* factors = localFactors;
    const size_t n = s.chain->steps.size();
    if (n > 64) {
        heap.assign(n, 1.0);
        factors = heap.data();
    } else {
        std::fill(factors, factors + n, 1.0);
    }
    if (fs >= 0) factors[fs] = factor;
    for (int c = 0; c < 3; ++c)
        out[size_t(c)] = ApplyTone(*s.chain, c, std::clamp(out[size_t(c)], 0.0f, 255.0f), kNeutralValue, factors);
    return out;
}

// One output pixel.
std::array<float, 3> PixelValue(const Context& cx, const ColumnPlan& c, double r, int32_t re) {
    const RenderValues& v = *cx.v;
    const double ys[3] = {r, r - v.Y2, r - v.Y3};
    if (c.kind == kNothing) return {0.0f, 0.0f, 0.0f};
    if (c.kind == kOne) return SorviValue(cx, c.a, c.xs[size_t(c.a)], ys[size_t(c.a)]);

    const float s = cx.seam->width, t = c.t;
    std::array<float, 3> A{}, B{}, R{};
    bool haveA = false, haveB = false;
    auto getA = [&] {
        if (!haveA) A = SorviValue(cx, c.a, c.xs[size_t(c.a)], ys[size_t(c.a)]), haveA = true;
    };
    auto getB = [&] {
        if (!haveB) B = SorviValue(cx, c.b, c.xs[size_t(c.b)], ys[size_t(c.b)]), haveB = true;
    };
    if (v.morph) {
        getA();
        getB();
        for (int i = 0; i < 3; ++i) R[size_t(i)] = 0.5f * (A[size_t(i)] + B[size_t(i)]);
    } else if (t <= s) {
        getA();
        R = A;
    } else if (!(double(t) < 1.0 - double(s))) {
        getB();
        R = B;
    } else {
        getA();
        getB();
        if (v.gaussian) {
            // The minority Sorvi's pixel becomes the mean of the block that starts there,
            // where that block lies inside its picture.
            const int k = t <= 0.5f ? c.b : c.a;
            const double bx = c.xs[size_t(k)], by = ys[size_t(k)];
            const double lo = 8.0, hi = double(v.N) - 10.0;
            if (bx >= lo && bx <= hi && by >= lo && by <= hi) (t <= 0.5f ? B : A) = SorviValue(cx, k, bx, by, true);
        }
        const float slope = cx.seam->rampSlope;
        const double k = double(slope) * (double(t) - double(s));
        for (int i = 0; i < 3; ++i)
            R[size_t(i)] = static_cast<float>(A[size_t(i)] + k * (double(B[size_t(i)]) - A[size_t(i)]));
    }
    if (v.clearLogic && v.mask && re >= 0 && re < v.mask->height && c.pe < v.mask->width) {
        const uint32_t word = v.mask->At(c.pe, re);
        const uint32_t strength = MaskStrength(word), kind = MaskKind(word);
        if (strength != 0) {
            const std::array<float, 3>* target = nullptr;
            if (kind == 0) {
                getA();
                getB();
                target = t <= 0.5f ? &A : &B;
            } else if (int32_t(kind) == c.a + 1) {
                getA();
                target = &A;
            } else if (int32_t(kind) == c.b + 1) {
                getB();
                target = &B;
            }
            if (target) {
                const float a = float(strength) * 0.003921568f, b = 1.0f - a;
                for (int i = 0; i < 3; ++i)
                    R[size_t(i)] = static_cast<float>(double(b) * R[size_t(i)] + double(a) * (*target)[size_t(i)]);
            }
        }
    }
    return R;
}

bool PicturesFit(const RenderSource& src) {
    for (const PixelImage* p : src.pictures)
        if (!p || p->width != src.frame.storedWidth || p->height != src.frame.storedHeight || p->Empty()) return false;
    return src.frame.N >= 2;
}

}  // namespace

RenderValues RenderValuesOf(const Engine& e) {
    RenderValues v;
    v.N = e.N;
    for (int k = 0; k < 3; ++k) v.chains[size_t(k)] = e.placedChain[k];
    v.X2 = e.X2;
    v.Y2 = e.Y2;
    v.X3 = e.X3;
    v.Y3 = e.Y3;
    v.seamIndex = e.seamIndex;
    v.morph = e.morphMode;
    v.gaussian = e.gaussian;
    v.clearLogic = e.clearLogic;
    v.mask = &e.mask;
    v.colourRed = e.colourRed;
    v.colourGreen = e.colourGreen;
    v.colourBlue = e.colourBlue;
    v.sharpenCount = e.sharpenCount;
    return v;
}

RenderValues RenderValuesOf(const SetPlan& plan, int32_t N) {
    RenderValues v;
    v.N = N;
    v.chains = plan.chains;
    v.X2 = plan.X2;
    v.Y2 = plan.Y2;
    v.X3 = plan.X3;
    v.Y3 = plan.Y3;
    v.seamIndex = plan.seamIndex;
    return v;
}

int32_t NativeWidth(const RenderSource& src, const RenderValues& v) {
    // Picture pixels per Sorvi pixel at Sorvi 1's middle, from a small step either side.
    const double c = v.N / 2.0 - 0.5;
    double x0, y0, x1, y1;
    float f;
    int32_t width = 2 * v.N;
    if (ExactPlace(v.chains[0], src.frame, c - 1.0, c, x0, y0, f) &&
        ExactPlace(v.chains[0], src.frame, c + 1.0, c, x1, y1, f)) {
        const double perSorviPixel = std::hypot(x1 - x0, y1 - y0) / 2.0;
        if (perSorviPixel > 0.0 && std::isfinite(perSorviPixel))
            width = static_cast<int32_t>(std::lround(2.0 * v.N * perSorviPixel / 2.0)) * 2;
    }
    return std::clamp(width, 16, 65534);
}

RenderResult RenderPanorama(const RenderSource& src, const RenderValues& v, const RenderOptions& options,
                            Progress& progress) {
    progress.Stage("Rendering");
    RenderResult result;
    if (!PicturesFit(src) || v.N != src.frame.N) {
        result.reason = "the pictures do not match the set";
        return result;
    }
    Context cx;
    cx.src = &src;
    cx.v = &v;
    cx.seam = &SeamWidthEntryOf(v.seamIndex);
    cx.layout = {v.N, v.N / 2, 2 * v.N, v.N, v.X2, v.X3};
    cx.Wo = options.width == 0 ? cx.layout.W : options.width;
    if (cx.Wo < 16 || cx.Wo % 2 != 0 || cx.Wo > 65534) {
        result.reason = "the width must be even, from 16 to 65534";
        return result;
    }
    cx.Ho = cx.Wo / 2;
    cx.scale = double(cx.layout.W) / cx.Wo;
    cx.wide = WideKernelsEnabled();

    // Each slot's picture once, and the Sorvis that read it.
    std::array<std::unique_ptr<PicturePyramid>, 3> pyramids;
    for (int slot = 0; slot < 3; ++slot) pyramids[size_t(slot)] = std::make_unique<PicturePyramid>(src.pictures[slot]);
    // The deepest halved copy any sample reads: the level of detail of every cell, of a point
    // off the grids (read at one picture pixel per Sorvi pixel), and of the Gaussian's blocks.
    double deepestLod = LevelOfDetail(v.gaussian ? std::max(cx.scale, kGaussianBlock) : cx.scale);
    for (int k = 0; k < 3; ++k) {
        SorviSource& s = cx.sorvi[size_t(k)];
        s.chain = &v.chains[size_t(k)];
        const int32_t slot = std::clamp(s.chain->slot, 1, 3);
        s.pyramid = pyramids[size_t(slot - 1)].get();
        s.grid = BuildSorviGrid(*s.chain, src.frame, options.gridStep > 0 ? options.gridStep : SorviGridStep(v.N),
                                kGridMargin);
        s.tone = HasTone(*s.chain, kNeutralValue);
        s.cellLod.resize(s.grid.cellFootprint.size());
        for (size_t i = 0; i < s.cellLod.size(); ++i) {
            const double footprint = double(s.grid.cellFootprint[i]);
            s.cellLod[i] = LevelOfDetail(footprint * cx.scale);
            deepestLod = std::max(deepestLod, s.cellLod[i]);
            if (v.gaussian) deepestLod = std::max(deepestLod, LevelOfDetail(footprint * kGaussianBlock));
        }
    }
    // A sample at level of detail `lod` reads levels floor(lod) and the one above it.
    if (deepestLod > 0.0)
        for (auto& p : pyramids) p->Prepare(static_cast<int32_t>(deepestLod) + 1);

    cx.columns.resize(size_t(cx.Wo));
    for (int32_t ox = 0; ox < cx.Wo; ++ox) cx.columns[size_t(ox)] = PlanColumn(cx.layout, (ox + 0.5) * cx.scale - 0.5);

    const bool banded = static_cast<bool>(options.bands);
    if (banded && (options.deep || v.sharpenCount > 0)) {
        result.reason = "a panorama handed on in bands is neither sharpened nor deep";
        return result;
    }
    std::vector<uint32_t> band;
    if (banded)
        band.resize(size_t(kRowsPerReport) * size_t(cx.Wo));
    else
        result.image.Allocate(cx.Wo, cx.Ho);
    if (options.deep) result.deep.assign(size_t(cx.Wo) * size_t(cx.Ho) * 3, 0);
    const int32_t offsets[3] = {kNeutralValue - v.colourBlue, kNeutralValue - v.colourGreen,
                                kNeutralValue - v.colourRed};
    // Blocks of rows from the top; a handed-on block lies top-down in `band`.
    int32_t top = 0;
    auto rows = [&](int32_t y0, int32_t y1) {
        for (int32_t oy = y0; oy < y1; ++oy) {
            const double r = (oy + 0.5) * cx.scale - 0.5;
            const int32_t re = std::clamp(static_cast<int32_t>(std::lround(r)), 0, cx.layout.H - 1);
            uint32_t* out = banded ? band.data() + size_t(cx.Ho - 1 - top - oy) * size_t(cx.Wo) : result.image.Row(oy);
            uint16_t* deep = options.deep ? result.deep.data() + size_t(cx.Ho - 1 - oy) * size_t(cx.Wo) * 3 : nullptr;
            for (int32_t ox = 0; ox < cx.Wo; ++ox) {
                std::array<float, 3> px = PixelValue(cx, cx.columns[size_t(ox)], r, re);
                uint32_t word = 0;
                for (int c = 0; c < 3; ++c) {
                    const float value = ClampByte(px[size_t(c)] + float(offsets[c]));
                    word |= uint32_t(RoundInRange(value)) << (8 * c);
                    if (deep) deep[size_t(ox) * 3 + size_t(2 - c)] = uint16_t(RoundInRange(value * 257.0f));
                }
                out[ox] = word;
            }
        }
    };
    for (top = 0; top < cx.Ho; top += kRowsPerReport) {
        const int32_t count = std::min(kRowsPerReport, cx.Ho - top);
        ForEachRowBlock(cx.Ho - top - count, cx.Ho - top, rows, 4);
        const bool stop = (banded && !options.bands(top, count, cx.Wo, cx.Ho, band.data())) ||
                          !progress.Advance(double(top + count) / cx.Ho);
        if (stop) {
            result.cancelled = true;
            result.reason = "cancelled";
            result.image = PixelImage{};
            result.deep.clear();
            return result;
        }
    }
    for (int32_t i = 0; i < v.sharpenCount; ++i) SharpenPicture(result.image);
    result.ok = true;
    return result;
}

LogoRows LogoRowsFor(const LogoState& logo, int32_t width) {
    LogoRows rows;
    if (logo.band.empty() || width < 1) return rows;  // no logo applied
    // The band for this width, made by the engine's own logo step on a scratch engine.
    LogoState scratch = logo;
    Engine e;
    e.W = width;
    if (scratch.sourceWidth > 0 && scratch.bandWidth != width) {
        scratch.width = scratch.sourceWidth;
        scratch.height = scratch.sourceHeight;
        scratch.pixels = scratch.source;
        BuildLogoBand(e, scratch);
    }
    if (scratch.bandWidth != width || scratch.band.empty()) return rows;
    rows.width = width;
    rows.height = scratch.bandHeight;
    rows.words = std::move(scratch.band);
    return rows;
}

void StampLogoOnto(PixelImage& panorama, const LogoState& logo, std::vector<uint16_t>* deep) {
    if (panorama.Empty()) return;
    const LogoRows logoRows = LogoRowsFor(logo, panorama.width);
    const int32_t rows = std::min(logoRows.height, panorama.height);
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* band = logoRows.Row(y);
        uint32_t* out = panorama.Row(y);
        for (int32_t x = 0; x < panorama.width; ++x) out[x] = band[x];
        if (deep) {
            uint16_t* d = deep->data() + size_t(panorama.height - 1 - y) * size_t(panorama.width) * 3;
            for (int32_t x = 0; x < panorama.width; ++x)
                for (int c = 0; c < 3; ++c)
                    d[size_t(x) * 3 + size_t(2 - c)] = uint16_t(((band[x] >> (8 * c)) & 255u) * 257u);
        }
    }
}

}  // namespace rr
