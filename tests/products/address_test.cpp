// The pure guards of the product-page capture: which addresses are public, which URLs may be
// captured, which header values are passed on, and how a picked file's name is read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "products/capture/header_text.h"
#include "products/capture/public_address.h"
#include "products/capture/web_url_check.h"
#include "products/file_name.h"
#include "products/upload_name.h"

namespace kelvaro::products {
namespace {

TEST(PublicAddress, judges_both_sides_of_every_block_boundary) {
    struct {
        const char* address;
        bool is_public;
    } cases[] = {
        {"0.0.0.0", false},          {"0.255.255.255", false},    {"1.0.0.0", true},
        {"9.255.255.255", true},     {"10.0.0.0", false},         {"10.255.255.255", false},
        {"11.0.0.0", true},          {"100.63.255.255", true},    {"100.64.0.0", false},
        {"100.127.255.255", false},  {"100.128.0.0", true},       {"126.255.255.255", true},
        {"127.0.0.1", false},        {"127.255.255.255", false},  {"128.0.0.0", true},
        {"169.253.255.255", true},   {"169.254.0.0", false},      {"169.254.169.254", false},
        {"169.255.0.0", true},       {"172.15.255.255", true},    {"172.16.0.0", false},
        {"172.31.255.255", false},   {"172.32.0.0", true},        {"191.255.255.255", true},
        {"192.0.0.0", false},        {"192.0.0.9", false},        {"192.0.0.10", false},
        {"192.0.0.255", false},      {"192.0.1.1", true},         {"192.0.2.0", false},
        {"192.0.2.255", false},      {"192.0.3.0", true},         {"192.167.255.255", true},
        {"192.168.0.0", false},      {"192.168.255.255", false},  {"192.169.0.0", true},
        {"198.17.255.255", true},    {"198.18.0.0", false},       {"198.19.255.255", false},
        {"198.20.0.0", true},        {"198.51.99.255", true},     {"198.51.100.0", false},
        {"198.51.100.255", false},   {"198.51.101.0", true},      {"203.0.112.255", true},
        {"203.0.113.0", false},      {"203.0.113.255", false},    {"203.0.114.0", true},
        {"8.8.8.8", true},           {"223.255.255.255", true},   {"224.0.0.0", false},
        {"239.255.255.255", false},  {"240.0.0.1", false},        {"255.255.255.255", false},

        {"::", false},               {"::1", false},              {"::ffff:8.8.8.8", false},
        {"::ffff:127.0.0.1", false}, {"64:ff9b::808:808", false}, {"fc00::1", false},
        {"fdff:ffff::1", false},     {"fe80::1", false},          {"febf::1", false},
        {"ff02::1", false},          {"1fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
        {"2000::", true},            {"2001::1", false},          {"2001:1ff:ffff::1", false},
        {"2001:200::1", true},       {"2001:db7:ffff::1", true},  {"2001:db8::1", false},
        {"2001:db8:ffff::1", false}, {"2001:db9::1", true},       {"2002::1", true},
        {"2606:4700::1111", true},   {"3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
        {"4000::1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto address = parse_ip_literal(c.address);
        ASSERT_TRUE(address);
        EXPECT_EQ(is_public_ip(*address), c.is_public);
    }
}

TEST(WebUrlCheck, accepts_public_web_urls_and_refuses_the_rest) {
    constexpr const char* kInvalid = "Enter a valid public HTTP or HTTPS URL.";
    constexpr const char* kRefused = "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials.";
    struct {
        const char* input;
        const char* expected;  // the serialisation, or the error text
    } cases[] = {
        {"  HTTPS://Shop.Example.COM  ", "https://shop.example.com/"},
        {"\xE3\x80\x80http://shop.example/a b?q=1\t", "http://shop.example/a%20b?q=1"},
        {"http://shop.example:443/x", "http://shop.example:443/x"},
        {"https://shop.example:80/", "https://shop.example:80/"},
        {"https://shop.example:443/", "https://shop.example/"},
        {"http://2130706433/", "http://127.0.0.1/"},  // the host is judged later, by address
        {"http://[::1]/", "http://[::1]/"},
        {"", kInvalid},
        {"shop.example", kInvalid},
        {"http://", kInvalid},
        {"http://shop example/", kInvalid},
        {"https://shop.example:99999/", kInvalid},
        {"ftp://shop.example/", kRefused},
        {"file:///etc/passwd", kRefused},
        {"javascript:alert(1)", kRefused},
        {"https://user@shop.example/", kRefused},
        {"https://:secret@shop.example/", kRefused},
        {"https://user:secret@shop.example/", kRefused},
        {"https://shop.example:8443/", kRefused},
        {"http://shop.example:8080/", kRefused},
        {"http://shop.example:0/", kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto checked = check_public_web_url(c.input);
        EXPECT_EQ(checked ? checked->href() : checked.error(), c.expected);
    }
}

TEST(HeaderText, passes_only_tabs_and_visible_ascii) {
    struct {
        std::optional<std::string> value;
        std::optional<std::string> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", ""},
        {"Text/HTML; Charset=UTF-8", "Text/HTML; Charset=UTF-8"},
        {"a\tb ~", "a\tb ~"},
        {"image/png\x7F", std::nullopt},
        {"text/html\xC3\xA9", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"a\rb", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(none)"));
        EXPECT_EQ(header_value_text(c.value), c.expected);
    }
}

TEST(PickedFileName, reads_the_final_component_extension_and_stem) {
    struct {
        const char* path;
        const char* name;       // final_component_text with fallback "F"
        const char* extension;  // "(none)" when none
        const char* stem;       // file_stem_text with fallback "F"
    } cases[] = {
        {"/pics/cat.webp", "cat.webp", "webp", "cat"},
        {"/pics/Logo.SVG", "Logo.SVG", "svg", "Logo"},
        {"/pics/a.b.svg", "a.b.svg", "svg", "a.b"},
        {"/pics/.svg", ".svg", "(none)", ".svg"},
        {"/pics/noext", "noext", "(none)", "noext"},
        {"/pics/trailing.", "trailing.", "", "trailing"},
        {"/pics/dir/", "dir", "(none)", "dir"},
        {"/pics/dir/.", "dir", "(none)", "dir"},
        {"/pics/..", "F", "(none)", "F"},
        {"/", "F", "(none)", "F"},
        {"", "F", "(none)", "F"},
        {"/pics/\xFF.svg", "F", "svg", "F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(final_component_text(c.path, "F"), c.name);
        EXPECT_EQ(lower_case_extension(c.path).value_or("(none)"), c.extension);
        EXPECT_EQ(file_stem_text(c.path, "F"), c.stem);
    }
}

TEST(UploadName, keeps_letters_digits_and_hyphens_of_the_first_characters) {
    EXPECT_EQ(map_upload_name_chars("\xC3\x89t\xC3\xA9 2024!", 100), "_t__2024_");
    EXPECT_EQ(map_upload_name_chars("a-B_9.z", 100), "a-B_9_z");
    EXPECT_EQ(map_upload_name_chars("\xF0\x9F\x99\x82xyz", 2), "_x");
    EXPECT_EQ(map_upload_name_chars("", 100), "");
}

}  // namespace
}  // namespace kelvaro::products
