#pragma once
// The files of a rendered set beside its pictures: truth.txt (every true value, physical),
// the program's settings records (default/ and true/), the camera side file, and Hugin's
// project files.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "core/settings/settings.h"
#include "tools/truth_cases/cases.h"

namespace truth {

/// The program's values that express a set's true lens: the square of side N = picture
/// height, its window on the true circle, the lens value L = 2 R / N, the loading scale c the
/// program derives from it, the distance d (both) that puts a ray alpha off the axis at
/// c N h(alpha) / (2 d h(90 deg)) from the circle centre, and the circle centre's offset from
/// the square's middle (picture pixels, right and up).
struct ProgramValues {
    int32_t N = 0;
    int32_t shiftX = 0, shiftY = 0;
    float lensValue = 0, loadingScale = 0, distance = 0;
    double centreRight = 0, centreUp = 0;
};
ProgramValues TrueProgramValues(const SetTruth& set);

/// The record of the true values: the defaults with the window, lens value and both
/// distances of `values`, auto lock off, and Sorvi 2 and 3 one pixel to the right of their
/// default places (where their middles show 240 and 120 degrees).
rr::SettingsRecord TrueRecord(const ProgramValues& values);
/// The text of HV_ST.CAM for the set.
std::string CameraFileText(const SetTruth& set, const ProgramValues& values);

/// What describes a rendered set besides its truth: the scene's file and fingerprint and the
/// rendering's settings.
struct SetOrigin {
    std::string scene;
    int32_t sceneWidth = 0, sceneHeight = 0;
    std::string sceneFingerprint;
    std::string caseName, caseAbout;
    int32_t supersampling = 4;
    int32_t jpegQuality = 95;
    int32_t rendererVersion = 1;  ///< raised whenever the renderer's output changes
};
/// The text of truth.txt.
std::string TruthText(const SetTruth& set, const SetOrigin& origin, const ProgramValues& values);

/// truth.txt read back: key -> value text.
using TruthFields = std::map<std::string, std::string>;
TruthFields ParseTruthText(const std::string& text);
/// The set's truth from truth.txt; false with `error` when a field is missing or malformed.
bool SetFromTruth(const TruthFields& fields, SetTruth& set, std::string& error);

/// The square window that cuts the pictures handed to Hugin: the default record's window.
struct HuginCrop {
    int32_t x = 0, y = 0, side = 0;
    double detectedRadius = 0;  ///< the default record's circle radius, lens value x N / 2
};

/// Hugin's project of the set's cropped pictures (hugin/fish_000k.png), output equirectangular
/// 2N x N in the program's frame. `trueValues`: the true lens, circle, orientations, exposures
/// and darkening; otherwise the nominal start (equidistant 185 degrees on the detected circle,
/// headings 0 / 120 / 240, level). False with `error` when Hugin cannot express the lens.
bool HuginProject(const SetTruth& set, const HuginCrop& crop, bool trueValues, std::string& text, std::string& error);

/// Hugin's horizontal field of view (degrees) of a picture `width` pixels wide through a lens
/// of projection p and focal length f pixels; false when the width reaches past the lens.
bool HuginFieldOfView(Projection p, double f, int32_t width, double& degrees);

}  // namespace truth
