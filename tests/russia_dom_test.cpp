// data/Russia.DOM as a checked build input: every line a district name and a
// contest oblast code, no name twice, every district of the call-sign
// allocation present and nothing beside them, so that an edit cannot break
// the pre-fill or repeat an item in the oblast window unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "directory.h"

namespace rdxc {
namespace {

std::string DirectoryPath() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "Russia.DOM").string();
}

// The contest's oblast codes: the ADIF subdivisions of Russia in use, with
// Zabaykalsky Krai as ZK, and the codes the contest adds (Crimea, Sevastopol,
// Donetsk, Luhansk, Zaporozhye, Kherson).
const std::set<std::string> kCodes = {
    "AD", "AL", "AM", "AO", "AR", "BA", "BO", "BR", "BU", "CB", "CK", "CN", "CU", "DA", "EA", "GA", "HA",
    "HK", "HM", "IN", "IR", "IV", "KA", "KB", "KC", "KE", "KG", "KI", "KK", "KL", "KM", "KN", "KO", "KR",
    "KS", "KT", "KU", "LO", "LP", "MA", "MD", "MG", "MO", "MR", "MU", "NN", "NO", "NS", "NV", "OB", "OM",
    "OR", "PE", "PK", "PM", "PS", "RA", "RO", "SA", "SL", "SM", "SO", "SP", "SR", "ST", "SV", "TA", "TB",
    "TL", "TN", "TO", "TU", "TV", "UD", "UL", "VG", "VL", "VO", "VR", "YA", "YN", "YR", "ZK", "RK", "SE",
    "DO", "LU", "ZP", "HE"};

// The districts of the allocation: for each digit, the first suffix letters
// that name a federal subject.
const std::map<char, std::string> kDistricts = {
    {'1', "ABCDEFIKLMNOPQRSTVWZ"}, {'2', "ABCDEFGHIKLMNOPQRSTUVWXYZ"}, {'3', "ABCDEFGHIKLMNOPQRSTUVWXYZ"},
    {'4', "ABCDFGHIKLMNPRSUWYZ"}, {'5', "ABCDEFGHIKLMNOPQRSTUVWXYZ"}, {'6', "ABCDEFGHIJKLMNOPQRSTUWXYZ"},
    {'7', "ABCDEFGHIJKLMNOPQRSTUWXYZ"}, {'8', "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {'9', "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {'0', "ABCDFHIJKLOQSTUVWXYZ"},
};

TEST(RussiaDom, EveryLineIsADistrictAndAContestCode) {
  const OblastDirectory directory = LoadDirectory(DirectoryPath());
  const std::vector<std::string_view>& lines = directory.lines();
  ASSERT_FALSE(lines.empty()) << DirectoryPath();
  std::set<std::string> names;
  for (const std::string_view line : lines) {
    SCOPED_TRACE(line);
    const std::size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos);
    const std::string name(line.substr(0, equals));
    const std::string code(line.substr(equals + 1));
    EXPECT_EQ(kCodes.count(code), 1u) << "not a contest oblast code";
    // The host's form: "UA", the district digit, the first suffix letter.
    ASSERT_EQ(name.size(), 4u);
    EXPECT_EQ(name.substr(0, 2), "UA");
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[2])));
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[3])));
    EXPECT_TRUE(names.insert(name).second) << "name twice";
  }
}

TEST(RussiaDom, HoldsEveryDistrictOfTheAllocationAndNoOther) {
  const OblastDirectory directory = LoadDirectory(DirectoryPath());
  std::size_t districts = 0;
  for (const auto& [digit, letters] : kDistricts) {
    for (char letter : letters) {
      const std::string name = std::string("UA") + digit + letter;
      EXPECT_NE(directory.LookupOblast(name), "") << name << " is missing";
      ++districts;
    }
  }
  EXPECT_EQ(directory.lines().size(), districts);
}

TEST(RussiaDom, KaliningradAndTheEuropeanDistrictsOfDigitsEightAndNine) {
  const OblastDirectory directory = LoadDirectory(DirectoryPath());
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {{"UA2F", "KA"}, {"UA2K", "KA"}, {"UA2R", "TB"}, {"UA9F", "PM"}, {"UA8F", "PM"},
                        {"UA9X", "KO"}, {"UA1I", "KO"}, {"UA9S", "OB"}, {"UA9W", "BA"}, {"UA0U", "ZK"}};
  for (const Case& c : cases) EXPECT_EQ(directory.LookupOblast(c.name), c.code) << c.name;
}

}  // namespace
}  // namespace rdxc
