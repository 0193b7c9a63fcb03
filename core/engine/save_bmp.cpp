/*
 * Writes the engine's panorama to a BMP file, with the busy flag set during the write.
 */
#include "core/engine/save_bmp.h"

#include "core/formats/bmp_writer.h"

namespace rr {

int32_t SaveBmp(Engine& engine, const std::string& fileName, std::string* error) {
    engine.busy = 1;
    const int32_t result = WriteBmp(engine.panorama, fileName, error);
    // Cleared whether or not the write succeeded.
    engine.busy = 0;
    return result;
}

}  // namespace rr
