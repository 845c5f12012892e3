#include "util/url/host.h"

#include <idn2.h>

#include <optional>
#include <vector>

#include "util/text/ascii.h"
#include "util/url/percent_encode.h"
#include "util/text/utf8.h"

namespace kelvaro::url {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char c) { return text::hex_digit_value(c) >= 0; }

// Forbidden host code points (section 3.2).
bool is_forbidden_host_code_point(unsigned char c) {
    switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<': case '>':
    case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
        return true;
    default:
        return false;
    }
}

// Forbidden domain code points: the host ones, C0 controls, "%" and DEL.
bool is_forbidden_domain_code_point(unsigned char c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// IPv4 number parser (section 3.5). Values beyond 2^32 are clamped: they fail later anyway,
// and clamping keeps the arithmetic from overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // 1. An empty input is a failure.
    if (input.empty()) return std::nullopt;
    // 2-4. The radix: "0x"/"0X" hexadecimal, a leading "0" octal, else decimal.
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    // 5. Nothing left means zero.
    if (input.empty()) return 0;
    // 6-7. Every code point must be a digit of the radix.
    std::uint64_t value = 0;
    for (char c : input) {
        int digit;
        if (radix == 16 && is_ascii_hex_digit(c))
            digit = text::hex_digit_value(c);
        else if (radix == 10 && is_ascii_digit(c))
            digit = c - '0';
        else if (radix == 8 && c >= '0' && c <= '7')
            digit = c - '0';
        else
            return std::nullopt;
        value = value * radix + digit;
        if (value > (std::uint64_t{1} << 33)) value = std::uint64_t{1} << 33;
    }
    return value;
}

// The ends-in-a-number checker (section 3.5).
bool ends_in_a_number(std::string_view input) {
    auto parts = split_on_dots(input);
    // 2. A trailing empty part (one trailing dot) is ignored, unless it is the only part.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    // 4. All ASCII digits.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    // 5. Or a number in any radix the IPv4 parser takes ("0x1f").
    return parse_ipv4_number(last).has_value();
}

