#pragma once
// Reading the three pictures of a set within the memory budgets: every file is found and its
// declared size checked first, then the three together, and only then are they decoded, side
// by side.

#include <array>
#include <string>

#include "core/formats/decoded_picture.h"

namespace rr {

/// The one-line reason for a set that does not fit in memory.
inline constexpr char kSetTooLargeForMemory[] = "not enough memory for a set of this size";

/// Reads the three pictures `names` names (matched on disk without regard to case) into
/// `pictures`. Fails, in slot order, on a file that is missing, unreadable, not a picture or
/// over the pixel budget of one picture; then on three pictures over the pixel budget of a set
/// (before any is decoded); then on a picture whose data cannot be decoded or that finds no
/// memory. False with `file` (the picture concerned; picture 1 when memory ran short) and
/// `reason` set; true with `file` the
/// name of picture 1 on disk. Decodes run on up to
/// three threads (fewer when a thread cannot be started); nothing is thrown.
bool ReadPictureSet(const std::array<std::string, 3>& names, std::array<DecodedPicture, 3>& pictures, std::string& file,
                    std::string& reason);

}  // namespace rr
