/*
 * Builds a batch's report as JSON text by joining strings. Small helpers turn strings, numbers,
 * flags and arrays into JSON pieces. CameraJson sits inside AlignmentJson, which sits inside
 * SetJson, and BatchReportJson joins the shard header, the counts per status and every set. Quoted
 * copies valid multi-byte UTF-8 unchanged, escapes quotes, backslashes and control bytes, and
 * keeps each byte that is not valid UTF-8 as an escaped lone surrogate. WriteBatchReport renders
 * the whole text first, then hands it to WriteFileReplacing and turns that call's error into
 * `reason`.
 */
#include "cli/batch_report.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "cli/interrupt.h"
#include "core/formats/file_io.h"

namespace rr::cli {

namespace {

// The length of the valid UTF-8 sequence at `s[i]` (1 to 4), or 0 when the byte there does
// not start one: overlong forms, surrogates and values above U+10FFFF are not valid.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
    // Reading past the end gives 0, which no lead-byte or continuation test accepts, so a sequence
    // cut short at the end of the string yields 0.
    const auto byte = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : uint8_t(0); };
    const auto continuation = [&](size_t k, uint8_t low, uint8_t high) {
        return k < s.size() && byte(k) >= low && byte(k) <= high;
    };
    const uint8_t b = byte(i);
    if (b < 0x80) return 1;
    // Lead bytes C0 and C1 fall through to the final 0: they could only spell values below 0x80 in
    // overlong form.
    if (b >= 0xC2 && b <= 0xDF) return continuation(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // After E0 the second byte must be at least A0, which rules out overlong three-byte forms.
        // After ED it may be at most 9F, which shuts out the surrogates: ED A0 80 (U+D800) yields
        // 0.
        const uint8_t low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // After F0 the second byte starts at 90, which rules out overlong forms; after F4 it stops
        // at 8F, which keeps the value at or below U+10FFFF. Lead bytes F5 to FF reach the last
        // return.
        const uint8_t low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xBF) && continuation(i + 3, 0x80, 0xBF) ? 4
                                                                                                                    : 0;
    }
    return 0;
}

void AppendHex4(std::string& out, unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        const size_t length = Utf8SequenceLength(s, i);
        if (length == 0) {  // a stray byte: kept as a lone low surrogate, U+DC80 to U+DCFF
            AppendHex4(out, 0xDC00u + b);
            ++i;
            continue;
        }
        if (length > 1) {
            // A whole valid multi-byte sequence goes out as raw UTF-8, unescaped.
            out.append(s, i, length);
        } else if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b < 0x20 || b == 0x7F) {
            AppendHex4(out, b);
        } else {
            out += char(b);
        }
        i += length;
    }
    return out + "\"";
}

// A number as JSON has it (never in the locale's form); null for a value that is not finite.
std::string Number(double value, int digits = 9) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    // Uses the general format with `digits` significant digits, independent of the locale:
    // 1234.56789 with 4 digits gives "1235".
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

// A float in its shortest form that reads back as the same float (0.997, not 0.996999979).
std::string Number(float value) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // float.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string Bool(bool value) { return value ? "true" : "false"; }

template <typename T>
std::string Array(const T* values, int count) {
    std::string out = "[";
    // A comma goes before every element except the first.
    for (int k = 0; k < count; ++k) out += (k ? ", " : "") + Number(values[k]);
    return out + "]";
}

std::string StringArray(const std::vector<std::string>& values) {
    std::string out = "[";
    for (size_t k = 0; k < values.size(); ++k) out += (k ? ", " : "") + Quoted(values[k]);
    return out + "]";
}

const char* StatusName(SetStatus status) {
    switch (status) {
        case SetStatus::Written: return "written";
        case SetStatus::Skipped: return "skipped";
        case SetStatus::Failed: return "failed";
        case SetStatus::Interrupted: return "interrupted";
    }
    // Reached only for a value outside the four enumerators, which is then reported as
    // interrupted.
    return "interrupted";
}

std::string CameraJson(const Settings& s) {
    const CameraValues& c = s.camera;
    std::string shots;
    for (int k = 0; k < 3; ++k) {
        const ShotValues& v = c.shot[size_t(k)];
        // Angles and exposure use the double overload with 7 significant digits.
        shots += std::string(k ? ", " : "") + "{\"heading_deg\": " + Number(v.heading, 7) +
                 ", \"pitch_deg\": " + Number(v.pitch, 7) + ", \"roll_deg\": " + Number(v.roll, 7) +
                 ", \"exposure\": " + Number(v.exposure, 7) + "}";
    }
    return std::string("{\"projection\": \"") + LensProjectionName(c.projection) +
           "\", \"distance_horizontal\": " + Number(s.live.distanceHorz) +
           ", \"distance_vertical\": " + Number(s.live.distanceVert) + ", \"circle_centre\": [" + Number(c.centreX, 7) +
           ", " + Number(c.centreY, 7) + "], \"vignetting\": [" + Number(c.vignetting[0], 7) + ", " +
           Number(c.vignetting[1], 7) + "], \"shots_placed\": " + Bool(c.shotsGiven) + ", \"shots\": [" + shots + "]}";
}

