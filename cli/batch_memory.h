#pragma once
// Memory-aware admission of the sets of a batch: each set's peak is estimated from its
// pictures' headers before it starts; a set starts only when its estimate fits beside the sets
// running, else it waits for them (a set always starts when it would run alone).

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace rr::cli {

/// Bytes a compile takes at its peak for each pixel of its three pictures together, and the
/// bytes of the program around it. Measured with bench/set_peak.sh on a set at the pixel
/// budget (three 10920 x 8192 pictures): the fine render to JPEG peaks at 8.9 bytes a pixel,
/// the engine's exact render at 12.9, a 16-bit TIFF at 14.9 (4.0 GB); small sets add the
/// program's own 30 to 60 MB.
inline constexpr uint64_t kPeakBytesPerSetPixel = 15;
inline constexpr uint64_t kPeakBaseBytes = uint64_t(64) << 20;

/// The estimated peak memory of compiling the set of `pictures`, from the sizes their headers
/// declare (only the beginning of each file is read); 0 when a header cannot be read (the
/// compile itself then names the picture).
uint64_t EstimateSetPeak(const std::array<std::string, 3>& pictures);

/// The memory this process may still take: the least of the system's available memory, the
/// room under the address-space limit (ulimit -v) and under the control group's limit. Where
/// none can be read, UINT64_MAX.
uint64_t AvailableMemory();

/// Keeps the memory taken by threads small where an address-space limit is set: each thread's
/// own allocation arena reserves 64 MB of address space, which the sets need.
void LimitAllocationArenas();

/// The sets running and the memory they are expected to take, against a budget.
class MemoryAdmission {
public:
    explicit MemoryAdmission(uint64_t budget) : budget_(budget) {}
    /// Waits until a set estimated at `estimate` bytes fits beside the running ones (or none
    /// runs), then counts it in; false, without counting it, when `stop()` turns true first.
    template <class Stop>
    bool Enter(uint64_t estimate, Stop stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_ > 0 && used_ + estimate > budget_) {
            if (stop()) return false;
            changed_.wait_for(lock, std::chrono::milliseconds(200));
        }
        ++running_;
        used_ += estimate;
        return true;
    }
    void Leave(uint64_t estimate);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t budget_;
    uint64_t used_ = 0;
    int running_ = 0;
};

/// True when a set failed for lack of memory (worth one more try alone).
bool FailedForMemory(const std::string& reason);

}  // namespace rr::cli
