/*
 * A strict JSON reader over a borrowed text that either builds whole nlohmann::json values or lets
 * a caller pull tokens one at a time. Reader keeps the cursor p_, the nesting depth, an optional
 * watched depth and one failure text. ReaderAccess, made afresh for each public call, does the
 * scanning with bool results, and each public method turns a false into that stored text as an
 * Error. The pull methods must follow the text's order: peek at what comes, call begin_object or
 * begin_array on the matching bracket, then next_key, colon and a read, or next_element and a
 * read, until they return false, and finish at the end. Every error names its place as a line and
 * column.
 */
#include "util/json/reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/json/number_text.h"
#include "util/text/ascii.h"
#include "util/text/utf8.h"

namespace kelvaro::json {

namespace {

// Byte classes inside a string: 0 copied as is, 1 quote, 2 backslash, 3 control, 4 UTF-8 lead
// or stray byte that needs checking.
constexpr auto string_classes = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 3;
    table['"'] = 1;
    table['\\'] = 2;
    for (int c = 0x80; c < 0x100; ++c) table[c] = 4;
    return table;
}();

// Only the four JSON white space bytes count; a form feed or vertical tab is not skipped and is
// refused where it stands.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first byte at or after p that a string cannot copy as is: '"', '\\', a control character or
// a byte of 0x80 and above. Store files are mostly plain text, so this runs 16 bytes at a time.
const char* plain_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A signed compare with 0x20 catches the controls and every byte from 0x80 on.
        __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                       _mm_cmplt_epi8(bytes, space));
        // movemask sets one bit per special byte, so the lowest set bit is the offset of the first
        // one: a mask of 0b1000 returns p + 3.
        int mask = _mm_movemask_epi8(special);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && string_classes[static_cast<unsigned char>(*p)] == 0) ++p;
    return p;
}

// Pretty store files indent every line; skip runs of blanks 16 at a time.
const char* space_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // XOR with 0xFFFF marks the bytes that are not blanks, so the first set bit is where the
        // run ends.
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank)) ^ 0xFFFF;
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p == ' ') ++p;
    return p;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Encodes one code point as one to four UTF-8 bytes; 0xE9 gives C3 A9. escape only passes values
// with surrogate pairs already combined and lone surrogates refused.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}


}  // namespace

// An integer beyond 2^53 in magnitude rounds to the nearest double.
double Number::as_double() const {
    switch (kind) {
    case Kind::unsigned_integer: return static_cast<double>(unsigned_value);
    case Kind::negative_integer: return static_cast<double>(negative_value);
    case Kind::floating: return float_value;
    }
    return float_value;
}

// The reader's internals work with bool results and one stored failure text, which keeps the
// hot loops free of Result construction; the public methods wrap them.
struct ReaderAccess {
    // All state lives in the Reader; each public method builds a fresh ReaderAccess around it.
    Reader& r;

    // Reader::error measures from p_, so the cursor moves to `at` only while the message is built
    // and is then put back. Returning false lets callers write return fail_...(...).
    bool fail_at(const char* at, std::string_view message) {
        const char* saved = r.p_;
        r.p_ = at;
        r.failure_ = r.error(message).text;
        r.p_ = saved;
        return false;
    }
    // The offending byte is the one at p_ (not consumed).
    bool fail_peek(std::string_view message) { return fail_at(r.p_ < r.end_ ? r.p_ + 1 : r.p_, message); }
    bool fail_here(std::string_view message) { return fail_at(r.p_, message); }

    // Skips white space; false at the end of the text.
    bool skip_space() {
        const char* p = r.p_;
        const char* end = r.end_;
        while (p < end && is_space(*p)) {
            ++p;
            if (p < end && *p == ' ') p = space_run_end(p, end);
        }
        r.p_ = p;
        return p < end;
    }

    // Consumes the bracket and raises depth_. The limit test and the watch share one comparison,
    // so both run only once depth_ reaches watch_depth_. watched_at_ keeps the position just after
    // the first bracket that reaches exactly the watched depth. Callers lower depth_ when the
    // container closes.
    bool enter() {
        ++r.p_;
        if (++r.depth_ >= r.watch_depth_) {
            if (r.depth_ > max_depth) {
                r.too_deep_ = true;
                return fail_here("recursion limit exceeded");
            }
            if (!r.watched_at_ && r.depth_ == r.watch_depth_) r.watched_at_ = r.p_;
        }
        return true;
    }

