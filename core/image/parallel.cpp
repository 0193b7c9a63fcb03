#include "core/image/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace rr {

namespace {
std::atomic<int> g_threads{0};
}

int ThreadCount() {
    int n = g_threads.load();
    if (n > 0) return n;
    unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : static_cast<int>(hw);
}

void SetThreadCount(int n) { g_threads.store(n < 0 ? 0 : n); }

void ForEachRowBlock(int32_t begin, int32_t end, const std::function<void(int32_t, int32_t)>& body,
                     int32_t minRowsPerBlock) {
    if (end <= begin) return;
    const int32_t rows = end - begin;
    int threads = std::min<int32_t>(ThreadCount(), std::max<int32_t>(1, rows / std::max<int32_t>(1, minRowsPerBlock)));
    if (threads <= 1) {
        body(begin, end);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    const int32_t step = (rows + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        int32_t y0 = begin + t * step;
        int32_t y1 = std::min(end, y0 + step);
        if (y0 >= y1) break;
        pool.emplace_back([&body, y0, y1] { body(y0, y1); });
    }
    body(begin, std::min(end, begin + step));
    for (auto& th : pool) th.join();
}

}  // namespace rr
