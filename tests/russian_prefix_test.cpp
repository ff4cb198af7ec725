// The main prefix the host forms for a Russian call: one name per call-sign
// district whatever the prefix family, so that one directory line serves every
// station of the district, and a name no line matches where the call names no
// district.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "country.h"

namespace rdxc::host {
namespace {

struct PrefixCase {
  const char* name;
  const char* call;
  const char* mainPrefix;
};

const PrefixCase kCases[] = {
    // Every family gives the same name: "UA", the digit, the first suffix letter.
    {"UA", "UA3ABC", "UA3A"},
    {"OneLetterR", "R3ABC", "UA3A"},
    {"RA", "RA3AN", "UA3A"},
    {"RN", "RN3AM", "UA3A"},
    {"RT", "RT4M", "UA4M"},
    {"RG", "RG2A", "UA2A"},
    {"RY", "RY6ZAB", "UA6Z"},
    {"RZ", "RZ9YI", "UA9Y"},
    {"UB", "UB7K", "UA7K"},
    {"UC", "UC7A", "UA7A"},
    {"UG", "UG4A", "UA4A"},
    {"UI", "UI8C", "UA8C"},
    {"LowerCase", "rn3am", "UA3A"},
    // Kaliningrad: digit 2 with F or K.
    {"KaliningradRA2F", "RA2FA", "UA2F"},
    {"KaliningradUA2F", "UA2FZ", "UA2F"},
    {"KaliningradR2K", "R2KAA", "UA2K"},
    // Asiatic Russia.
    {"AsiaticRA9", "RA9CX", "UA9C"},
    {"AsiaticRN0", "RN0AB", "UA0A"},
    {"AsiaticR0", "R0SBI", "UA0S"},
    {"AsiaticUA0", "UA0D", "UA0D"},
    // One-letter suffixes are districts too.
    {"OneLetterSuffix", "UA4W", "UA4W"},
    {"OneLetterSuffixR", "R7A", "UA7A"},
    // Operating suffixes keep the district.
    {"Portable", "R1BBG/P", "UA1B"},
    {"Mobile", "UA3ABC/M", "UA3A"},
    {"Qrp", "RA3AN/QRP", "UA3A"},
    {"PortableAsiatic", "RY0AAN/P", "UA0A"},
    // Away in another federal district (/digit): the call names no oblast,
    // except Kaliningrad, the only oblast of /2.
    {"AwayToCentral", "RN0JN/3", "UA3"},
    {"AwaySameDigit", "RL6M/6", "UA6"},
    {"AwayToSiberia", "RK4PA/9", "UA9"},
    {"AwayToKaliningrad", "RA3ATX/2", "UA2F"},
    {"AwayAndPortable", "RA1ZZ/3/P", "UA3"},
    // Forms with no district.
    {"PrefixOfItsOwn", "RA9/DL1ABC", "UA9"},
    {"PrefixWithoutDigit", "R/DL1ABC", "UA"},
    {"TwoDigitsSpecialEvent", "R20ABC", "UA20"},
    {"NoSuffix", "RA3", "UA3"},
    {"NoFamily", "RAEM", "UA"},
    // Other entities keep their own forms.
    {"Germany", "DL1ABC", "DL1"},
    {"Sicily", "IT9ABC", "IT9"},
    {"AtSea", "UA3ABC/MM", ""},
};

class RussianPrefixTest : public testing::TestWithParam<PrefixCase> {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    countries_ = CountryFile::Load(RDXC_CTY_EXCERPT, &error);
    ASSERT_TRUE(countries_) << error;
  }
  static std::optional<CountryFile> countries_;
};
std::optional<CountryFile> RussianPrefixTest::countries_;

TEST_P(RussianPrefixTest, FormsTheDistrictName) {
  ASSERT_TRUE(countries_);
  EXPECT_EQ(countries_->Resolve(GetParam().call).mainPrefix, GetParam().mainPrefix);
}

INSTANTIATE_TEST_SUITE_P(Calls, RussianPrefixTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rdxc::host