    // Compares every byte of word from p_, the first included, and stops just after it. "nulx"
    // fails at the x, while "nullx" passes here and the x is left for the next read to refuse.
    bool literal(std::string_view word) {
        // The first byte was peeked; compare the rest.
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (r.p_ == r.end_) return fail_here("EOF while parsing a value");
            if (*r.p_ != word[i]) return fail_peek("expected ident");
            ++r.p_;
        }
        return true;
    }

    // Reads a string at the opening quote into out (when out is not null), validating it.
    bool string(std::string* out) {
        ++r.p_;  // opening quote
        const char* p = r.p_;
        const char* end = r.end_;
        // Most strings have no escapes: find the end first and copy once.
        const char* run_end = plain_run_end(p, end);
        // A string with no special byte before its closing quote is copied with one assign.
        // Otherwise the loop below starts over from the first byte, appending plain runs and
        // handling each special byte.
        if (run_end < end && *run_end == '"') {
            if (out) out->assign(p, run_end);
            r.p_ = run_end + 1;
            return true;
        }
        for (;;) {
            const char* run = p;
            p = plain_run_end(p, end);
            if (out) out->append(run, p);
            if (p == end) {
                r.p_ = p;
                return fail_here("EOF while parsing a string");
            }
            // plain_run_end stops only at the end or at a byte whose class is not 0, so class 0
            // cannot occur here.
            switch (string_classes[static_cast<unsigned char>(*p)]) {
            case 1:
                r.p_ = p + 1;
                return true;
            case 3:
                r.p_ = p;
                return fail_peek("control character (\\u0000-\\u001F) found while parsing a string");
            case 4: {
                // A class 4 byte is checked as one whole UTF-8 sequence. A length of 0 (a bad or
                // cut-off sequence) is refused; otherwise the sequence is copied unchanged.
                std::size_t n = text::utf8_sequence_length(reinterpret_cast<const unsigned char*>(p),
                                              reinterpret_cast<const unsigned char*>(end));
                if (n == 0) {
                    r.p_ = p;
                    return fail_peek("invalid unicode code point");
                }
                if (out) out->append(p, n);
                p += n;
                break;
            }
            case 2: {
                r.p_ = p + 1;
                // escape consumes what follows the backslash and leaves r.p_ past it, where the
                // plain scan resumes.
                if (!escape(out)) return false;
                p = r.p_;
                break;
            }
            }
        }
    }

    // Reads exactly four hex digits from r.p_ into value: "00e9" gives 0xE9.
    bool hex4(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (r.p_ == r.end_) return fail_here("EOF while parsing a string");
            int digit = text::hex_digit_value(*r.p_);
            if (digit < 0) return fail_peek("invalid escape");
            value = value * 16 + static_cast<std::uint32_t>(digit);
            ++r.p_;
        }
        return true;
    }

    // After the backslash.
    bool escape(std::string* out) {
        if (r.p_ == r.end_) return fail_here("EOF while parsing a string");
        char c = *r.p_;
        char plain = 0;
        switch (c) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default: return fail_peek("invalid escape");
        }
        ++r.p_;
        if (plain) {
            if (out) *out += plain;
            return true;
        }
        std::uint32_t cp;
        if (!hex4(cp)) return false;
        // A low surrogate with no high one before it is refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (r.end_ - r.p_ < 2 || r.p_[0] != '\\' || r.p_[1] != 'u') {
                if (r.p_ == r.end_) return fail_here("EOF while parsing a string");
                return fail_peek("unexpected end of hex escape");
            }
            r.p_ += 2;
            std::uint32_t low;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out) append_utf8(*out, cp);
        return true;
    }

    // With convert false the number is only checked for form (skipped values are not converted,
    // so a huge exponent in a dropped member does not matter).
    bool number(Number& n, bool convert = true) {
        const char* start = r.p_;
        const char* p = start;
        const char* end = r.end_;
        bool negative = *p == '-';
        if (negative) ++p;
        if (p == end) {
            r.p_ = p;
            return fail_here("EOF while parsing a value");
        }
        std::uint64_t whole = 0;
        bool overflow = false;
        // A leading zero may not be followed by a digit, so "01" is refused at the 1.
        if (*p == '0') {
            ++p;
            if (p < end && is_digit(*p)) {
                r.p_ = p;
                return fail_peek("invalid number");
            }
        } else if (is_digit(*p)) {
            for (; p < end && is_digit(*p); ++p) {
                unsigned digit = static_cast<unsigned>(*p - '0');
                // Flags a value past 2^64 − 1 before it wraps: 18446744073709551615 stays an
                // integer, while 18446744073709551616 sets overflow and is read as a double.
                if (whole > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
                whole = whole * 10 + digit;
            }
        } else {
            r.p_ = p;
            return fail_peek("invalid number");
        }
        // One or more digits, as a fraction and an exponent need.
        auto digits = [&]() -> bool {
            if (p == end) {
                r.p_ = p;
                return fail_here("EOF while parsing a value");
            }
            if (!is_digit(*p)) {
                r.p_ = p;
                return fail_peek("invalid number");
            }
            while (p < end && is_digit(*p)) ++p;
            return true;
        };
        bool is_float = false;
        if (p < end && *p == '.') {
            is_float = true;
            ++p;
            if (!digits()) return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            is_float = true;
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (!digits()) return false;
        }
        r.p_ = p;
        if (!convert) return true;
        if (!is_float && !overflow) {
            if (!negative) {
                n.kind = Number::Kind::unsigned_integer;
                n.unsigned_value = whole;
                return true;
            }
            // Negative integers reach down to −2^63: 0 − whole wraps in unsigned arithmetic and
            // the cast yields the negative value. So −9223372036854775808 is an integer and
            // −9223372036854775809 is a double.
            if (whole != 0 && whole <= (std::uint64_t{1} << 63)) {
                n.kind = Number::Kind::negative_integer;
                n.negative_value = static_cast<std::int64_t>(0 - whole);
                return true;
            }
            // -0 and integers below the negative range are floats.
        }
        n.kind = Number::Kind::floating;
        // from_chars reads the whole span, sign included, whose grammar was already checked above.
        auto [stop, ec] = std::from_chars(start, p, n.float_value);
        (void)stop;
        // An out-of-range result is settled by underflows: a tiny value such as 1e-400 becomes a
        // zero with the text's sign, and a huge one such as 1e400 is refused.
        if (ec == std::errc::result_out_of_range) {
            if (!underflows(start, p)) return fail_here("number out of range");
            n.float_value = negative ? -0.0 : 0.0;
        } else if (ec != std::errc()) {
            return fail_here("invalid number");
        }
        return true;
    }

    // Whether an out-of-range decimal number is too small (it then reads as zero) rather than
    // too large. Only extreme exponents get here, so an estimate of the magnitude decides.
    static bool underflows(const char* p, const char* end) {
        if (*p == '-') ++p;
        long long magnitude = 0;  // decimal exponent of the first non-zero digit, roughly
        bool seen_digit = false, after_point = false;
        long long leading_fraction_zeros = 0, integer_digits = 0;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                after_point = true;
                continue;
            }
            if (!after_point) {
                if (seen_digit || *p != '0') ++integer_digits;
                if (*p != '0') seen_digit = true;
            } else if (!seen_digit) {
                if (*p == '0')
                    ++leading_fraction_zeros;
                else
                    seen_digit = true;
            }
        }
        magnitude = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
        long long exponent = 0;
        if (p < end) {
            ++p;
            bool minus = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            for (; p < end; ++p) {
                // The exponent stops growing at 10^9, which keeps a long run of exponent digits
                // from overflowing long long.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
            }
            if (minus) exponent = -exponent;
        }
        return magnitude + exponent < 0;
    }

    // One whole value into out.
    bool value(nlohmann::json& out) {
        if (!skip_space()) return fail_here("EOF while parsing a value");
        switch (*r.p_) {
        case 'n':
            if (!literal("null")) return false;
            out = nullptr;
            return true;
        case 't':
            if (!literal("true")) return false;
            out = true;
            return true;
        case 'f':
            if (!literal("false")) return false;
            out = false;
            return true;
        case '"': {
            std::string text;
            if (!string(&text)) return false;
            out = std::move(text);
            return true;
        }
        case '[': {
            if (!enter()) return false;
            out = nlohmann::json::array();
            // Each element is parsed straight into the array's last slot, so no element is copied.
            auto& elements = out.get_ref<nlohmann::json::array_t&>();
            bool more = false;
            if (!first_element(more)) return false;
            while (more) {
                elements.emplace_back();
                if (!value(elements.back())) return false;
                if (!following_element(more)) return false;
            }
            // depth_ goes down only when the container closed normally.
            --r.depth_;
            return true;
        }
        case '{': {
            if (!enter()) return false;
            out = nlohmann::json::object();
            auto& members = out.get_ref<nlohmann::json::object_t&>();
            std::string key;
            bool more = false;
            if (!first_key(more, &key)) return false;
            while (more) {
                if (!colon()) return false;
                // Keys mostly arrive in ascending order, where the hint makes this constant time;
                // a repeated key lands on its old slot, and the later value replaces it.
                auto slot = members.try_emplace(members.end(), std::move(key));
                if (!value(slot->second)) return false;
                key.clear();
                if (!following_key(more, &key)) return false;
            }
            --r.depth_;
            return true;
        }
        default:
            // A number starts with '-' or a digit; anything else here, such as '+' or a stray ']',
            // is "expected value".
            if (*r.p_ == '-' || is_digit(*r.p_)) {
                Number n;
                if (!number(n)) return false;
                switch (n.kind) {
                case Number::Kind::unsigned_integer: out = n.unsigned_value; break;
                case Number::Kind::negative_integer: out = n.negative_value; break;
                case Number::Kind::floating: out = n.float_value; break;
                }
                return true;
            }
            return fail_peek("expected value");
        }
    }

    // Checks the same grammar and depth limit as value but keeps nothing: strings are scanned
    // without copying and numbers are not converted.
    bool skip() {
        if (!skip_space()) return fail_here("EOF while parsing a value");
        switch (*r.p_) {
        case 'n': return literal("null");
        case 't': return literal("true");
        case 'f': return literal("false");
        case '"': return string(nullptr);
        case '[': {
            if (!enter()) return false;
            bool more = false;
            if (!first_element(more)) return false;
            while (more) {
                if (!skip() || !following_element(more)) return false;
            }
            --r.depth_;
            return true;
        }
        case '{': {
            if (!enter()) return false;
            bool more = false;
            if (!first_key(more, nullptr)) return false;
            while (more) {
                if (!colon() || !skip() || !following_key(more, nullptr)) return false;
            }
            --r.depth_;
            return true;
        }
        default:
            if (*r.p_ == '-' || is_digit(*r.p_)) {
                Number n;
                return number(n, false);
            }
            return fail_peek("expected value");
        }
    }

    // Just after "[" or "{": is the container closed at once by `close`?
    bool first_member(char close, std::string_view eof_message, bool& more) {
        if (!skip_space()) return fail_here(eof_message);
        if (*r.p_ == close) {
            ++r.p_;
            more = false;
            return true;
        }
        more = true;
        return true;
    }

    // After a member: "," and another (a trailing comma is refused), or `close`.
    bool following_member(char close, std::string_view eof_message, std::string_view expected, bool& more) {
        if (!skip_space()) return fail_here(eof_message);
        char c = *r.p_;
        if (c == close) {
            ++r.p_;
            more = false;
            return true;
        }
        if (c != ',') return fail_peek(expected);
        ++r.p_;
        if (!skip_space()) return fail_here("EOF while parsing a value");
        if (*r.p_ == close) return fail_peek("trailing comma");
        more = true;
        return true;
    }

    // Just after "[": is there a first element?
    bool first_element(bool& more) { return first_member(']', "EOF while parsing a list", more); }

    // After an element: "," and another, or "]".
    bool following_element(bool& more) {
        return following_member(']', "EOF while parsing a list", "expected `,` or `]`", more);
    }

    // Keys must be strings: {1:2} is refused at the 1.
    bool key(std::string* out) {
        if (*r.p_ != '"') return fail_peek("key must be a string");
        return string(out);
    }

    // Just after "{": the first key, or "}".
    bool first_key(bool& more, std::string* out) {
        if (!first_member('}', "EOF while parsing an object", more)) return false;
        return !more || key(out);
    }

    // After a member: "," and the next key, or "}".
    bool following_key(bool& more, std::string* out) {
        if (!following_member('}', "EOF while parsing an object", "expected `,` or `}`", more)) return false;
        return !more || key(out);
    }

    bool colon() {
        if (!skip_space()) return fail_here("EOF while parsing an object");
        if (*r.p_ != ':') return fail_peek("expected `:`");
        ++r.p_;
        return true;
    }

    // Moves the stored text out into the Error that a public method returns.
    Error take() { return Error{std::move(r.failure_)}; }
};

