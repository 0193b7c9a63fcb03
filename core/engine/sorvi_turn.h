#pragma once
// Which Sorvis a rotation turns, and by how much: what the rotation preview and the fixed
// rotation act on, given by the caller (the user's selection and multi mode are one way of
// choosing it).

#include <cstdint>

namespace rr {

struct SorviTurn {
    int32_t sorvi = 0;     ///< 0..2: the Sorvi whose angle it is
    bool all = false;      ///< all three Sorvis turn by that angle
    float degrees = 0.0f;  ///< counter-clockwise
    bool Turns(int32_t k) const { return all || k == sorvi; }
};

}  // namespace rr
