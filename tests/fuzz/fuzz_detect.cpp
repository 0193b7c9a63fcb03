// The circle detection on small fuzzed pictures, single-threaded. The first bytes choose the
// sizes (up to 400 x 400, the second and third picture possibly of other sizes) and the
// mode; the rest, repeated, fills the pixels. Contract: the zoom is within 0.2..2 and the
// centre within the picture as displayed (turned in portrait mode).

#include <algorithm>
#include <cstring>

#include "contract.h"
#include "core/fisheye/detect.h"
#include "core/image/parallel.h"

using namespace rr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    SetThreadCount(1);
    auto side = [&](size_t i) { return 1 + int32_t((data[i] | (data[i + 1] << 8)) % 400); };
    const int32_t W = side(0), H = side(2);
    const int32_t mode = (data[4] & 1) ? 1 : 2;
    const int32_t shrink = data[5] % 4;  // pictures 2 and 3 smaller than picture 1 by this much
    const uint8_t* fill = data + 6;
    const size_t fillSize = size - 6;
    PixelImage p[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t w = std::max(1, k == 0 ? W : W - shrink * 50), h = std::max(1, k == 0 ? H : H - shrink * 30);
        p[k].Allocate(w, h, 2);
        // The fill bytes repeated over the pixels, each picture starting further into them.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(p[k].pixels.data());
        const size_t total = size_t(w) * size_t(h) * 4;
        size_t done = 0, from = size_t(k) * 7 % fillSize;
        while (done < total) {
            const size_t n = std::min(total - done, fillSize - from);
            std::memcpy(bytes + done, fill + from, n);
            done += n;
            from = 0;
        }
    }
    const CircleDetection d = DetectFisheyeCircle(p[0], p[1], p[2], mode);
    CONTRACT(d.zoom >= 0.2f && d.zoom <= 2.0f);
    const int32_t shownW = mode == 1 ? H : W, shownH = mode == 1 ? W : H;
    CONTRACT(d.cx >= -1 && d.cx <= shownW);
    CONTRACT(d.cy >= 0 && d.cy <= shownH);
    return 0;
}