// Keeps pointers into text, which must outlive the Reader.
Reader::Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

// Counts the line and column by scanning from the start of the text up to the error, so this costs
// time only when reading fails. The column is a count of bytes, not characters. at_next_byte gives
// the same place as fail_peek.
Error Reader::error(std::string_view message, bool at_next_byte) const {
    std::size_t line = 1;
    const char* line_start = begin_;
    const char* at = at_next_byte && p_ < end_ ? p_ + 1 : p_;
    for (const char* p = begin_; p < at; ++p) {
        if (*p == '\n') {
            ++line;
            line_start = p + 1;
        }
    }
    std::string text(message);
    text += " at line ";
    text += std::to_string(line);
    text += " column ";
    text += std::to_string(at - line_start);
    return Error{std::move(text)};
}

// The next arrival at this depth records its position; any earlier record is dropped.
void Reader::watch_depth(int depth) {
    watch_depth_ = depth;
    watched_at_ = nullptr;
}

// Formats the recursion limit error at the position watch_depth recorded, using a copy of the
// reader so that this reader's cursor is untouched. Gives none when that depth was never reached.
std::optional<Error> Reader::watched_refusal() const {
    if (!watched_at_) return std::nullopt;
    Reader at = *this;
    at.p_ = watched_at_;
    return at.error("recursion limit exceeded");
}

