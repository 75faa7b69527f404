#include <gtest/gtest.h>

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

}  // namespace
