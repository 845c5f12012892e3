/*
 * Lays out a double as JSON text. std::to_chars in scientific form supplies the shortest
 * round-trip digits and the decimal exponent; these are parsed back out of its buffer and written
 * either plainly or in exponent form. float_text only wraps append_float into a new string.
 */
#include "util/json/number_text.h"

#include <charconv>
#include <cmath>

namespace kelvaro::json {

void append_float(std::string& out, double value) {
    // Zero is handled apart so that the sign of -0.0 survives as "-0.0".
    if (value == 0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // The shortest digits that read back to the same double come from the scientific form
    // "[-]d[.ddd]e±X"; they are then laid out in one of the two forms we write.
    char sci[40];
    auto [sci_end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    (void)ec;  // 40 bytes hold every double
    const char* p = sci;
    char text[48];
    char* o = text;
    if (*p == '-') *o++ = *p++;
    char digits[24];
    int count = 0;
    for (; p < sci_end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0') --count;
    ++p;  // 'e'
    bool negative_exponent = *p == '-';
    ++p;  // sign
    int exponent = 0;
    for (; p < sci_end; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative_exponent) exponent = -exponent;

    double magnitude = std::fabs(value);
    if (magnitude >= 0.00001 && magnitude < 1e16) {
        if (exponent >= 0) {
            // The first exponent + 1 digits go before the point, padded with zeros: 1500 comes as
            // 1.5e+03, so digits "15" and whole 4 give "1500.0".
            int whole = exponent + 1;
            for (int i = 0; i < whole; ++i) *o++ = i < count ? digits[i] : '0';
            *o++ = '.';
            if (count > whole)
                for (int i = whole; i < count; ++i) *o++ = digits[i];
            else
                *o++ = '0';
        } else {
            *o++ = '0';
            *o++ = '.';
            // Zeros sit between the point and the first digit: 0.00025 comes as 2.5e-04, so three
            // zeros and then "25" give "0.00025".
            for (int i = 0; i < -exponent - 1; ++i) *o++ = '0';
            for (int i = 0; i < count; ++i) *o++ = digits[i];
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = negative_exponent ? '-' : '+';
        // The exponent is written without padding, so 2.5e-07 from to_chars becomes "2.5e-7".
        o = std::to_chars(o, text + sizeof text, negative_exponent ? -exponent : exponent).ptr;
    }
    out.append(text, o);
}

std::string float_text(double value) {
    std::string out;
    append_float(out, value);
    return out;
}

}  // namespace kelvaro::json
