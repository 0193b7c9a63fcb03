// The project reader on any bytes. Most changes the fuzzer makes would only meet the sections'
// checksums, so the checksum of every section whose length fits is made right first: the
// reader then meets the damaged values themselves. Contract: the reader answers, with a
// reason when it refuses; a project it reads has every picture of the size its square side
// gives, and written again and read back it gives the same bytes.

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "contract.h"
#include "core/project/project_file.h"

using namespace rr;

namespace {

uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void FixChecksums(std::vector<uint8_t>& b) {
    size_t at = 24;
    while (at + 8 <= b.size()) {
        const uint64_t length = U32(b.data() + at + 4);
        if (at + 12 + length > b.size()) return;
        uLong crc = crc32(0, b.data() + at, 4);
        if (length) crc = crc32(crc, b.data() + at + 8, uInt(length));
        for (int i = 0; i < 4; ++i) b[at + 8 + length + size_t(i)] = uint8_t(crc >> (8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    FixChecksums(bytes);
    Project p;
    std::string error;
    if (!ParseProject(bytes.data(), bytes.size(), "/fuzz", p, error)) {
        CONTRACT(!error.empty());
        return 0;
    }
    const int32_t N = p.frame.N;
    CONTRACT(N >= 2 && N <= kProjectMaxSide);
    for (int k = 0; k < 3; ++k) {
        CONTRACT(p.master[k].width == N && p.master[k].height == N);
        CONTRACT(p.master[k].pixels.size() == size_t(N) * size_t(N + kSpareRows));
        CONTRACT(p.placed[k].pixels.size() == p.master[k].pixels.size());
    }
    CONTRACT(p.panorama.pixels.size() == size_t(2 * N) * size_t(N + kSpareRows));
    CONTRACT(p.mask.pixels.size() == p.panorama.pixels.size());

    auto engine = std::make_unique<Engine>();
    Settings settings;
    LogoState logo;
    ProjectSource src;
    src.pictures = p.pictures;
    src.frame = p.frame;
    RestoreProject(p, *engine, settings, logo);
    src.engine = engine.get();
    src.settings = &settings;
    src.logo = &logo;
    const std::vector<uint8_t> written = SerializeProject(src, "/fuzz");
    Project again;
    CONTRACT(ParseProject(written.data(), written.size(), "/fuzz", again, error));
    auto engine2 = std::make_unique<Engine>();
    Settings settings2;
    LogoState logo2;
    ProjectSource src2 = src;
    src2.pictures = again.pictures;
    RestoreProject(again, *engine2, settings2, logo2);
    src2.engine = engine2.get();
    src2.settings = &settings2;
    src2.logo = &logo2;
    CONTRACT(SerializeProject(src2, "/fuzz") == written);
    return 0;
}
