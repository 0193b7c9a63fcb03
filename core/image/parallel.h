#pragma once
// The one place that decides how row-independent work is spread over threads. Every kernel
// handed to it must give the same bytes whatever the split: rows are independent.

#include <cstdint>
#include <functional>

namespace rr {

/// Number of worker threads used by ForEachRowBlock (hardware threads, at least 1).
/// SetThreadCount(1) forces the serial reference order (tests compare both).
int ThreadCount();
void SetThreadCount(int n);  ///< 0 = back to the hardware default

/// Runs body(y0, y1) over [begin, end) split into contiguous blocks of at least
/// minRowsPerBlock rows (the last may be shorter), on up to ThreadCount() threads: the
/// calling thread and lasting workers started on first use, each taking the next block
/// until none is left. Returns when every block is done. Serial (one call of body) when the
/// range is small, with one thread, and for a call made from inside a block. Work of a worker
/// that cannot be started is done by the others and the calling thread; an exception thrown
/// by a block (for instance std::bad_alloc) is rethrown here once every block has ended (that
/// of the first block, when several throw). A call made while another thread's call holds
/// the workers runs on threads of its own.
void ForEachRowBlock(int32_t begin, int32_t end, const std::function<void(int32_t, int32_t)>& body,
                     int32_t minRowsPerBlock = 16);

}  // namespace rr
