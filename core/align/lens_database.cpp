#include "core/align/lens_database.h"

#include "core/align/align_constants.h"

#include <lensfun/lensfun.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/camera_model.h"
#include "core/formats/file_io.h"

namespace rr {

namespace {

/// The diagonal of the 35 mm frame (36 x 24 mm) that crop factors are measured against.
constexpr double kFullFrameDiagonalMm = 43.2666153;

struct DatabaseDeleter {
    void operator()(lfDatabase* db) const { lf_db_destroy(db); }
};
using Database = std::unique_ptr<lfDatabase, DatabaseDeleter>;

// The databases loaded so far, by directory ("" for the installed one: the folder of lensfun's
// data that the build found), each loaded once and kept for the process's life; a directory
// that cannot be loaded is kept as null. Every use of the library goes through this lock.
std::mutex& DatabaseLock() {
    static std::mutex lock;
    return lock;
}

// The user's own lens files, where lensfun's tools and a photographer put them:
// $XDG_DATA_HOME/lensfun (else ~/.local/share/lensfun), and the downloaded updates below it.
std::vector<std::string> UserLensFolders() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/')
        base = std::string(xdg) + "/lensfun";
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.local/share/lensfun";
    if (base.empty()) return {};
    return {base, base + "/updates/version_1"};
}

const lfDatabase* DatabaseFor(const std::string& directory) {
    static std::map<std::string, Database> loaded;
    // The installed database with the user's folders as they are named now (a test may move them).
    const std::vector<std::string> userFolders = directory.empty() ? UserLensFolders() : std::vector<std::string>{};
    std::string key = directory;
    for (const std::string& f : userFolders) key += "\n" + f;
    const auto it = loaded.find(key);
    if (it != loaded.end()) return it->second.get();
    Database db(lf_db_new());
    const std::string folder = directory.empty() ? std::string(RERIRADI_LENSFUN_DATA) : directory;
    if (db && !lf_db_load_directory(db.get(), folder.c_str())) db.reset();
    // The user's lenses come in beside the installed ones; a folder that is missing or
    // unreadable is passed over.
    for (const std::string& f : userFolders) {
        std::error_code ec;
        if (db && std::filesystem::is_directory(f, ec)) lf_db_load_directory(db.get(), f.c_str());
    }
    return loaded.emplace(key, std::move(db)).first->second.get();
}

// The default-language text of a multi-language string of the database (its first string,
// whatever the process's locale).
std::string Text(const lfMLstr s) { return s == nullptr ? std::string() : std::string(s); }

bool FisheyeProjection(lfLensType type, LensProjection& out) {
    switch (type) {
        case LF_FISHEYE: out = LensProjection::kEquidistant; return true;
        case LF_FISHEYE_EQUISOLID: out = LensProjection::kEquisolid; return true;
        case LF_FISHEYE_STEREOGRAPHIC: out = LensProjection::kStereographic; return true;
        case LF_FISHEYE_ORTHOGRAPHIC: out = LensProjection::kOrthographic; return true;
        default: return false;
    }
}

struct FreeList {
    void operator()(const void* p) const { lf_free(const_cast<void*>(p)); }
};

}  // namespace

LensLookup LookUpLens(const ShotLens& shot) { return LookUpLens(shot, std::string()); }

