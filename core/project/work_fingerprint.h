#pragma once
// A fingerprint of a panorama in progress, so that the desktop program can tell whether the
// work differs from what was last saved without keeping a copy of it.

#include <cstdint>

#include "core/engine/engine.h"
#include "core/engine/logo.h"

namespace rr {

/// A 64-bit hash of everything a project keeps of the engine and the logo: the Sorvis, the
/// panorama, the painted mask, the values and chains, the logo band. The panorama's bottom
/// rows under the logo band are left out (the band is counted itself): the views stamp it
/// there whenever they draw, which changes nothing of the work.
uint64_t WorkFingerprint(const Engine& e, const LogoState& logo);

}  // namespace rr