std::string AlignmentJson(const AlignOutcome& r, const std::string& lens) {
    std::string out = "{";
    // The lens key appears only when the database named a lens.
    if (!lens.empty()) out += "\"lens_from_database\": " + Quoted(lens) + ", ";
    return out + "\"mismatch_before_percent\": " + Number(r.mismatchBefore, 6) +
           ", \"mismatch_after_percent\": " + Number(r.mismatchAfter, 6) +
           ", \"level_difference_before_percent\": " + Number(r.levelBefore, 6) +
           ", \"level_difference_after_percent\": " + Number(r.levelAfter, 6) + ", \"improved\": " + Bool(r.improved) +
           ", \"whole_turn_deg\": " + Number(r.turnDegrees, 6) + ", \"samples\": " + Number(int64_t(r.samples)) +
           ", \"doubtful\": " + Bool(r.doubtful) + (r.doubtful ? ", \"doubt\": " + Quoted(r.doubt) : std::string()) +
           ",\n        \"start\": " + CameraJson(r.start) + ",\n        \"applied\": " + CameraJson(r.found) + "}";
}

std::string SetJson(const ReportedSet& s) {
    // The three picture names are copied into a temporary vector for StringArray.
    std::string out = "{\"position\": " + Number(int64_t(s.position)) +
                      ", \"pictures\": " + StringArray({s.pictures.begin(), s.pictures.end()}) +
                      ", \"output\": " + Quoted(s.output) + ", \"status\": \"" + StatusName(s.status) +
                      "\", \"seconds\": " + Number(s.seconds, 4);
    // The file and reason fields are written only for failed sets.
    if (s.status == SetStatus::Failed) out += ", \"file\": " + Quoted(s.file) + ", \"reason\": " + Quoted(s.reason);
    if (!s.warning.empty()) out += ", \"warning\": " + Quoted(s.warning);
    if (s.align != nullptr) out += ",\n      \"alignment\": " + AlignmentJson(*s.align, s.lensFromDatabase);
    return out + "}";
}

}  // namespace

std::string ReportFileName(const std::string& pattern, const Shard& shard) {
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Near the end, compare sees fewer than two characters, so a trailing "%" is copied as it
        // is. On a match, the extra ++i skips the K: "report-%K.json" with index 2 gives
        // "report-2.json".
        if (pattern.compare(i, 2, "%K") == 0) {
            name += std::to_string(shard.index);
            ++i;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

std::string BatchReportJson(const ReportedBatch& batch) {
    int64_t counts[4] = {0, 0, 0, 0};
    // The enum's int value is the index, which relies on Written to Interrupted being 0 to 3 in
    // this order.
    for (const ReportedSet& s : batch.sets) ++counts[int(s.status)];
    std::string out = "{\n";
    out += "  \"shard\": {\"index\": " + Number(int64_t(batch.shard.index)) +
           ", \"count\": " + Number(int64_t(batch.shard.count)) + "},\n";
    out += "  \"output_folder\": " + Quoted(batch.outDir) + ",\n";
    out += "  \"skip_existing\": " + Bool(batch.skipExisting) + ",\n";
    out += "  \"missing_folders\": " + StringArray(batch.missingFolders) + ",\n";
    out += "  \"interrupted\": " + Bool(batch.signal != 0) + ",\n";
    // SignalName is called only for a nonzero signal; otherwise the field is null.
    out += "  \"signal\": " + (batch.signal != 0 ? Quoted(SignalName(batch.signal)) : std::string("null")) + ",\n";
    out += "  \"exit_code\": " + Number(int64_t(batch.exitCode)) + ",\n";
    out += "  \"seconds\": " + Number(batch.seconds, 4) + ",\n";
    out += "  \"counts\": {\"sets\": " + Number(int64_t(batch.sets.size()));
    for (SetStatus status : {SetStatus::Written, SetStatus::Skipped, SetStatus::Failed, SetStatus::Interrupted})
        out += std::string(", \"") + StatusName(status) + "\": " + Number(counts[int(status)]);
    out += "},\n  \"sets\": [";
    for (size_t k = 0; k < batch.sets.size(); ++k) out += (k ? ",\n    " : "\n    ") + SetJson(batch.sets[k]);
    // With no sets the array closes as "[]" on the same line; otherwise each set has its own line
    // and the bracket closes on a line of its own.
    out += batch.sets.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

bool WriteBatchReport(const std::string& file, const ReportedBatch& batch, std::string& reason) {
    const std::string text = BatchReportJson(batch);
    std::string error;
    // `reason` is set only on failure, with the writer's error added after a colon when it gave
    // one.
    if (WriteFileReplacing(file, text.data(), text.size(), &error)) return true;
    reason = "the report cannot be written" + (error.empty() ? std::string() : ": " + error);
    return false;
}

}  // namespace rr::cli
