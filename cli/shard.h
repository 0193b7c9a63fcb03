#pragma once
// One shard of a batch: which of the sets, in the batch's fixed order, this run compiles, so
// that the runs of a cluster job array share a batch without talking to each other.

#include <cstddef>
#include <string>

namespace rr::cli {

struct Shard {
    int index = 1;  ///< 1..count
    int count = 1;
    /// Whether the set at `position` (0-based, in the batch's order) belongs to this shard.
    bool Takes(size_t position) const { return position % size_t(count) == size_t(index - 1); }
    bool Whole() const { return count == 1; }
};

/// Reads a shard: "K/N" (K from 1 to N), or "env:NAME/N" and "env:NAME/N:BASE" with the index
/// taken from the environment variable NAME, counted from BASE (1 when not given; 0 for an
/// index that starts at 0). False with `reason` for anything else, a missing variable or an
/// index out of range.
bool ParseShard(const std::string& text, Shard& shard, std::string& reason);

}  // namespace rr::cli
