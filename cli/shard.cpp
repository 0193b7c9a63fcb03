/*
 * Reads a shard written as "K/N" or "env:NAME/N[:BASE]" into a 1-based index and a count. The
 * count is checked first, then the index is read, from the text or from the variable, and shifted
 * by the base. Each failure leaves the shard untouched and writes a reason that names the text or
 * the variable.
 */
#include "cli/shard.h"

#include <cstdlib>

#include "cli/cli_common.h"

namespace rr::cli {

namespace {

// Upper bound for N in every form.
constexpr int kMostShards = 100000;

}  // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& reason) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        reason = "'" + text + "' is not K/N or env:NAME/N";
        return false;
    }
    const std::string left = text.substr(0, slash);
    std::string right = text.substr(slash + 1);
    // rfind at position 0 is a prefix test for "env:".
    const bool fromEnvironment = left.rfind("env:", 0) == 0;
    int base = 1;
    if (fromEnvironment) {
        // Only the environment form may carry ":BASE"; in "3/4:0" the right side "4:0" fails as a
        // count.
        if (const size_t colon = right.find(':'); colon != std::string::npos) {
            const std::string b = right.substr(colon + 1);
            if (!ParseInt(b, base) || (base != 0 && base != 1)) {
                reason = "the base in '" + text + "' must be 0 or 1";
                return false;
            }
            right = right.substr(0, colon);
        }
    }
    int count = 0;
    if (!ParseInt(right, count) || count < 1 || count > kMostShards) {
        reason = "the shard count in '" + text + "' must be a number from 1 to " + std::to_string(kMostShards);
        return false;
    }
    std::string indexText = left, source;
    if (fromEnvironment) {
        const std::string name = left.substr(4);
        // "env:/4" has an empty name and is reported as an unset NAME.
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value == nullptr) {
            reason = "the environment variable " + (name.empty() ? std::string("NAME") : name) + " is not set";
            return false;
        }
        indexText = value;
        source = name + "=" + indexText + ", counted from " + std::to_string(base) + ", ";
    }
    int index = 0;
    if (!ParseInt(indexText, index)) {
        reason = source + "'" + indexText + "' is not a shard number";
        return false;
    }
    // Moves the index to 1-based: with base 0 a value of 3 becomes shard 4, and with base 1 it
    // stays 3.
    index += 1 - base;
    if (index < 1 || index > count) {
        reason = source + "shard " + std::to_string(index) + " is not one of 1 to " + std::to_string(count);
        // A value of 0 counted from 1 falls short by one, the usual sign of a 0-based index.
        if (fromEnvironment && base == 1 && index == 0) reason += " (for an index from 0 write env:NAME/N:0)";
        return false;
    }
    shard.index = index;
    shard.count = count;
    return true;
}

}  // namespace rr::cli