// The opaque-host parser (section 3.5).
Result<Host> parse_opaque_host(std::string_view input) {
    // 1. A forbidden host code point fails.
    for (char c : input)
        if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return fail("host-invalid-code-point");
    // 3. Percent-encode with the C0 control set.
    return Host{HostKind::opaque, percent_encode(input, EncodeSet::c0_control)};
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool starts_with_xn(std::string_view label) {
    return label.size() >= 4 && text::ascii_lower(label[0]) == 'x' && text::ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// The four deviation characters of UTS #46 (U+00DF, U+03C2, U+200C, U+200D): the only ones
// whose handling differs between transitional and non-transitional processing.
bool has_deviation_character(std::string_view label) {
    for (std::string_view deviation : {"\xC3\x9F", "\xCF\x82", "\xE2\x80\x8C", "\xE2\x80\x8D"})
        if (label.find(deviation) != std::string_view::npos) return true;
    return false;
}

// libidn2's A-label for one label, or its error code.
int idn2_label(const std::string& label, int flags, std::string& out) {
    char* output = nullptr;
    int rc = idn2_to_ascii_8z(label.c_str(), &output, flags);
    if (rc == IDN2_OK) out = output;
    idn2_free(output);
    return rc;
}

// UTS #46 ToASCII of one label with Transitional_Processing, CheckHyphens, UseSTD3ASCIIRules
// and VerifyDnsLength all false, as the URL Standard asks. libidn2 does the mapping, the
// normalisation, the validity checks and Punycode. An all-ASCII label that is not an A-label
// only needs lower-casing, which is what UTS #46 does to it, and is kept away from libidn2's
// stricter IDNA2008 label rules.
std::optional<std::string> label_to_ascii(std::string_view label) {
    if (is_ascii(label) && !starts_with_xn(label)) {
        std::string lower(label);
        for (char& c : lower) c = text::ascii_lower(c);
        return lower;
    }
    std::string input(label);
    std::string ascii;
    int rc = idn2_label(input, IDN2_NONTRANSITIONAL, ascii);
    if (rc == IDN2_OK) return ascii;
    // libidn2's non-transitional mode also applies IDNA2008's DISALLOWED property, which
    // refuses symbols and emoji that UTS #46 accepts ("\U0001F4A9.la"). Its transitional mode
    // checks UTS #46 validity alone and differs from non-transitional only in the deviation
    // characters, so it stands in for labels without them. Other refusals (Bidi, joiners,
    // hyphen placement) stand.
    if (rc == IDN2_DISALLOWED && !has_deviation_character(input) &&
        idn2_label(input, IDN2_TRANSITIONAL, ascii) == IDN2_OK)
        return ascii;
    return std::nullopt;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    // ASCII passes UTS #46 unchanged but for case, so a forbidden ASCII code point would fail
    // step 4 anyway; refusing it first also keeps NUL away from libidn2's C strings.
    for (char c : domain)
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return fail("domain-invalid-code-point");
    // UTS #46 step 1 maps the ideographic and full-width full stops to "."; splitting on all
    // four first lets each label go to libidn2 alone, so that long or empty labels (which the
    // URL Standard allows with VerifyDnsLength false) do not fail the whole domain.
    std::string dotted;
    dotted.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) {
        std::string_view rest = domain.substr(i);
        if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") || rest.starts_with("\xEF\xBD\xA1")) {
            dotted += '.';
            i += 2;
        } else {
            dotted += domain[i];
        }
    }
    std::string result;
    bool first = true;
    for (std::string_view label : split_on_dots(dotted)) {
        if (!first) result += '.';
        first = false;
        auto ascii = label_to_ascii(label);
        if (!ascii) return fail("domain-to-ASCII");
        result += *ascii;
    }
    // 3. An empty result fails.
    if (result.empty()) return fail("domain-to-ASCII");
    // 4. So does a forbidden domain code point.
    for (char c : result)
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return fail("domain-invalid-code-point");
    return result;
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
    // 1-2. Split on dots; one trailing empty part is dropped.
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    // 3. At most four parts.
    if (parts.size() > 4) return fail("IPv4-too-many-parts");
    // 4-5. Each part must be a number.
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return fail("IPv4-non-numeric-part");
        numbers.push_back(*number);
    }
    // 7. Every part but the last is one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return fail("IPv4-out-of-range-part");
    // 8. The last part fills the remaining bytes.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return fail("IPv4-out-of-range-part");
    // 9-10. Assemble.
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
    // The IPv6 parser (section 3.5), steps numbered as there.
    std::array<std::uint16_t, 8> address{};
    int piece_index = 0;
    int compress = -1;
    std::size_t pointer = 0;
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    // 5. A leading "::".
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') return fail("IPv6-invalid-compression");
        pointer += 2;
        ++piece_index;
        compress = piece_index;
    }
    // 6. The pieces.
    while (at(pointer) != -1) {
        if (piece_index == 8) return fail("IPv6-too-many-pieces");
        if (at(pointer) == ':') {
            if (compress != -1) return fail("IPv6-multiple-compression");
            ++pointer;
            ++piece_index;
            compress = piece_index;
            continue;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && at(pointer) != -1 && is_ascii_hex_digit(static_cast<char>(at(pointer)))) {
            value = value * 0x10 + text::hex_digit_value(static_cast<char>(at(pointer)));
            ++pointer;
            ++length;
        }
        // 6.5. An embedded IPv4 address.
        if (at(pointer) == '.') {
            if (length == 0) return fail("IPv4-in-IPv6-invalid-code-point");
            pointer -= length;
            if (piece_index > 6) return fail("IPv4-in-IPv6-too-many-pieces");
            int numbers_seen = 0;
            while (at(pointer) != -1) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(pointer) == '.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return fail("IPv4-in-IPv6-invalid-code-point");
                }
                if (at(pointer) == -1 || !is_ascii_digit(static_cast<char>(at(pointer))))
                    return fail("IPv4-in-IPv6-invalid-code-point");
                while (at(pointer) != -1 && is_ascii_digit(static_cast<char>(at(pointer)))) {
                    int number = at(pointer) - '0';
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return fail("IPv4-in-IPv6-invalid-code-point");
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return fail("IPv4-in-IPv6-out-of-range-part");
                    ++pointer;
                }
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return fail("IPv4-in-IPv6-too-few-parts");
            break;
        }
        // 6.6. A piece ends at ":" or at the end.
        if (at(pointer) == ':') {
            ++pointer;
            if (at(pointer) == -1) return fail("IPv6-invalid-code-point");
        } else if (at(pointer) != -1) {
            return fail("IPv6-invalid-code-point");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    // 7. Expand the compression.
    if (compress != -1) {
        int swaps = piece_index - compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        // 8. Without compression there must be eight pieces.
        return fail("IPv6-too-few-pieces");
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The IPv6 serializer: the first longest run of two or more zero pieces becomes "::".
    int compress = -1;
    int best = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int start = i;
        while (i < 8 && address[i] == 0) ++i;
        if (i - start > best) {
            best = i - start;
            compress = start;
        }
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    bool ignore_zero = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        std::uint16_t value = address[i];
        do {
            piece.insert(piece.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value);
        out += piece;
        if (i != 7) out += ':';
    }
    return out;
}

Result<Host> parse_host(std::string_view input, bool opaque) {
    // 1. A bracketed IPv6 address.
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return fail("IPv6-unclosed");
        auto address = TRY(parse_ipv6(input.substr(1, input.size() - 2)));
        return Host{HostKind::ipv6, '[' + serialize_ipv6(address) + ']'};
    }
    // 2. Hosts of non-special schemes are opaque.
    if (opaque) return parse_opaque_host(input);
    // 4. Percent-decode, then UTF-8 decode without BOM (bad bytes become U+FFFD, which
    // domain-to-ASCII refuses).
    std::string domain = text::utf8_decode_without_bom(percent_decode(input));
    // 5-7. Domain to ASCII.
    auto ascii = TRY(domain_to_ascii(domain));
    // 8. A domain ending in a number is an IPv4 address.
    if (ends_in_a_number(ascii)) {
        auto address = TRY(parse_ipv4(ascii));
        return Host{HostKind::ipv4, serialize_ipv4(address)};
    }
    return Host{HostKind::domain, ascii};
}

}  // namespace kelvaro::url
