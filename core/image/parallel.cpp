#include "core/image/parallel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rr {

namespace {

std::atomic<int> g_threads{0};

// Blocks handed out per thread of a call: more, smaller blocks even out rows of unequal
// cost, at the price of one atomic step and one call of the body per block.
constexpr int32_t kBlocksPerThread = 8;

// True on a thread while it runs blocks of a call: a call made from inside a block runs its
// rows serially on that thread (the workers are busy with the outer call).
thread_local bool t_inBlocks = false;

// One call of ForEachRowBlock: its range cut into `blocks` blocks of `step` rows, block b
// covering [begin + b step, min(end, begin + (b + 1) step)). Threads take the next block
// from `next` until none is left; every block runs exactly once.
struct Call {
    const std::function<void(int32_t, int32_t)>* body = nullptr;
    int32_t begin = 0, end = 0, step = 1, blocks = 0;
    int helpers = 0;  // workers that may join in (worker k joins when k < helpers)
    std::atomic<int32_t> next{0};
    // The failure of the lowest block that failed, thrown in the caller at the end.
    std::mutex failMutex;
    int32_t failedBlock = INT32_MAX;
    std::exception_ptr failure;

    void RunBlocks() {
        const bool outer = t_inBlocks;
        t_inBlocks = true;
        for (;;) {
            const int32_t b = next.fetch_add(1, std::memory_order_relaxed);
            if (b >= blocks) break;
            const int32_t y0 = begin + b * step;
            const int32_t y1 = std::min(end, y0 + step);
            try {
                (*body)(y0, y1);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failMutex);
                if (b < failedBlock) {
                    failedBlock = b;
                    failure = std::current_exception();
                }
            }
        }
        t_inBlocks = outer;
    }
};

// The lasting workers, started on first use and added as more are asked for. One call at a
// time uses them; the calling thread takes blocks too, so the work gets done even when no
// worker could be started.
class WorkerPool {
public:
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // Runs the call with up to call.helpers workers beside the calling thread. False (nothing
    // run) when another thread's call is using the pool.
    bool Run(Call& call) {
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        Grow(call.helpers);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            call_ = &call;
            ++generation_;
        }
        wake_.notify_all();
        call.RunBlocks();
        // No worker joins any more; wait for those that did to end their blocks.
        std::unique_lock<std::mutex> lock(mutex_);
        call_ = nullptr;
        ended_.wait(lock, [this] { return attached_ == 0; });
        return true;
    }

private:
    // Starts workers until there are `n` (or one cannot be started: the calling thread
    // does the work of those missing).
    void Grow(int n) {
        while (int(workers_.size()) < n) {
            const int index = int(workers_.size());
            try {
                workers_.emplace_back([this, index] { Work(index); });
            } catch (...) {  // std::system_error: no thread to be had now
                return;
            }
        }
    }

    void Work(int index) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            Call* call = call_;
            if (call == nullptr || index >= call->helpers) continue;
            ++attached_;
            lock.unlock();
            call->RunBlocks();
            lock.lock();
            if (--attached_ == 0) ended_.notify_all();
        }
    }

    std::mutex busy_;   // held by the call using the pool
    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_, ended_;
    std::vector<std::thread> workers_;
    Call* call_ = nullptr;
    uint64_t generation_ = 0;
    int attached_ = 0;
    bool stop_ = false;
};

WorkerPool& Pool() {
    static WorkerPool pool;
    return pool;
}

// The call on threads of its own, for a call made while another thread's call holds the
// pool: each started thread takes blocks like a worker; a thread that cannot be started
// leaves its share to the others and the calling thread.
void RunOnNewThreads(Call& call) {
    std::vector<std::thread> threads;
    threads.reserve(size_t(call.helpers));
    for (int t = 0; t < call.helpers; ++t) {
        try {
            threads.emplace_back([&call] { call.RunBlocks(); });
        } catch (...) {  // std::system_error (no stack to be had)
            break;
        }
    }
    call.RunBlocks();
    for (std::thread& t : threads) t.join();
}

}  // namespace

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
    const int32_t minRows = std::max<int32_t>(1, minRowsPerBlock);
    const int threads = std::min<int32_t>(ThreadCount(), std::max<int32_t>(1, rows / minRows));
    if (threads <= 1 || t_inBlocks) {
        body(begin, end);
        return;
    }
    Call call;
    call.body = &body;
    call.begin = begin;
    call.end = end;
    const int64_t wanted = int64_t(threads) * kBlocksPerThread;
    call.step = std::max<int32_t>(minRows, int32_t((rows + wanted - 1) / wanted));
    call.blocks = int32_t((int64_t(rows) + call.step - 1) / call.step);
    call.helpers = std::min(threads, call.blocks) - 1;
    if (!Pool().Run(call)) RunOnNewThreads(call);
    if (call.failure) std::rethrow_exception(call.failure);
}

}  // namespace rr
