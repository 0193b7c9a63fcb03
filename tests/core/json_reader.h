/*
 * Parses JSON into a JsonValue tree by recursive descent. Read wraps the caller's text, and Value
 * looks at the first character after white space to hand off to Object, Array, String, Number or
 * Literal. Each of these moves the shared cursor pos_ forward and fills the target value in place.
 * A failure returns false all the way up; Fail keeps only the first reason, and Read adds the byte
 * offset where parsing stopped. Objects go into a std::map, so members come back sorted by name,
 * not in their written order.
 */
#pragma once
// A strict JSON reader for the tests that check what reriradi-cli writes as JSON: any text
// that is not JSON (RFC 8259), or whose strings are not valid UTF-8, is refused with the place
// and the reason. "\udcXX" escapes (a lone low surrogate, XX from 80 to ff) read back as the
// byte XX, the way the batch report keeps a file name's bytes that are not UTF-8.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace rr::testing {

// Only the field that matches type carries meaning; the others keep their defaults.
struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;  ///< a string's bytes
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    bool Has(const std::string& key) const { return members.count(key) != 0; }
    /// A member of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& key) const {
        // A static null returned by reference lets lookups chain without checks: v["a"]["b"] gives
        // null when "a" is missing or is not an object.
        static const JsonValue kNull;
        const auto it = members.find(key);
        return it == members.end() ? kNull : it->second;
    }
    // Unlike the key lookup, an index goes through at(), so an index past the end throws
    // std::out_of_range instead of giving null.
    const JsonValue& operator[](size_t index) const { return items.at(index); }
};

class JsonReader {
public:
    /// Reads the whole of `text` as one JSON value; false with `error` when it is not one.
    static bool Read(const std::string& text, JsonValue& value, std::string& error) {
        JsonReader r(text);
        // The comma operator skips trailing space only after a value parsed, and then all the text
        // must be used up: "1 2" fails as "text after the value at byte 2".
        if (r.Value(value, 0) && (r.SkipSpace(), r.pos_ == text.size())) return true;
        error =
            (r.error_.empty() ? std::string("text after the value") : r.error_) + " at byte " + std::to_string(r.pos_);
        return false;
    }

private:
    // s_ refers to the caller's string, so a reader must not outlive it; Read keeps each reader
    // local to the call.
    explicit JsonReader(const std::string& text) : s_(text) {}

    bool Fail(const char* why) {
        // Only the first reason is kept, so the innermost cause survives even when an outer step
        // fails after it.
        if (error_.empty()) error_ = why;
        return false;
    }
    void SkipSpace() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(const char* word) {
        const std::string w(word);
        // compare clamps at the end of the text, so a cut-off "tru" fails here instead of reading
        // past the end.
        if (s_.compare(pos_, w.size(), w) != 0) return Fail("unknown word");
        pos_ += w.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        // Depth counts enclosing containers from 0 at the top, so a value nested 65 containers
        // deep is refused, which bounds the recursion.
        if (depth > 64) return Fail("nested too deep");
        SkipSpace();
        if (pos_ >= s_.size()) return Fail("end of text where a value was due");
        const char c = s_[pos_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.type = JsonValue::Type::String;
            return String(v.text);
        }
        if (c == 't' || c == 'f') {
            v.type = JsonValue::Type::Bool;
            v.boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        // A null writes nothing and relies on v still holding the default Null type.
        if (c == 'n') return Literal("null");
        // Any other character, such as a stray ']' or a letter, ends up here and is refused by
        // Number as "not a value".
        return Number(v);
    }

    bool Object(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Object;
        ++pos_;
        SkipSpace();
        // Only a brace right after the opening one makes an empty object; after a comma a name
        // must follow, so "{\"a\":1,}" fails.
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
        for (;;) {
            SkipSpace();
            std::string key;
            if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("a member's name must be a string");
            if (!String(key)) return false;
            // A repeated name is an error, not a silent overwrite by the last value.
            if (v.members.count(key)) return Fail("a member named twice");
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("':' missing after a member's name");
            ++pos_;
            // members[key] inserts an empty value and parses straight into it.
            if (!Value(v.members[key], depth + 1)) return false;
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            return Fail("',' or '}' missing in an object");
        }
    }

    bool Array(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Array;
        ++pos_;
        SkipSpace();
        // As with objects, a trailing comma fails: in "[1,]" the next Value sees ']' and Number
        // refuses it.
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
        for (;;) {
            v.items.emplace_back();
            if (!Value(v.items.back(), depth + 1)) return false;
            SkipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            return Fail("',' or ']' missing in an array");
        }
    }

    bool Number(JsonValue& v) {
        const size_t start = pos_;
        auto digits = [&] {
            const size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        // A leading 0 stands alone, so "012" reads as 0 and the '1' is then refused by the caller,
        // e.g. "text after the value at byte 1".
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return Fail("not a value");
        }
        // The '.' is consumed first, then at least one digit must follow, so "1." is refused.
        if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return Fail("no digits after '.'");
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return Fail("no digits in an exponent");
        }
        v.type = JsonValue::Type::Number;
        // strtod reads only the slice already checked against the grammar; a huge exponent such as
        // "1e999" becomes infinity, not an error.
        v.number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }

