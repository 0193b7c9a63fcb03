#pragma once
// Levelling from the scene: the small turn of the whole panorama about its horizontal axes
// that makes the scene's upright edges upright and its level edges level. A panorama turned
// by a small rotation w = (wx, 0, wz) (about the axis at heading 90 degrees and the one at
// heading 0) shows, at heading lambda, every upright edge slanted by
//     delta(lambda) = -(wz cos lambda + wx sin lambda)
// (divided by the cosine of its elevation in the panorama's pixels), and the horizon sloping
// by -delta(lambda). The edges of a panorama give delta at many headings; two numbers explain
// them all when the panorama is merely turned.
//
// Used when asked for (the command line's --level scene, the desktop's Level step): a scene
// without upright or level edges (a texture, a map) says nothing, and the step then changes
// nothing and says so.

#include <cstdint>
#include <string>

#include "core/image/pixel_image.h"
#include "core/settings/camera_values.h"

namespace rr {

struct LevelOutcome {
    bool found = false;          ///< the edges agree on a turn
    double turnX = 0.0;          ///< degrees about the axis at heading 90 (the panorama's pitch at heading 0)
    double turnZ = 0.0;          ///< degrees about the axis at heading 0
    int64_t edges = 0;           ///< edge pixels that took part
    double spread = 0.0;         ///< robust spread of their slants around the fit, degrees
    std::string reason;          ///< when not found: why
    double TurnDegrees() const;  ///< the size of the turn
};

/// The turn that levels `panorama` (any 2:1 panorama, rows bottom-up, heading (c + 0.5) 360 / W
/// at column c). Looks at the edges within 60 degrees of the horizon.
LevelOutcome FindLevel(const PixelImage& panorama);

/// The camera values with the whole rig turned by `outcome`'s turn taken back (so that the
/// panorama comes out level): every shot's heading, pitch and roll composed with the turn.
/// The shots are placed (shotsGiven) afterwards.
CameraValues LevelledCamera(const CameraValues& camera, double turnX, double turnZ);

/// The camera values with the whole rig turned so that the panorama's up direction tilts by
/// (turnX, turnZ) degrees: what a person's drag of the horizon asks for.
CameraValues TurnedCamera(const CameraValues& camera, double turnX, double turnZ);

}  // namespace rr
