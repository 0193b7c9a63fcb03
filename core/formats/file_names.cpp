/*
 * Case-insensitive matching of UTF-8 file names. DecodeUtf8 underlies both CharacterStarts and
 * LowerCased. LowerCased folds ASCII letters directly and other letters through a locale created
 * once for the whole process. EndsWithNoCase, IsTifName and ResolveOnDisk compare names through
 * LowerCased. ResolveOnDisk lists the folder only when the exact path is not a regular file.
 */
#include "core/formats/file_names.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <clocale>
#include <cwctype>
#include <system_error>

namespace fs = std::filesystem;

namespace rr {

namespace {

// When valid is false, code holds the raw lead byte and the character spans one byte.
struct Utf8Char {
    char32_t code = 0;
    bool valid = false;
};

// The character at byte `at` and its length in bytes (1 for a byte that begins no well-formed
// sequence, which is then not valid).
Utf8Char DecodeUtf8(const std::string& text, size_t at, size_t& length) {
    const unsigned char b0 = static_cast<unsigned char>(text[at]);
    length = 1;
    if (b0 < 0x80) return {b0, true};
    size_t n;
    char32_t code;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        code = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        code = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        code = b0 & 0x07;
    } else {
        return {b0, false};
    }
    // A sequence cut short by the end of the text counts as one invalid byte.
    if (at + n > text.size()) return {b0, false};
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80) return {b0, false};
        code = (code << 6) | (b & 0x3F);
    }
    // Indexed by sequence length, this rejects overlong forms: C0 80 decodes to 0, below 0x80, so
    // it is invalid.
    static const char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {b0, false};
    length = n;
    return {code, true};
}

// Lower case of a letter beyond ASCII, by the system's Unicode tables (the C.UTF-8 locale,
// whatever locale the program runs in); the letter itself where there are none.
char32_t LowerBeyondAscii(char32_t c) {
    // Built on the first call. If neither locale exists, every letter beyond ASCII comes back
    // unchanged.
    static const locale_t utf8 = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l != locale_t(0) ? l : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(0));
    }();
    // A wint_t narrower than four bytes cannot carry code points above 0xFFFF.
    if (utf8 == locale_t(0) || sizeof(wint_t) < 4) return c;
    const wint_t lower = ::towlower_l(wint_t(c), utf8);
    return lower > 0 && lower <= 0x10FFFF ? char32_t(lower) : c;
}

}  // namespace

// The byte count follows the magnitude: 0xE4 is below 0x800, giving C3 (0xC0 | 3) and A4 (0x80 |
// 0x24).
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Byte offsets where the characters of a UTF-8 text start, and the text's length at the end.
// A byte that does not begin a well-formed sequence counts as one character.
std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        size_t n = 0;
        const Utf8Char c = DecodeUtf8(text, i, n);
        (void)c;
        i += n;
    }
    // With this final entry, character i spans starts[i] to starts[i + 1].
    starts.push_back(text.size());
    return starts;
}

bool IsRegularFile(const std::filesystem::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool EndsWithNoCase(const std::string& name, const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    // The ending is compared as given, so it must already be lower case.
    return name.size() >= n && LowerCased(name.substr(name.size() - n)) == ext;
}

std::string LowerCased(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = 0;
        const Utf8Char c = DecodeUtf8(text, i, n);
        // An invalid byte has n = 1 and is copied through unchanged.
        if (c.code < 0x80 || !c.valid) {
            const char b = text[i];
            out += (b >= 'A' && b <= 'Z') ? char(b - 'A' + 'a') : b;
        } else {
            AppendUtf8(LowerBeyondAscii(c.code), out);
        }
        i += n;
    }
    return out;
}

bool IsTifName(const std::string& name) { return EndsWithNoCase(name, ".tif"); }

bool ResolveOnDisk(const std::string& path, std::string& real) {
    if (path.empty()) return false;
    // The exact name is tried first, so the folder is scanned only when that file is missing.
    if (IsRegularFile(path)) {
        real = path;
        return true;
    }
    const fs::path p(path);
    const std::string wanted = LowerCased(p.filename().string());
    if (wanted.empty()) return false;
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<std::string> matches;
    // A folder that cannot be read ends the loop with no matches, so the result is false.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (LowerCased(name) == wanted && IsRegularFile(it->path())) matches.push_back(name);
    }
    if (matches.empty()) return false;
    // Sorting fixes the choice when several names differ only in case: IMG.JPG comes before
    // img.jpg because upper-case bytes are smaller.
    std::sort(matches.begin(), matches.end());
    // The caller's folder part is kept as written, and only the file name takes its on-disk form.
    real = p.has_parent_path() ? (p.parent_path() / matches.front()).string() : matches.front();
    return true;
}

std::string WithOneTrailingSeparator(std::string dir) {
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    // "a//" becomes "a" and then "a/", and "/" becomes "" and then "/".
    return dir + '/';
}

}  // namespace rr
