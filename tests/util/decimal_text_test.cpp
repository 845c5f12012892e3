// Numbers on tool command lines: shortest round-trip digits, never an exponent.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "util/decimal_text.h"

namespace kelvaro {
namespace {

TEST(DecimalText, writes_the_shortest_plain_decimal_that_reads_back) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},          {-0.0, "0"},           {3, "3"},        {0.5, "0.5"},   {12.25, "12.25"},
        {0.04, "0.04"},    {0.0000001, "0.0000001"}, {1800, "1800"}, {95.05, "95.05"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e16, "10000000000000000"}, {-2.5, "-2.5"}, {1e-300, nullptr},
    };
    // Each value must print without 'e' and read back by stod to the same double; the text is
    // compared only where one is given, since 1e-300 written plainly is about three hundred
    // characters long, and -0.0 reads back as 0, which compares equal.
    for (const auto& c : cases) {
        auto text = plain_decimal_text(c.value);
        EXPECT_EQ(text.find('e'), std::string::npos) << c.value;
        EXPECT_EQ(std::stod(text), c.value) << text;
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.value;
        }
    }
}

}  // namespace
}  // namespace kelvaro
