#include "core/fisheye/set_naming.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/image/numerics.h"

namespace fs = std::filesystem;

namespace rr {

namespace {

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

}  // namespace

std::string TrimmedSpaces(const std::string& text) {
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const size_t e = text.find_last_not_of(' ');
    return text.substr(b, e - b + 1);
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