// Moves past white space and returns the next byte without consuming it.
Result<char> Reader::peek() {
    ReaderAccess a{*this};
    // The comma operator stores the failure text and then returns it.
    if (!a.skip_space()) return a.fail_here("EOF while parsing a value"), a.take();
    return *p_;
}

// enter consumes one byte without looking at it, so this must follow a peek that returned '{'.
Result<void> Reader::begin_object() {
    ReaderAccess a{*this};
    if (!a.enter()) return a.take();
    fresh_container_ = true;
    return {};
}

// The first call after begin_object accepts an empty object; after that each call needs "," or
// "}". A true result leaves p_ after the key, and the caller must then call colon and read or skip
// the value before the next call. False means "}" was consumed and the depth dropped.
Result<bool> Reader::next_key(std::string& key) {
    ReaderAccess a{*this};
    key.clear();
    bool more = false;
    bool first = std::exchange(fresh_container_, false);
    if (!(first ? a.first_key(more, &key) : a.following_key(more, &key))) return a.take();
    if (!more) --depth_;
    return more;
}

Result<void> Reader::colon() {
    ReaderAccess a{*this};
    if (!a.colon()) return a.take();
    return {};
}

// Like begin_object, this must follow a peek that returned '['.
Result<void> Reader::begin_array() {
    ReaderAccess a{*this};
    if (!a.enter()) return a.take();
    fresh_container_ = true;
    return {};
}

