#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/image/parallel.h"

namespace rr {
namespace {

// Every row is visited exactly once, whatever the thread count and range size.
TEST(ForEachRowBlock, VisitsEveryRowOnce) {
    struct Case {
        int threads;
        int32_t begin, end, minRows;
    };
    const Case cases[] = {{1, 0, 100, 16}, {2, 0, 100, 16}, {2, 5, 6, 1},       {4, 0, 1001, 1}, {3, 10, 10, 1},
                          {8, 0, 7, 1},    {2, 0, 4001, 1}, {2, -37, 2000, 64}, {3, 0, 33, 16},  {2, 0, 31, 16}};
    for (const auto& c : cases) {
        SetThreadCount(c.threads);
        std::vector<int> seen(static_cast<size_t>(c.end - std::min(c.begin, 0) + 1), 0);
        const int32_t at = -std::min(c.begin, 0);
        ForEachRowBlock(
            c.begin, c.end,
            [&](int32_t y0, int32_t y1) {
                EXPECT_LT(y0, y1);
                for (int32_t y = y0; y < y1; ++y) seen[static_cast<size_t>(y + at)]++;
            },
            c.minRows);
        for (int32_t y = -at; y <= c.end; ++y)
            EXPECT_EQ(seen[static_cast<size_t>(y + at)], (y >= c.begin && y < c.end) ? 1 : 0)
                << "threads " << c.threads << " rows " << c.begin << ".." << c.end << " row " << y;
    }
    SetThreadCount(0);
}

// Blocks hold at least the minimum of rows but the last; with one thread the body is called
// once for the whole range (the serial reference order).
TEST(ForEachRowBlock, BlocksKeepTheirMinimumAndOneThreadIsOneCall) {
    for (int threads : {1, 2, 3}) {
        SetThreadCount(threads);
        std::mutex m;
        std::set<std::pair<int32_t, int32_t>> blocks;
        ForEachRowBlock(
            0, 1000,
            [&](int32_t y0, int32_t y1) {
                std::lock_guard<std::mutex> lock(m);
                blocks.insert({y0, y1});
            },
            40);
        ASSERT_FALSE(blocks.empty());
        if (threads == 1) {
            EXPECT_EQ(blocks.size(), 1u);
        }
        int32_t next = 0;
        for (const auto& [y0, y1] : blocks) {
            EXPECT_EQ(y0, next);  // contiguous, in order, no overlap
            if (y1 != 1000) {
                EXPECT_GE(y1 - y0, 40) << threads << " threads";
            }
            next = y1;
        }
        EXPECT_EQ(next, 1000);
    }
    SetThreadCount(0);
}

// With two threads and enough work both take blocks (the calling thread and a worker).
TEST(ForEachRowBlock, SpreadsBlocksOverThreads) {
    SetThreadCount(2);
    std::mutex m;
    std::set<std::thread::id> ids;
    ForEachRowBlock(
        0, 64,
        [&](int32_t, int32_t) {
            {
                std::lock_guard<std::mutex> lock(m);
                ids.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        1);
    EXPECT_EQ(ids.size(), 2u);
    SetThreadCount(0);
}

// A block's exception comes back to the caller after every other block has run; when several
// throw, the first block's is the one rethrown. The workers are usable afterwards.
TEST(ForEachRowBlock, CarriesExceptionsBackAfterEveryBlock) {
    for (int threads : {1, 2, 3}) {
        SetThreadCount(threads);
        for (int32_t failing : {0, 57, 99}) {
            std::atomic<int32_t> rows{0};
            try {
                ForEachRowBlock(
                    0, 100,
                    [&](int32_t y0, int32_t y1) {
                        rows += y1 - y0;
                        if (y0 <= failing && failing < y1) throw std::runtime_error("row " + std::to_string(failing));
                        if (y0 > failing) throw std::logic_error("later");
                    },
                    1);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& err) {
                EXPECT_EQ(std::string(err.what()), "row " + std::to_string(failing)) << threads << " threads";
            }
            EXPECT_EQ(rows.load(), 100) << threads << " threads, failing row " << failing;
        }
        std::atomic<int32_t> rows{0};
        ForEachRowBlock(
            0, 500, [&](int32_t y0, int32_t y1) { rows += y1 - y0; }, 1);
        EXPECT_EQ(rows.load(), 500);
    }
    SetThreadCount(0);
}

// A call from inside a block runs (serially) without waiting for the busy workers.
TEST(ForEachRowBlock, NestedCallsRun) {
    SetThreadCount(2);
    std::atomic<int64_t> cells{0};
    ForEachRowBlock(
        0, 50,
        [&](int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                ForEachRowBlock(
                    0, 300, [&](int32_t x0, int32_t x1) { cells += x1 - x0; }, 1);
        },
        1);
    EXPECT_EQ(cells.load(), 50 * 300);
    SetThreadCount(0);
}

// Calls from several threads at once (the batch's jobs) each get all their rows done.
TEST(ForEachRowBlock, CallsFromSeveralThreadsAtOnce) {
    SetThreadCount(2);
    std::atomic<int64_t> total{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                ForEachRowBlock(
                    0, 200, [&](int32_t y0, int32_t y1) { total += y1 - y0; }, 1);
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(total.load(), 4 * 50 * 200);
    SetThreadCount(0);
}

}  // namespace
}  // namespace rr
