#include "core/image/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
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
    const int32_t step = (rows + threads - 1) / threads;
    // Block t covers [begin + t step, begin + (t + 1) step). Block 0 runs on the calling
    // thread; a block whose thread cannot be started (no memory for its stack) runs there too,
    // after it. A failure in any block is carried back here and thrown once every started
    // thread has been joined, so that no thread outlives the data it works on.
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    auto run = [&](int t) {
        const int32_t y0 = begin + t * step;
        const int32_t y1 = std::min(end, y0 + step);
        if (y0 >= y1) return;
        try {
            body(y0, y1);
        } catch (...) {
            failures[size_t(t)] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    std::vector<int> notStarted;
    pool.reserve(static_cast<size_t>(threads - 1));
    notStarted.reserve(static_cast<size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        if (begin + t * step >= end) break;
        try {
            pool.emplace_back(run, t);
        } catch (...) {  // std::system_error (no stack to be had): this block runs here instead
            notStarted.push_back(t);
        }
    }
    run(0);
    for (int t : notStarted) run(t);
    for (auto& th : pool) th.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace rr
