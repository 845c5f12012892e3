// The percent-encode sets of the WHATWG URL Standard (section 1.3 "Percent-encoded bytes") and
// percent-encoding and -decoding of UTF-8 text. The sets are those of the Standard as Node 20
// implements it (the path set without "^"), so that our URLs match the page's. Work is byte by
// byte: every byte of a non-ASCII code point lies in every set, so encoding the bytes equals
// encoding the code point's UTF-8 form. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::url {

enum class EncodeSet {
    c0_control,     // C0 controls and every byte above 0x7E
    fragment,       // c0_control + space " < > `
    query,          // c0_control + space " # < >
    special_query,  // query + '
    path,           // query + ? ` { }
    userinfo,       // path + / : ; = @ [ \ ] ^ |
    component,      // userinfo + $ % & + ,
    form_urlencoded // component + ! ' ( ) ~ (space handled by the caller)
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hexadecimal) when it lies in `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// application/x-www-form-urlencoded text of one value: ASCII letters, digits and * - . _ stay,
// a space becomes "+", every other byte "%XX".
std::string form_urlencode(std::string_view text);

// "%XX" with two hexadecimal digits becomes its byte; every other byte stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace kelvaro::url
