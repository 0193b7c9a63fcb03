#include <gtest/gtest.h>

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
    const Case cases[] = {{1, 0, 100, 16}, {2, 0, 100, 16}, {2, 5, 6, 1},
                          {4, 0, 1001, 1}, {3, 10, 10, 1},  {8, 0, 7, 1}};
    for (const auto& c : cases) {
        SetThreadCount(c.threads);
        std::vector<int> seen(static_cast<size_t>(c.end + 1), 0);
        ForEachRowBlock(
            c.begin, c.end,
            [&](int32_t y0, int32_t y1) {
                for (int32_t y = y0; y < y1; ++y) seen[static_cast<size_t>(y)]++;
            },
            c.minRows);
        for (int32_t y = 0; y <= c.end; ++y)
            EXPECT_EQ(seen[static_cast<size_t>(y)], (y >= c.begin && y < c.end) ? 1 : 0)
                << "threads " << c.threads << " row " << y;
    }
    SetThreadCount(0);
}

}  // namespace
}  // namespace rr