    // Encodes one code point as UTF-8, e.g. U+00E9 gives 0xC0|0x3 = C3 and 0x80|0x29 = A9; cp can
    // reach U+10FFFF through a surrogate pair.
    static void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits in either case; fewer than four characters left fails before
    // anything is read.
    bool Hex4(uint32_t& value) {
        if (pos_ + 4 > s_.size()) return Fail("a \\u escape cut short");
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint32_t(c - 'A' + 10);
            else
                return Fail("not a hex digit in a \\u escape");
        }
        return true;
    }

    // The length of a valid UTF-8 sequence at pos_, 0 when there is none.
    size_t Utf8Length() const {
        // at() yields 0 past the end, which no continuation range allows, so a sequence cut off by
        // the end of the text gets length 0.
        const auto at = [&](size_t k) { return k < s_.size() ? uint8_t(s_[k]) : uint8_t(0); };
        const auto cont = [&](size_t k, int low, int high) { return at(k) >= low && at(k) <= high; };
        const uint8_t b = at(pos_);
        // The tighter second-byte ranges refuse overlong forms (E0 needs A0 and up, F0 needs 90
        // and up), surrogates (ED caps at 9F) and code points above U+10FFFF (F4 caps at 8F); C0,
        // C1 and F5 to FF never start a sequence, so ED A0 80 is refused.
        if (b >= 0xC2 && b <= 0xDF) return cont(pos_ + 1, 0x80, 0xBF) ? 2 : 0;
        if (b >= 0xE0 && b <= 0xEF)
            return cont(pos_ + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) && cont(pos_ + 2, 0x80, 0xBF) ? 3
                                                                                                                  : 0;
        if (b >= 0xF0 && b <= 0xF4)
            return cont(pos_ + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) && cont(pos_ + 2, 0x80, 0xBF) &&
                           cont(pos_ + 3, 0x80, 0xBF)
                       ? 4
                       : 0;
        return 0;
    }

    bool String(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= s_.size()) return Fail("a string without its closing quote");
            const uint8_t c = uint8_t(s_[pos_]);
            if (c == '"') return ++pos_, true;
            // Tab and newline count as control characters too, so they must be escaped.
            if (c < 0x20) return Fail("a control character unescaped in a string");
            // Validated non-ASCII bytes are copied through unchanged, not re-encoded.
            if (c >= 0x80) {
                const size_t length = Utf8Length();
                if (length == 0) return Fail("a string that is not UTF-8");
                out.append(s_, pos_, length);
                pos_ += length;
                continue;
            }
            ++pos_;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (pos_ >= s_.size()) return Fail("an escape cut short");
            const char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {  // a high surrogate: its low half must follow
                        uint32_t low = 0;
                        // A shorter remainder or anything other than a backslash and 'u' fails
                        // here.
                        if (s_.compare(pos_, 2, "\\u") != 0) return Fail("a high surrogate alone");
                        pos_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate alone");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC80 && cp <= 0xDCFF) {  // a byte that is not UTF-8
                        out += char(cp - 0xDC00);
                        break;
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail("a low surrogate alone");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: return Fail("an unknown escape");
            }
        }
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace rr::testing