LensLookup LookUpLens(const ShotLens& shot, const std::string& directory) {
    LensLookup out;
    if (shot.lensModel.empty()) return out;
    std::lock_guard<std::mutex> lock(DatabaseLock());
    const lfDatabase* db = DatabaseFor(directory);
    if (db == nullptr) return out;
    const lfCamera* camera = nullptr;
    std::unique_ptr<const lfCamera*, FreeList> cameras;
    if (!shot.cameraMaker.empty() || !shot.cameraModel.empty()) {
        cameras.reset(lf_db_find_cameras(db, shot.cameraMaker.empty() ? nullptr : shot.cameraMaker.c_str(),
                                         shot.cameraModel.empty() ? nullptr : shot.cameraModel.c_str()));
        if (cameras && cameras.get()[0] != nullptr) camera = cameras.get()[0];
    }
    const char* lensMaker = shot.lensMaker.empty() ? nullptr : shot.lensMaker.c_str();
    std::unique_ptr<const lfLens*, FreeList> lenses(
        lf_db_find_lenses_hd(db, camera, lensMaker, shot.lensModel.c_str(), LF_SEARCH_SORT_AND_UNIQUIFY));
    // A camera whose mount or sensor rules the lens out (an adapter, a lens calibrated on a
    // smaller sensor) still names the lens: it is looked up without the camera then.
    if ((!lenses || lenses.get()[0] == nullptr) && camera != nullptr)
        lenses.reset(lf_db_find_lenses_hd(db, nullptr, lensMaker, shot.lensModel.c_str(), LF_SEARCH_SORT_AND_UNIQUIFY));
    if (!lenses || lenses.get()[0] == nullptr) return out;
    const lfLens* lens = lenses.get()[0];
    if (!FisheyeProjection(lens->Type, out.projection)) return out;
    out.found = true;
    const std::string maker = Text(lens->Maker), model = Text(lens->Model);
    // Models mostly begin with their maker's name already.
    out.name = model.compare(0, maker.size(), maker) == 0 ? model : maker + " " + model;
    if (camera != nullptr && camera->CropFactor > 0.0f)
        out.cropFactor = camera->CropFactor;
    else if (shot.focalMm > 0.0 && shot.focal35Mm > 0.0)
        out.cropFactor = shot.focal35Mm / shot.focalMm;
    double focal = shot.focalMm;
    if (focal <= 0.0 && lens->MinFocal > 0.0f && lens->MinFocal == lens->MaxFocal) focal = lens->MinFocal;
    if (focal > 0.0) {
        lfLensCalibRealFocal real{};
        if (lf_lens_interpolate_real_focal(lens, float(focal), &real) && real.RealFocal > 0.0f) focal = real.RealFocal;
    }
    out.focalMm = focal;
    return out;
}

double LensAngleAtRadius(LensProjection projection, double focalMm, double radiusMm) {
    if (!(focalMm > 0.0) || !(radiusMm > 0.0) || !std::isfinite(focalMm) || !std::isfinite(radiusMm)) return 0.0;
    const double q = radiusMm / focalMm;
    switch (projection) {
        case LensProjection::kEquisolid: return q < 2.0 ? 2.0 * std::asin(q / 2.0) : 0.0;
        case LensProjection::kStereographic: return 2.0 * std::atan(q / 2.0);
        case LensProjection::kOrthographic: return q < 1.0 ? std::asin(q) : 0.0;
        case LensProjection::kEquidistant:
        default: return q < kPi ? q : 0.0;
    }
}

double LensStartDistance(LensProjection projection, double focalMm, double cropFactor, int32_t width, int32_t height,
                         int32_t N) {
    if (!(cropFactor > 0.0) || width <= 0 || height <= 0 || N <= 0) return 0.0;
    const double pitchMm = kFullFrameDiagonalMm / cropFactor / std::hypot(double(width), double(height));
    const double alphaRim = LensAngleAtRadius(projection, focalMm, 0.5 * N * pitchMm);
    if (alphaRim <= 0.0) return 0.0;
    return LensRadius(projection, alphaRim) / (kPi / 2.0);
}

LensStart StartFromLensDatabase(const std::string& firstShot, int32_t width, int32_t height, int32_t N,
                                Settings& settings, const std::string& directory) {
    LensStart out;
    if (!settings.camera.Neutral()) return out;
    MappedFile file;
    if (!file.Open(firstShot)) return out;
    const LensLookup lens = LookUpLens(ReadShotLens(file.Data(), file.Size()), directory);
    if (!lens.found) return out;
    out.used = true;
    out.name = lens.name;
    settings.camera.projection = lens.projection;
    const double d = LensStartDistance(lens.projection, lens.focalMm, lens.cropFactor, width, height, N);
    // The database's field is taken only within the range the search itself covers around the
    // settings' distances: a lens name that does not fit the pictures (an adapter, a wrong crop
    // factor) must not lead the search away from where the pictures' own field lies.
    const double field = 0.5 * (double(settings.live.distanceHorz) + double(settings.live.distanceVert));
    const double reach = align::kFieldSearchSteps * align::kFieldSearchStep;
    if (d > 0.0 && field > 0.0 && std::fabs(d / field - 1.0) <= reach) {
        const float horz = settings.live.distanceHorz, vert = settings.live.distanceVert;
        const double ratio = horz > 0.0f && std::isfinite(vert / horz) ? double(vert) / double(horz) : 1.0;
        settings.live.distanceHorz = float(d);
        settings.live.distanceVert = float(d * ratio);
        out.distances = true;
    }
    return out;
}

}  // namespace rr
