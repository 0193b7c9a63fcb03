#include "core/fisheye/set_naming.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/image/numerics.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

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
    if (at + n > text.size()) return {b0, false};
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80) return {b0, false};
        code = (code << 6) | (b & 0x3F);
    }
    static const char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {b0, false};
    length = n;
    return {code, true};
}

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

// Lower case of a letter beyond ASCII, by the system's Unicode tables (the C.UTF-8 locale,
// whatever locale the program runs in); the letter itself where there are none.
char32_t LowerBeyondAscii(char32_t c) {
    static const locale_t utf8 = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l != locale_t(0) ? l : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(0));
    }();
    if (utf8 == locale_t(0) || sizeof(wint_t) < 4) return c;
    const wint_t lower = ::towlower_l(wint_t(c), utf8);
    return lower > 0 && lower <= 0x10FFFF ? char32_t(lower) : c;
}

// Reads a leading number as the naming rule does: optional blanks, an optional sign, decimal
// digits with an optional fraction; anything else ends it. No number at the start gives 0.
long long LeadingNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0.0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10.0 + (text[i] - '0');
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value += (text[i] - '0') * scale;
            scale *= 0.1;
            any = true;
        }
    }
    if (!any) return 0;
    return static_cast<long long>(std::nearbyint(negative ? -value : value));
}

// The number with at least four digits and leading zeros (format "0000").
std::string FourDigits(long long n) {
    char buf[32];
    if (n < 0)
        std::snprintf(buf, sizeof buf, "-%04lld", -n);
    else
        std::snprintf(buf, sizeof buf, "%04lld", n);
    return buf;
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
    starts.push_back(text.size());
    return starts;
}

bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool EndsWithNoCase(const std::string& name, const char* ext) {
    const size_t n = std::char_traits<char>::length(ext);
    return name.size() >= n && LowerCased(name.substr(name.size() - n)) == ext;
}

}  // namespace

std::string TrimmedSpaces(const std::string& text) {
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
}

std::string LowerCased(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = 0;
        const Utf8Char c = DecodeUtf8(text, i, n);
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

std::array<std::string, 3> SetPictureNames(const std::string& picture1) {
    // Positions counted in characters, never splitting one.
    const std::vector<size_t> starts = CharacterStarts(picture1);
    const size_t L = starts.size() - 1;
    const size_t prefixEnd = starts[L >= 8 ? L - 8 : 0];
    const size_t extStart = starts[L >= 4 ? L - 4 : 0];
    const std::string prefix = picture1.substr(0, prefixEnd);
    const std::string numberText = picture1.substr(prefixEnd, extStart - prefixEnd);
    const std::string ext = picture1.substr(extStart);
    const long long n = LeadingNumber(numberText);
    return {picture1, prefix + FourDigits(n + 1) + ext, prefix + FourDigits(n + 2) + ext};
}

bool IsTifName(const std::string& name) { return EndsWithNoCase(name, ".tif"); }

bool ResolveOnDisk(const std::string& path, std::string& real) {
    if (path.empty()) return false;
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
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (LowerCased(name) == wanted && IsRegularFile(it->path())) matches.push_back(name);
    }
    if (matches.empty()) return false;
    std::sort(matches.begin(), matches.end());
    real = p.has_parent_path() ? (p.parent_path() / matches.front()).string() : matches.front();
    return true;
}

std::vector<ListedPicture> ListPictureFiles(const std::string& dir, bool fisheyeRule) {
    std::vector<ListedPicture> list;
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string real = it->path().filename().string();
        const std::string shown = LowerCased(real);
        if (!EndsWithNoCase(shown, ".jpg") && !EndsWithNoCase(shown, ".tif")) continue;
        if (!IsRegularFile(it->path())) continue;
        if (fisheyeRule) {
            const std::string base = shown.substr(0, shown.find('.'));
            if (CharacterStarts(base).size() - 1 <= 4 || !std::isdigit(static_cast<unsigned char>(base.back())))
                continue;
        }
        list.push_back({shown, real});
    }
    std::sort(list.begin(), list.end(), [](const ListedPicture& a, const ListedPicture& b) {
        return a.shown != b.shown ? a.shown < b.shown : a.real < b.real;
    });
    return list;
}

namespace {

// The order in which a folder's pictures start sets: by the text before the picture number,
// then by the number's value (img_9999 before img_10000, where the camera's numbering goes on
// past four digits), then as listed.
struct NumberedName {
    std::string stem;    // the shown name's part before the first "." without its final digits
    std::string digits;  // those digits without leading zeros
    size_t listed = 0;
};

NumberedName NumberOf(const std::string& shown, size_t listed) {
    const std::string base = shown.substr(0, shown.find('.'));
    size_t first = base.size();
    while (first > 0 && std::isdigit(static_cast<unsigned char>(base[first - 1]))) --first;
    size_t significant = first;
    while (significant + 1 < base.size() && base[significant] == '0') ++significant;
    return {base.substr(0, first), base.substr(significant), listed};
}

bool NumberedBefore(const NumberedName& a, const NumberedName& b) {
    if (a.stem != b.stem) return a.stem < b.stem;
    if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size();
    if (a.digits != b.digits) return a.digits < b.digits;
    return a.listed < b.listed;
}

}  // namespace

std::vector<FolderSet> FindSetsInFolder(const std::string& dir) {
    std::vector<FolderSet> sets;
    std::set<std::string> used;  // real paths already taken by a set
    const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
    const std::vector<ListedPicture> listed = ListPictureFiles(dir, true);
    std::vector<NumberedName> order;
    order.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) order.push_back(NumberOf(listed[i].shown, i));
    std::stable_sort(order.begin(), order.end(), NumberedBefore);
    for (const NumberedName& numbered : order) {
        const ListedPicture& entry = listed[numbered.listed];
        const std::string first = (base / entry.real).string();
        if (used.count(first)) continue;
        const std::array<std::string, 3> names = SetPictureNames((base / entry.shown).string());
        FolderSet set;
        set.pictures[0] = first;
        for (int k = 1; k < 3; ++k) {
            if (!ResolveOnDisk(names[size_t(k)], set.pictures[size_t(k)])) {
                set.pictures[size_t(k)] = names[size_t(k)];
                if (set.missing.empty()) set.missing = names[size_t(k)];
            }
        }
        for (const std::string& p : set.pictures) used.insert(p);
        sets.push_back(set);
    }
    return sets;
}

}  // namespace rr
