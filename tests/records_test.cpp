// Short text slots and the contest's copy of the host's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "contest.h"
#include "rdxc.h"

namespace rdxc {
namespace {

using Slot = uint8_t[kSlotSize];

// Fills a whole slot with bytes that no test writes, so leftovers show.
void Scribble(Slot& slot) {
  for (std::size_t i = 0; i < kSlotSize; ++i) slot[i] = static_cast<uint8_t>(0xA0 + i % 16);
}

std::string Letters(std::size_t n) {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 26);
  return s;
}

TEST(ReadSlot, LengthZeroIsEmptyWhateverFollows) {
  Slot slot;
  Scribble(slot);
  slot[0] = 0;
  EXPECT_EQ(ReadSlot(slot), "");
}

TEST(ReadSlot, LengthByteSaysHowManyBytesAreRead) {
  Slot slot;
  Scribble(slot);
  slot[0] = 3;
  EXPECT_EQ(ReadSlot(slot), std::string("\xA1\xA2\xA3"));
  slot[0] = 255;
  const std::string_view all = ReadSlot(slot);
  ASSERT_EQ(all.size(), 255u);
  EXPECT_EQ(0, std::memcmp(all.data(), slot + 1, 255));
}

struct WriteCase {
  const char* name;
  std::string before;  // text the slot held
  std::string written;
};

const WriteCase kWriteCases[] = {
    {"ShorterOverLongerKeepsOldTail", "ABCDEFGHIJ", "xyz"},
    {"EmptyTextSetsOnlyTheLength", "ABCDEFGHIJ", ""},
    {"LongerOverShorter", "ab", "UA1ABC"},
    {"ExactlyTheLimit", "", Letters(255)},
    {"LongerThanTheLimitIsCut", "ABC", Letters(300)},
    {"NulAndHighBytesAreOrdinaryText", "ABCDEFGHIJ", std::string("A\0\xFF", 3)},
};

TEST(WriteSlot, StoresAtMost255BytesAndLeavesTheRest) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    Slot slot;
    Scribble(slot);
    WriteSlot(slot, c.before);
    Slot old;
    std::memcpy(old, slot, kSlotSize);

    WriteSlot(slot, c.written);
    const std::size_t n = std::min<std::size_t>(c.written.size(), 255);
    EXPECT_EQ(slot[0], n);
    EXPECT_EQ(ReadSlot(slot), c.written.substr(0, n));
    EXPECT_EQ(0, std::memcmp(slot + 1 + n, old + 1 + n, kSlotSize - 1 - n)) << "bytes after the text changed";
  }
}

TEST(WriteSlot, ThreeOverTenLeavesTheSevenOldBytes) {
  Slot slot;
  WriteSlot(slot, "ABCDEFGHIJ");
  WriteSlot(slot, "xyz");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), 11), std::string("\x03xyzDEFGHIJ"));
}

TEST(WriteSlot, CutTextStaysInsideItsField) {
  TContestData record;
  std::memset(&record, 0x5A, sizeof record);
  WriteSlot(record.CallSign, Letters(300));
  EXPECT_EQ(ReadSlot(record.CallSign), Letters(255));
  for (uint8_t b : record.Host1) EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(record.TableName[255], 0x5A);
}

TEST(CopyRecord, CopiesEveryByteAndLeavesTheSourceAlone) {
  TContestData from, to;
  auto* src = reinterpret_cast<uint8_t*>(&from);
  for (std::size_t i = 0; i < sizeof from; ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
  std::memset(&to, 0xEE, sizeof to);
  TContestData original;
  std::memcpy(&original, &from, sizeof from);

  Contest contest(to, OblastDirectory{});
  contest.TakeRecord(from);
  EXPECT_EQ(sizeof contest.record(), 5916u);
  EXPECT_EQ(0, std::memcmp(&contest.record(), &from, sizeof from));
  EXPECT_EQ(0, std::memcmp(&from, &original, sizeof from));
}

TEST(CurrentQso, IsOneZeroFilledRecord) {
  // A contest opened from a zero-filled record: every text empty, no
  // connection, and one record that every call reads.
  const TContestData zero{};
  const Contest contest(zero, OblastDirectory{});
  const TContestData& current = contest.record();
  EXPECT_EQ(&current, &contest.record());
  const auto* bytes = reinterpret_cast<const uint8_t*>(&current);
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof current, [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace rdxc
