// The packed QSO list of a loaded log: every field comes back as it went in,
// across block boundaries and for texts of any length, and a QsoRef reads the
// QSO it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qsolist.h"

namespace rdxc::host {
namespace {

HostQso Qso(int line, const std::string& call) {
  HostQso qso;
  qso.line = line;
  qso.date = "2026-03-21";
  qso.time = "1200";
  qso.khz = 14012.5;
  qso.call = call;
  qso.band = "14";
  qso.mode = "CW";
  qso.sent = "599 0001";
  qso.received = "599 MA";
  qso.continent = "EU";
  qso.mainPrefix = "UA3A";
  qso.dxccPrefix = "UA1";
  qso.ownCall = "DL1ABC";
  return qso;
}

void ExpectSame(const HostQso& got, const HostQso& want) {
  EXPECT_EQ(got.line, want.line);
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.time, want.time);
  EXPECT_EQ(got.khz, want.khz);
  EXPECT_EQ(got.call, want.call);
  EXPECT_EQ(got.band, want.band);
  EXPECT_EQ(got.mode, want.mode);
  EXPECT_EQ(got.sent, want.sent);
  EXPECT_EQ(got.received, want.received);
  EXPECT_EQ(got.continent, want.continent);
  EXPECT_EQ(got.mainPrefix, want.mainPrefix);
  EXPECT_EQ(got.dxccPrefix, want.dxccPrefix);
  EXPECT_EQ(got.ownCall, want.ownCall);
  EXPECT_EQ(got.inNoEntity, want.inNoEntity);
}

TEST(QsoList, GivesBackEveryFieldAsItWentIn) {
  std::vector<HostQso> qsos;
  qsos.push_back(Qso(7, "UA3ABC"));
  HostQso empty;  // every text empty, line 0
  qsos.push_back(empty);
  HostQso odd = Qso(-3, std::string("W1\0AW", 5));  // an SQLite row id may be negative
  odd.received = std::string(300, 'X');
  odd.khz = 0.1;
  odd.inNoEntity = true;
  qsos.push_back(odd);
  HostQso large = Qso(2'000'000'000, std::string(3 << 20, 'K'));  // larger than a block
  qsos.push_back(large);
  // Enough to fill several blocks.
  for (int i = 0; i < 40'000; ++i) qsos.push_back(Qso(100 + i, "RA" + std::to_string(i) + "X"));

  QsoList list;
  for (const HostQso& qso : qsos) list.push_back(qso);
  ASSERT_EQ(list.size(), qsos.size());
  for (std::size_t i = 0; i < qsos.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(list.At(i), qsos[i]);
    EXPECT_EQ(list.Call(i), qsos[i].call);
  }
  std::size_t index = 0;
  for (const HostQso& qso : list) ExpectSame(qso, qsos[index++]);
  EXPECT_EQ(index, qsos.size());
}

TEST(QsoRef, ReadsTheQsoItNames) {
  QsoList list;
  list.push_back(Qso(1, "UA3ABC"));
  list.push_back(Qso(2, "RA9CX"));
  const QsoRef ref(&list, 1);
  EXPECT_EQ(ref.index(), 1u);
  EXPECT_EQ(ref->call, "RA9CX");
  EXPECT_EQ((*ref).line, 2);
}

}  // namespace
}  // namespace rdxc::host
