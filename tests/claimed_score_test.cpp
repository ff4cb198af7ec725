// A claimed score as logs write it: plain digits or grouped in thousands.
#include <gtest/gtest.h>

#include <optional>

#include "logfile.h"

namespace {

struct ClaimCase {
  const char* text;
  std::optional<long long> value;
};

const ClaimCase kClaims[] = {
    {"1600", 1600},
    {"1,600", 1600},
    {"1.600", 1600},
    {"1 600", 1600},
    {"1'600", 1600},
    {"12,345,678", 12345678},
    {"  122944 ", 122944},
    {"0", 0},
    {"1,60", std::nullopt},        // a group of two
    {"1,6000", std::nullopt},      // a group of four
    {"1234,567", std::nullopt},    // a first group of four
    {"1,600.000", std::nullopt},   // two separators
    {",600", std::nullopt},
    {"1,600,", std::nullopt},
    {"12.5", std::nullopt},
    {"-5", std::nullopt},
    {"1e3", std::nullopt},
    {"", std::nullopt},
    {"1234567890123456789", std::nullopt},  // past 18 digits
};

TEST(ParseClaimedScore, ReadsDigitsGroupedInThousandsOrNot) {
  for (const ClaimCase& c : kClaims) EXPECT_EQ(rdxc::host::ParseClaimedScore(c.text), c.value) << "'" << c.text << "'";
}

}  // namespace