// Returns true with the next element unread, ready for a value, a skip or a typed read; returns
// false once "]" is consumed.
Result<bool> Reader::next_element() {
    ReaderAccess a{*this};
    bool more = false;
    bool first = std::exchange(fresh_container_, false);
    if (!(first ? a.first_element(more) : a.following_element(more))) return a.take();
    if (!more) --depth_;
    return more;
}

// For an array whose length the caller knows and has read in full, only "]" may follow. "[1,2,]"
// fails with "trailing comma", and "[1,2,3]" read as two elements fails with "trailing
// characters".
Result<void> Reader::end_fixed_array() {
    ReaderAccess a{*this};
    if (!a.skip_space()) return a.fail_here("EOF while parsing a list"), a.take();
    if (*p_ == ']') {
        ++p_;
        --depth_;
        return {};
    }
    if (*p_ == ',') {
        ++p_;
        if (a.skip_space() && *p_ == ']') return a.fail_peek("trailing comma"), a.take();
    }
    return a.fail_peek("trailing characters"), a.take();
}

// Requires a string here; any other value fails with "expected `\"`".
Result<std::string> Reader::string() {
    ReaderAccess a{*this};
    if (!a.skip_space()) return a.fail_here("EOF while parsing a value"), a.take();
    if (*p_ != '"') return a.fail_peek("expected `\"`"), a.take();
    std::string text;
    if (!a.string(&text)) return a.take();
    return text;
}

