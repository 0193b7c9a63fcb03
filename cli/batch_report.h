#pragma once
// The machine-readable report of a batch (`batch --report-json FILE`): per set its pictures,
// its output, what became of it and how long it took, and the alignment's figures where
// --auto-align ran; one JSON file per shard, replaced whole.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "cli/shard.h"
#include "core/align/align.h"

namespace rr::cli {

enum class SetStatus {
    Written,      ///< compiled and its output written
    Skipped,      ///< its output was up to date (--skip-existing)
    Failed,       ///< not written; `file` and `reason` say why
    Interrupted,  ///< not finished: the batch stopped for a signal first (or while it was in hand)
};

struct ReportedSet {
    size_t position = 0;  ///< in the batch's order (batch --list), counted from 0
    std::array<std::string, 3> pictures;
    std::string output;
    SetStatus status = SetStatus::Interrupted;
    std::string file, reason;             ///< when failed: the file concerned and why
    std::string warning;                  ///< when written: why picture 1's camera data is missing, if it is
    double seconds = 0.0;                 ///< wall time of this set's compile (0 when none ran)
    const AlignOutcome* align = nullptr;  ///< when the automatic alignment ran on the set
    std::string lensFromDatabase;         ///< the lens the database named as the alignment's start, if any
};

struct ReportedBatch {
    Shard shard;
    std::string outDir;
    bool skipExisting = false;
    std::vector<std::string> missingFolders;  ///< folders given that were not there
    int signal = 0;                           ///< the signal that stopped the batch, or 0
    int exitCode = 0;
    double seconds = 0.0;  ///< wall time of the whole batch
    std::vector<ReportedSet> sets;
};

/// The report's file name for a shard: every "%K" in `pattern` replaced by the shard's
/// number (1 to N).
std::string ReportFileName(const std::string& pattern, const Shard& shard);

/// The report as JSON text (UTF-8). A name that is not valid UTF-8 keeps each stray byte as
/// an escaped lone surrogate "\udcXX" (XX the byte), the convention of Python's
/// "surrogateescape", so the bytes can be had back exactly.
std::string BatchReportJson(const ReportedBatch& batch);

/// Writes the report to `file` through a temporary file renamed over it; false with `reason`
/// when it cannot be written (an older report then stays as it was).
bool WriteBatchReport(const std::string& file, const ReportedBatch& batch, std::string& reason);

}  // namespace rr::cli
