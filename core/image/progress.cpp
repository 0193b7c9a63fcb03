/*
 * Hands every caller the same listener, a base Progress that reports nothing.
 */
#include "core/image/progress.h"

namespace rr {

Progress& NoProgress() {
    static Progress silent;
    return silent;
}

}  // namespace rr