Result<Number> Reader::number() {
    ReaderAccess a{*this};
    if (!a.skip_space()) return a.fail_here("EOF while parsing a value"), a.take();
    if (*p_ != '-' && !is_digit(*p_)) return a.fail_peek("invalid number"), a.take();
    Number n;
    if (!a.number(n)) return a.take();
    return n;
}

Result<bool> Reader::boolean() {
    ReaderAccess a{*this};
    if (!a.skip_space()) return a.fail_here("EOF while parsing a value"), a.take();
    // Any byte but 't' is read as the start of false, so "x" fails as "expected ident".
    bool flag = *p_ == 't';
    if (!a.literal(flag ? "true" : "false")) return a.take();
    return flag;
}

Result<void> Reader::null() {
    ReaderAccess a{*this};
    if (!a.skip_space()) return a.fail_here("EOF while parsing a value"), a.take();
    if (!a.literal("null")) return a.take();
    return {};
}

Result<nlohmann::json> Reader::value() {
    nlohmann::json out;
    TRY(value_into(out));
    return out;
}

Result<void> Reader::value_into(nlohmann::json& out) {
    ReaderAccess a{*this};
    if (!a.value(out)) return a.take();
    return {};
}

Result<void> Reader::skip() {
    ReaderAccess a{*this};
    if (!a.skip()) return a.take();
    return {};
}

// Names the next value the way describe does. It consumes a scalar but leaves p_ on a bracket, so
// the caller can still read or skip the container.
Result<std::string> Reader::describe_next() {
    char c = TRY(peek());
    switch (c) {
    case '[': return std::string("sequence");
    case '{': return std::string("map");
    case 'n': TRY(null()); return std::string("null");
    case 't':
    case 'f': return std::string(TRY(boolean()) ? "boolean `true`" : "boolean `false`");
    case '"': {
        std::string text = TRY(string());
        std::string out = "string \"";
        for (char ch : text) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        return out + "\"";
    }
    default:
        if (c == '-' || is_digit(c)) {
            Number n = TRY(number());
            switch (n.kind) {
            case Number::Kind::unsigned_integer: return "integer `" + std::to_string(n.unsigned_value) + "`";
            case Number::Kind::negative_integer: return "integer `" + std::to_string(n.negative_value) + "`";
            // A float is shown in its shortest written form, so 1.50 is named floating point
            // `1.5`.
            case Number::Kind::floating: return "floating point `" + float_text(n.float_value) + "`";
            }
        }
        ReaderAccess a{*this};
        a.fail_peek("expected value");
        return a.take();
    }
}

// Only white space may remain after the value.
Result<void> Reader::finish() {
    ReaderAccess a{*this};
    if (a.skip_space()) return a.fail_peek("trailing characters"), a.take();
    return {};
}

// Reads one whole value and then allows nothing but white space: "{} x" fails with "trailing
// characters".
Result<nlohmann::json> parse_strict(std::string_view text) {
    Reader reader(text);
    nlohmann::json out;
    TRY(reader.value_into(out));
    TRY(reader.finish());
    return out;
}

}  // namespace kelvaro::json
