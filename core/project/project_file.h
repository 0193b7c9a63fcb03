#pragma once
// The project file: a panorama in progress kept beside its pictures so that the work can be
// left and taken up again. It holds the names of the three pictures, the square window that
// cuts them, the settings record and camera values, every value of the engine (positions,
// turns, distances, colour and brightness, seams, the chains of the Sorvis), the painted
// mask, the logo, and the Sorvis and panorama as the engine holds them, so that opening the
// project gives the same panorama byte for byte. The format is described in
// docs/project-file.md; in short:
//
//     "RERIRADI-PROJECT\r\n\x1a\n"   20 bytes
//     version                        u32, little-endian (1)
//     sections, each:  tag (4 ASCII bytes), length (u32), payload, CRC-32 of tag + payload
//
// Sections in this order: SETS (text: pictures, window, engine values), INI (the 608-byte
// settings record), CAMS and CAME (camera values text, of the settings and of the engine),
// MASK, LOGO, the working pictures MAS1..3, PLA1..3, PANO, and END. Words are stored
// compressed with zlib's deflate.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/logo.h"
#include "core/engine/sorvi_chain.h"
#include "core/engine/square_frame.h"
#include "core/settings/seam_widths.h"
#include "core/settings/settings.h"

namespace rr {

/// The file name ending of a project.
inline constexpr const char* kProjectExtension = ".rrproj";

/// The largest square side a project may hold (the readers refuse larger before allocating).
inline constexpr int32_t kProjectMaxSide = 16384;

/// The engine's values that a project keeps (everything of Engine but its pictures, busy
/// state, caches and listeners).
struct ProjectValues {
    int32_t selected = kSelectSorvi1;
    int32_t multiMode = 0, morphMode = 0, projectionModel = kModelProjection;
    float rotation[3] = {0, 0, 0};
    float distHorz = 1.0f, distVert = 1.0f;
    double angularSpan = 1.0;
    float pixelsPerRadian = 4.0f, radiansPerPixel = 0.25f, vertLensScale = 4.0f, horzLensScale = 4.0f;
    float subPixelX[3] = {0, 0, 0}, subPixelY[3] = {0, 0, 0};
    float centreX[3] = {0, 0, 0}, centreY[3] = {0, 0, 0};
    float tiltPitch[3] = {0, 0, 0}, tiltRoll[3] = {0, 0, 0};
    LensProjection stitchProjection = LensProjection::kEquidistant;
    float stitchExposure[3] = {1, 1, 1};
    float stitchVignetting[2] = {0, 0};
    float loadScaleX = 1.0f, loadScaleY = 1.0f, halfPi = kHalfPiF;
    CameraValues camera;
    SorviChain masterChain[3], placedChain[3];
    int32_t sharpenCount = 0;
    int32_t brightness[3] = {127, 127, 127};
    int32_t colourRed = 127, colourGreen = 127, colourBlue = 127;
    int32_t offsetRed = 1, offsetGreen = 1, offsetBlue = 1;
    int32_t X2 = 0, Y2 = 1, X3 = 0, Y3 = 1;
    int32_t seamIndex = kDefaultSeamIndex;  ///< entry of the seam list; the file names its width
    float rampSlope[3] = {0, 0, 0};
    int32_t clearLogic = 0, penKind = 0, gaussian = 0;
};

/// A project as read from its file.
struct Project {
    std::array<std::string, 3> pictures;  ///< paths of pictures 1..3 (joined to the project's folder)
    SquareFrame frame;                    ///< the window that cut the pictures; frame.N is the square side
    SettingsRecord live;                  ///< the settings record in force
    CameraValues liveCamera;              ///< the camera values beside it
    ProjectValues values;
    PixelImage mask;  ///< 2N x N words with the engine's spare rows
    LogoState logo;
    PixelImage master[3], placed[3], panorama;  ///< as the engine holds them, spare rows included
};

/// What a project is written from: the state of one panorama in progress.
struct ProjectSource {
    std::array<std::string, 3> pictures;  ///< full paths of pictures 1..3
    SquareFrame frame;
    const Engine* engine = nullptr;
    const Settings* settings = nullptr;
    const LogoState* logo = nullptr;
};

/// The engine's values as a project keeps them.
ProjectValues CaptureProjectValues(const Engine& e);

/// The bytes of a project file. Picture names inside `baseDir` (the project's folder) or
/// below it are written relative to it, others in full.
std::vector<uint8_t> SerializeProject(const ProjectSource& src, const std::string& baseDir);

/// Reads a project from its bytes. Every size is checked against the file's length and
/// kProjectMaxSide before anything is allocated, every section against its CRC-32. Relative
/// picture names are joined to `baseDir`. False with the reason in `error` ("ends inside the
/// MASK section", "the SETS section is damaged (its checksum does not match)", ...); `out`
/// is then unspecified.
bool ParseProject(const uint8_t* data, size_t size, const std::string& baseDir, Project& out, std::string& error);

/// Writes the project to `path` through a temporary file and a rename.
bool WriteProjectFile(const ProjectSource& src, const std::string& path, std::string* error = nullptr);

/// Reads the project file `path` (relative picture names are joined to its folder).
bool ReadProjectFile(const std::string& path, Project& out, std::string& error);

/// Puts a read project into an engine whose working images are sized for its square side
/// (SetWorkingSize(e, p.frame.N)): the pictures, values and mask are moved in, the settings
/// get its record and camera values, `logo` its logo. The engine's listener and settings pointer
/// stay. Nothing is recomputed: the panorama is the one the project holds.
void RestoreProject(Project& p, Engine& e, Settings& settings, LogoState& logo);

}  // namespace rr
