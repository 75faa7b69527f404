#include <gtest/gtest.h>

#include <random>
#include <string>

#include "records.h"

namespace {

struct DecimalCase {
    std::string text;
    std::int32_t value;
};

class DecimalValue : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalValue, ConvertsLowFourBitsWithSignRule) {
    const DecimalCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
    EXPECT_EQ(mx::sort::decimal_value(bytes, c.text.size()), c.value) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Fields, DecimalValue,
                         ::testing::Values(DecimalCase{"00000000", 0}, DecimalCase{"00000256", 256},
                                           DecimalCase{"99999999", 99999999}, DecimalCase{"        ", 0},
                                           // A trailing space is below '0': the value is negated.
                                           DecimalCase{"0000012 ", -120}, DecimalCase{"1 ", -10}, DecimalCase{" 1", 1},
                                           // Only the last character decides the sign.
                                           DecimalCase{"1 000009", 10000009},
                                           // 0xB0 and above negate; below 0xB0 they do not.
                                           DecimalCase{"0000001\xB5", -15}, DecimalCase{"0000001\xAF", 25},
                                           DecimalCase{"0000001\xFF", -25},
                                           // Characters beyond '9' count with their low bits too.
                                           DecimalCase{"00:", 10}, DecimalCase{"????????", 166666665},
                                           DecimalCase{"0012", 12}, DecimalCase{"001/", -25}));

// Fields of 4 and 8 characters take a path of their own: any bytes at all
// against the rule worked out a character at a time.
TEST(DecimalValue, AnyBytesOfFourAndEightCharacterFields) {
    std::mt19937 random(25);
    for (std::size_t length : {4u, 8u, 5u}) {
        for (int round = 0; round < 20000; ++round) {
            std::uint8_t field[8];
            for (std::uint8_t& b : field) b = static_cast<std::uint8_t>(random());
            std::int64_t value = 0;
            for (std::size_t i = 0; i < length; ++i) value = value * 10 + (field[i] % 16);
            const std::uint8_t last = field[length - 1];
            if (last < '0' || last >= 0xB0) value = -value;
            ASSERT_EQ(mx::sort::decimal_value(field, length), value) << "length " << length << " round " << round;
        }
    }
}

}  // namespace
