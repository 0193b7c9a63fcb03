#include "cli/batch_memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <vector>

#include "core/fisheye/set_naming.h"
#include "core/formats/decoded_picture.h"
#include "core/formats/file_io.h"

namespace rr::cli {

namespace {

// The first `limit` bytes of a regular file (fewer when it is shorter); empty when it cannot
// be opened without waiting.
std::vector<uint8_t> FileStart(const std::string& name, size_t limit) {
    std::vector<uint8_t> bytes;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return bytes;
    bytes.resize(limit);
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// A figure of /proc/meminfo or /proc/self/status in bytes ("MemAvailable:  123 kB").
uint64_t KilobyteLine(const char* file, const char* key) {
    std::ifstream in(file);
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, length, key) == 0) return std::strtoull(line.c_str() + length, nullptr, 10) * 1024;
    return UINT64_MAX;
}

// One number of a control group file, UINT64_MAX for "max" or when missing.
uint64_t CgroupNumber(const char* file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text == "max") return UINT64_MAX;
    return std::strtoull(text.c_str(), nullptr, 10);
}

// The estimate from the pictures' headers (may throw std::bad_alloc).
uint64_t EstimateFromHeaders(const std::array<std::string, 3>& pictures) {
    uint64_t pixels = 0;
    for (const std::string& name : pictures) {
        std::string real;
        if (!ResolveOnDisk(name, real)) return 0;
        int32_t width = 0, height = 0;
        if (IsTifName(real)) {
            if (!TifPictureSize(real, width, height)) return 0;
        } else {
            // The header comes before the scan; 1 MB holds it behind any metadata a camera writes.
            const std::vector<uint8_t> start = FileStart(real, size_t(1) << 20);
            if (!JpegPictureSize(start.data(), start.size(), width, height)) return 0;
        }
        pixels += uint64_t(width) * uint64_t(height);
    }
    return kPeakBaseBytes + kPeakBytesPerSetPixel * pixels;
}

}  // namespace

uint64_t EstimateSetPeak(const std::array<std::string, 3>& pictures) {
    try {
        return EstimateFromHeaders(pictures);
    } catch (const std::exception&) {  // no memory even for the headers: the compile will say so
        return 0;
    }
}

uint64_t AvailableMemory() {
    uint64_t room = KilobyteLine("/proc/meminfo", "MemAvailable:");
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const uint64_t taken = KilobyteLine("/proc/self/status", "VmSize:");
        const uint64_t cap = uint64_t(limit.rlim_cur);
        room = std::min(room, taken == UINT64_MAX || taken >= cap ? 0 : cap - taken);
    }
    const uint64_t cgroupMax = CgroupNumber("/sys/fs/cgroup/memory.max");
    if (cgroupMax != UINT64_MAX) {
        const uint64_t current = CgroupNumber("/sys/fs/cgroup/memory.current");
        room = std::min(room, current == UINT64_MAX || current >= cgroupMax ? 0 : cgroupMax - current);
    }
    return room;
}

void LimitAllocationArenas() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 2);
}

void MemoryAdmission::Leave(uint64_t estimate) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        used_ -= std::min(used_, estimate);
    }
    changed_.notify_all();
}

bool FailedForMemory(const std::string& reason) { return reason.rfind(kNotEnoughMemory, 0) == 0; }

}  // namespace rr::cli
