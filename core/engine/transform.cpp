#include "core/engine/transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine/camera_model.h"
#include "core/engine/transform_common.h"
#include "core/engine/transform_sample.h"
#include "core/image/numerics.h"
#include "core/image/parallel.h"

namespace rr {

using namespace transform_detail;

namespace {

// The lookup tables of a transform: the value table turns a channel byte into a float, the
// clamp table turns 16 k into the channel byte for an integer sum k.
struct Tables {
    float value[256];
    int32_t clamp[4096];
};

void BuildTables(Tables& t) {
    for (int i = 0; i < 256; ++i) t.value[i] = static_cast<float>(i);
    t.clamp[0] = 0;
    for (int i = 1; i < 4096; ++i) {
        const float x = static_cast<float>(static_cast<long double>(i) / 16.0L);
        if (x > 255.0f) {
            t.clamp[i] = 255;
        } else {
            const int32_t v = nint(static_cast<double>(x) + 0.5);
            t.clamp[i] = v > 255 ? 255 : v;
        }
    }
}

int32_t ClampFromTable(const Tables& t, int32_t k) {
    // 16 k < 0 gives 0 and 16 k > 4094 gives 255; k is tested first so 16 k cannot overflow.
    if (k < 0) return 0;
    if (k > 255) return 255;
    return t.clamp[16 * k];
}

// The per-column and per-row parts of the models, computed once per transform: model 0
// keeps the sines and cosines of a (per column) and b (per row) in double precision; the
// scaling models keep u per column and v per row.
struct ModelTables {
    std::vector<float> dxs, dys;     // dx per column, dy per row
    std::vector<double> sinA, cosA;  // model 0, per column
    std::vector<double> sinB, cosB;  // model 0, per row
    std::vector<float> uCol, vRow;   // models 2 and 4
};

// Model 0 of one pixel, from the column's and row's sines and cosines. Every named value is
// rounded to float32; the arithmetic inside one named value runs in double precision.
inline void ProjectFromTrig(double sa, double ca, double sb, double cb, float hls, float vls, float& u, float& v) {
    const float x = static_cast<float>(sa * sb);
    const float y = static_cast<float>(cb);
    const float z = static_cast<float>(ca * sb);
    const float rho = static_cast<float>(std::sqrt(double(x) * double(x) + double(y) * double(y)));
    const float q = rho == 0.0f ? 1.0f : static_cast<float>(std::atan(double(rho) / double(z)) / double(rho));
    u = static_cast<float>(double(x) * double(hls) * double(q));
    v = static_cast<float>(double(y) * double(vls) * double(q));
}

// Model 0 for a tilted shot: the ray (x, y, z) of the panorama point turned into the shot's
// own frame (the pitch taken back first, then the roll) before it meets the fisheye.
struct Tilt {
    double cosPitch = 1, sinPitch = 0, cosRoll = 1, sinRoll = 0;
};

inline void ProjectTilted(double sa, double ca, double sb, double cb, const Tilt& t, float hls, float vls, float& u,
                          float& v) {
    const float x0 = static_cast<float>(sa * sb);
    const float y0 = static_cast<float>(cb);
    const float z0 = static_cast<float>(ca * sb);
    const double up = double(y0) * t.cosPitch - double(z0) * t.sinPitch;
    const float z = static_cast<float>(double(y0) * t.sinPitch + double(z0) * t.cosPitch);
    const float x = static_cast<float>(double(x0) * t.cosRoll + up * t.sinRoll);
    const float y = static_cast<float>(-double(x0) * t.sinRoll + up * t.cosRoll);
    const float rho = static_cast<float>(std::sqrt(double(x) * double(x) + double(y) * double(y)));
    // The angle from the shot's axis by atan2: a tilted ray can lie more than 90 degrees off
    // the axis (z < 0) and still inside the fisheye's circle, where rho / z would turn it
    // back to the other side of the axis.
    const float q = rho == 0.0f ? 1.0f : static_cast<float>(std::atan2(double(rho), double(z)) / double(rho));
    u = static_cast<float>(double(x) * double(hls) * double(q));
    v = static_cast<float>(double(y) * double(vls) * double(q));
}

// Model 0 through a lens of another projection, with the photometric factor of the point:
// the ray (tilted or not) meets the lens at the normalised radius g(alpha).
inline void ProjectLens(double sa, double ca, double sb, double cb, const Tilt* t, LensProjection lens, float hls,
                        float vls, float exposure, const double (&vig)[2], bool photometric, float& u, float& v,
                        float& factor) {
    const float x0 = static_cast<float>(sa * sb);
    const float y0 = static_cast<float>(cb);
    const float z0 = static_cast<float>(ca * sb);
    float x = x0, y = y0, z = z0;
    if (t) {
        const double up = double(y0) * t->cosPitch - double(z0) * t->sinPitch;
        z = static_cast<float>(double(y0) * t->sinPitch + double(z0) * t->cosPitch);
        x = static_cast<float>(double(x0) * t->cosRoll + up * t->sinRoll);
        y = static_cast<float>(-double(x0) * t->sinRoll + up * t->cosRoll);
    }
    const double rho = std::sqrt(double(x) * double(x) + double(y) * double(y));
    const double alpha = std::atan2(rho, double(z));
    const double g = LensRadius(lens, alpha);
    double q;
    if (rho > 0.0) {
        q = g / rho;
    } else {
        const double eps = 1e-6;
        q = LensRadius(lens, eps) / eps;
    }
    if (lens == LensProjection::kOrthographic && alpha > kPi / 2.0) q = 1e9;  // not seen: far outside
    u = static_cast<float>(double(x) * double(hls) * q);
    v = static_cast<float>(double(y) * double(vls) * q);
    factor = photometric ? static_cast<float>(PhotometricFactor(exposure, vig, g / (kPi / 2.0))) : 1.0f;
}

struct Job {
    const Engine* e;
    const TransformRequest* req;   // the first pair: every pair has its sizes
    const TransformRequest* reqs;  // all pairs
    int32_t count;
    const ModelTables* mt;
    int32_t model;
    float csx, csy;
    size_t srcStride, dstStride;
    double cosPhi, sinPhi;  // model 1
    bool tilted;            // model 0 with a tilt
    Tilt tilt;
    bool lens;         // model 0 through another projection than the equidistant, or with photometry
    bool photometric;  // model 0 with an exposure or a darkening to take back
    double vignetting[2];
};

inline void MapOffset(const Job& j, int32_t x, int32_t y, float dx, float dy, float& u, float& v, float& factor) {
    switch (j.model) {
        case kModelProjection:
            if (j.lens)
                ProjectLens(j.mt->sinA[x], j.mt->cosA[x], j.mt->sinB[y], j.mt->cosB[y], j.tilted ? &j.tilt : nullptr,
                            j.req->projection, j.e->horzLensScale, j.e->vertLensScale, j.req->exposure, j.vignetting,
                            j.photometric, u, v, factor);
            else if (j.tilted)
                ProjectTilted(j.mt->sinA[x], j.mt->cosA[x], j.mt->sinB[y], j.mt->cosB[y], j.tilt, j.e->horzLensScale,
                              j.e->vertLensScale, u, v);
            else
                ProjectFromTrig(j.mt->sinA[x], j.mt->cosA[x], j.mt->sinB[y], j.mt->cosB[y], j.e->horzLensScale,
                                j.e->vertLensScale, u, v);
            break;
        case kModelRotation:
            u = static_cast<float>(double(dx) * j.cosPhi - double(dy) * j.sinPhi);
            v = static_cast<float>(double(dx) * j.sinPhi + double(dy) * j.cosPhi);
            break;
        default:  // the two scalings
            u = j.mt->uCol[x];
            v = j.mt->vRow[y];
            break;
    }
}

// The points of row y whose 4 x 4 neighbourhood lies inside the source, in column order.
int32_t RowPoints(const Job& j, int32_t y, SamplePoint* points) {
    const TransformRequest& r = *j.req;
    const float dy = j.mt->dys[y];
    const int32_t sw = r.srcWidth, sh = r.srcHeight;
    const size_t rowStart = static_cast<size_t>(y) * j.dstStride;
    const size_t dstLimit = r.dstWords - rowStart;  // words from the row's start on
    int32_t n = 0;
    for (int32_t x = 0; x < r.dstWidth; ++x) {
        float u, v, factor = 1.0f;
        MapOffset(j, x, y, j.mt->dxs[x], dy, u, v, factor);
        const double sx = double(j.csx) + double(u);
        const double sy = double(j.csy) + double(v);
        // A coordinate far outside the source (or not a number) has no neighbourhood.
        if (!(sx > -8.0 && sx < double(sw) + 8.0 && sy > -8.0 && sy < double(sh) + 8.0)) continue;
        const int32_t ix = NintFast(sx), iy = NintFast(sy);
        const int32_t x0 = ix - 1, y0 = iy - 1;
        if (x0 < 0 || x0 > sw - 4 || y0 < 0 || y0 > sh - 4) continue;
        const size_t first = static_cast<size_t>(y0) * j.srcStride + static_cast<size_t>(x0);
        if (first + 3 * j.srcStride + 4 > r.srcWords || static_cast<size_t>(x) >= dstLimit) continue;
        SamplePoint& q = points[n++];
        q.first = first;
        q.x = x;
        q.tx = static_cast<float>(sx - ix);
        q.ty = static_cast<float>(sy - iy);
        q.factor = factor;
    }
    return n;
}

// Row y: its points first, then their samples from every pair's source (no source is a
// destination).
void TransformRow(const Job& j, int32_t y, std::vector<SamplePoint>& points) {
    const TransformRequest& r = *j.req;
    const size_t rowStart = static_cast<size_t>(y) * j.dstStride;
    if (rowStart >= r.dstWords) return;
    points.resize(static_cast<size_t>(r.dstWidth));
    const int32_t n = RowPoints(j, y, points.data());
    for (int32_t k = 0; k < j.count; ++k) {
        if (j.photometric)
            SampleRowScaled(j.reqs[k].src, j.srcStride, points.data(), n, j.reqs[k].dst + rowStart);
        else
            SampleRow(j.reqs[k].src, j.srcStride, points.data(), n, j.reqs[k].dst + rowStart);
    }
}

bool SameGeometry(const TransformRequest& a, const TransformRequest& b) {
    return a.dstWidth == b.dstWidth && a.dstHeight == b.dstHeight && a.dstRowBytes == b.dstRowBytes &&
           a.dstWords == b.dstWords && a.srcWidth == b.srcWidth && a.srcHeight == b.srcHeight &&
           a.srcRowBytes == b.srcRowBytes && a.srcWords == b.srcWords && a.model == b.model && a.degrees == b.degrees &&
           a.scale == b.scale && a.shiftX == b.shiftX && a.shiftY == b.shiftY && a.centreX == b.centreX &&
           a.centreY == b.centreY && a.pitch == b.pitch && a.roll == b.roll && a.projection == b.projection &&
           a.exposure == b.exposure && a.vignetting[0] == b.vignetting[0] && a.vignetting[1] == b.vignetting[1] &&
           b.dst && b.src;
}

}  // namespace

std::array<float, 4> LagrangeWeights(float t) {
    float w[4];
    LagrangeWeightsOf(t, w);
    return {w[0], w[1], w[2], w[3]};
}

uint8_t ClampChannel(float total) {
    Tables t;
    BuildTables(t);
    return static_cast<uint8_t>(ClampFromTable(t, nintf(total)));
}

void ProjectOffset(const Engine& e, float dx, float dy, float& u, float& v) {
    const double a = AngleA(e, dx), b = AngleB(e, dy);
    ProjectFromTrig(std::sin(a), std::cos(a), std::sin(b), std::cos(b), e.horzLensScale, e.vertLensScale, u, v);
}

TransformRequest WholeImageRequest(const PixelImage& src, PixelImage& dst) {
    TransformRequest r;
    r.dstWidth = dst.width;
    r.dstHeight = dst.height;
    r.dstRowBytes = 4 * dst.width;
    r.dst = dst.pixels.data();
    r.dstWords = dst.pixels.size();
    r.srcWidth = src.width;
    r.srcHeight = src.height;
    r.srcRowBytes = 4 * src.width;
    r.src = src.pixels.data();
    r.srcWords = src.pixels.size();
    return r;
}

TransformRequest LogoBandRequest(const uint32_t* logo, size_t logoWords, int32_t logoWidth, int32_t logoHeight,
                                 uint32_t* buffer, size_t bufferWords, int32_t panoramaWidth, int32_t bandHeight,
                                 float scale) {
    TransformRequest r;
    r.dstWidth = panoramaWidth + 4;
    r.dstHeight = bandHeight;
    r.dstRowBytes = 4 * panoramaWidth;
    r.dst = buffer;
    r.dstWords = bufferWords;
    r.srcWidth = logoWidth + 4;
    r.srcHeight = logoHeight;
    r.srcRowBytes = 4 * logoWidth;
    r.src = logo;
    r.srcWords = logoWords;
    r.scale = scale;
    return r;
}

bool TransformImage(Engine& e, const TransformRequest& req, Progress& progress) {
    return TransformImages(e, &req, 1, progress);
}

bool TransformImages(Engine& e, const TransformRequest* reqs, int32_t count, Progress& progress) {
    if (count < 1) return true;
    const TransformRequest& req = reqs[0];
    for (int32_t k = 1; k < count; ++k)
        if (!SameGeometry(req, reqs[k])) {  // one pair after the other
            const int32_t rowsBefore = e.progressRows;
            for (int32_t i = 0; i < count; ++i)
                if (!TransformImages(e, reqs + i, 1, progress)) {
                    e.progressRows = rowsBefore;  // as if none ran
                    return false;
                }
            return true;
        }
    if (req.dstWidth <= 0 || req.dstHeight <= 0 || req.srcWidth <= 0 || req.srcHeight <= 0 || !req.dst || !req.src ||
        req.dstRowBytes <= 0 || req.srcRowBytes <= 0 || req.srcWidth > 32767 || req.srcHeight > 32767)
        return true;
    // (An off-centre picture moves the source's centre; + 0 changes nothing.)
    const float csx = static_cast<float>(req.srcWidth) / 2.0f - 0.5f + req.centreX;
    const float csy = static_cast<float>(req.srcHeight) / 2.0f - 0.5f + req.centreY;
    const float cdx = static_cast<float>(req.dstWidth) / 2.0f - 0.5f;
    const float cdy = static_cast<float>(req.dstHeight) / 2.0f - 0.5f;

    ModelTables mt;
    mt.dxs.resize(req.dstWidth);
    mt.dys.resize(req.dstHeight);
    for (int32_t x = 0; x < req.dstWidth; ++x) mt.dxs[x] = static_cast<float>(x) - cdx;
    for (int32_t y = 0; y < req.dstHeight; ++y) mt.dys[y] = static_cast<float>(y) - cdy;
    // A sub-pixel shift moves the destination's centre; without one nothing changes.
    if (req.shiftX != 0.0f)
        for (int32_t x = 0; x < req.dstWidth; ++x) mt.dxs[x] -= req.shiftX;
    if (req.shiftY != 0.0f)
        for (int32_t y = 0; y < req.dstHeight; ++y) mt.dys[y] -= req.shiftY;

    Job job{};
    job.e = &e;
    job.req = &req;
    job.reqs = reqs;
    job.count = count;
    job.mt = &mt;
    job.model = req.model;
    job.csx = csx;
    job.csy = csy;
    job.srcStride = static_cast<size_t>(req.srcRowBytes / 4);
    job.dstStride = static_cast<size_t>(req.dstRowBytes / 4);
    switch (job.model) {
        case kModelProjection:
            job.tilted = req.pitch != 0.0f || req.roll != 0.0f;
            job.photometric = req.exposure != 1.0f || req.vignetting[0] != 0.0f || req.vignetting[1] != 0.0f;
            job.lens = job.photometric || req.projection != LensProjection::kEquidistant;
            job.vignetting[0] = req.vignetting[0];
            job.vignetting[1] = req.vignetting[1];
            if (job.tilted) {
                const double pitch = double(req.pitch * kDegToRad), roll = double(req.roll * kDegToRad);
                job.tilt = {std::cos(pitch), std::sin(pitch), std::cos(roll), std::sin(roll)};
            }
            mt.sinA.resize(req.dstWidth);
            mt.cosA.resize(req.dstWidth);
            mt.sinB.resize(req.dstHeight);
            mt.cosB.resize(req.dstHeight);
            for (int32_t x = 0; x < req.dstWidth; ++x) {
                const double a = AngleA(e, mt.dxs[x]);
                mt.sinA[x] = std::sin(a);
                mt.cosA[x] = std::cos(a);
            }
            for (int32_t y = 0; y < req.dstHeight; ++y) {
                const double b = AngleB(e, mt.dys[y]);
                mt.sinB[y] = std::sin(b);
                mt.cosB[y] = std::cos(b);
            }
            break;
        case kModelRotation: {
            const float phi = req.degrees * kDegToRad;
            job.cosPhi = std::cos(double(phi));
            job.sinPhi = std::sin(double(phi));
            break;
        }
        default: {
            float sxf = 1.0f, syf = 1.0f;
            if (job.model == kModelLoadingScale) {
                sxf = e.loadScaleX;
                syf = e.loadScaleY;
            } else if (job.model == kModelUniformScale) {
                sxf = syf = req.scale;
            } else {
                return true;  // no such model
            }
            mt.uCol.resize(req.dstWidth);
            mt.vRow.resize(req.dstHeight);
            for (int32_t x = 0; x < req.dstWidth; ++x) mt.uCol[x] = mt.dxs[x] * sxf;
            for (int32_t y = 0; y < req.dstHeight; ++y) mt.vRow[y] = mt.dys[y] * syf;
            break;
        }
    }

    // Rows that overlap (a row length shorter than the width: the last pixels of a row are
    // the first of the next) depend on the order of writing and run serially.
    const bool serial = req.dstRowBytes / 4 < req.dstWidth || req.srcRowBytes / 4 < req.srcWidth;
    auto rows = [&job](int32_t y0, int32_t y1) {
        thread_local std::vector<SamplePoint> points;
        for (int32_t y = y0; y < y1; ++y) TransformRow(job, y, points);
    };
    if (e.progressRows < 0 || e.progressRows >= 64) e.progressRows = 0;
    const int32_t startRows = e.progressRows;
    const int32_t span = std::max(1, req.dstHeight - 1);
    int32_t y = 0;
    while (y < req.dstHeight) {
        // Work up to the row at which the 64-row counter next reports.
        const int32_t yEnd = std::min(req.dstHeight, y + (64 - e.progressRows));
        if (serial)
            rows(y, yEnd);
        else
            ForEachRowBlock(y, yEnd, rows, 8);
        e.progressRows += yEnd - y;
        if (e.progressRows >= 64) {
            e.progressRows = 0;
            if (!progress.Advance(double(yEnd - 1) / span)) {
                e.progressRows = startRows;  // the transform did not happen
                return false;
            }
        }
        y = yEnd;
    }
    // The 64-row counter as after one transform per pair.
    e.progressRows = static_cast<int32_t>((int64_t(startRows) + int64_t(count) * req.dstHeight) % 64);
    return true;
}

}  // namespace rr
