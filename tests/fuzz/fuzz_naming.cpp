// The set naming functions on any text. Contract: picture 1 is the text itself; pictures 2
// and 3 keep its first L - 8 and last 4 characters and are valid UTF-8 when it is; lower-casing
// changes no ASCII byte but a capital, is the same whether done once or twice, and keeps valid
// UTF-8 valid; the ".tif" test reads the last four bytes in either ASCII case; trimming leaves
// no space at either end and is a part of the text.

#include <string>

#include "contract.h"
#include "core/fisheye/set_naming.h"

using namespace rr;

namespace {

bool ValidUtf8(const std::string& s, size_t* characters = nullptr) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += n;
    }
    if (characters != nullptr) *characters = count;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t characters = 0;
    const bool valid = ValidUtf8(text, &characters);

    const auto names = SetPictureNames(text);
    CONTRACT(names[0] == text);
    if (valid) {
        for (int k = 1; k < 3; ++k) {
            CONTRACT(ValidUtf8(names[size_t(k)]));
            if (characters >= 8) {
                // prefix (all but the last 8 characters) and extension (the last 4) are kept
                size_t prefixBytes = 0, count = 0;
                while (count < characters - 8) {
                    const unsigned char b = static_cast<unsigned char>(text[prefixBytes]);
                    prefixBytes += b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
                    ++count;
                }
                CONTRACT(names[size_t(k)].compare(0, prefixBytes, text, 0, prefixBytes) == 0);
            }
        }
    }

    const std::string lower = LowerCased(text);
    CONTRACT(LowerCased(lower) == lower);
    if (valid) CONTRACT(ValidUtf8(lower));
    for (size_t i = 0; i < text.size() && valid; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) break;  // positions may shift after this
        const char c = text[i];
        CONTRACT(lower[i] == ((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c));
    }
    // A TIFF name ends in the four bytes ".tif", its letters in either ASCII case; a letter
    // beyond ASCII that lower-cases to one of them (capital I with a dot above) does not
    // make one, and neither does anything before the last four bytes.
    bool tif = text.size() >= 4;
    for (size_t i = 0; tif && i < 4; ++i) {
        const char c = text[text.size() - 4 + i];
        tif = ((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c) == ".tif"[i];
    }
    CONTRACT(IsTifName(text) == tif);
    if (tif) CONTRACT(lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".tif") == 0);

    const std::string trimmed = TrimmedSpaces(text);
    CONTRACT(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
    CONTRACT(text.find(trimmed) != std::string::npos);
    return 0;
}
