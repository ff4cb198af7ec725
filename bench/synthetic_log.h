// Synthetic contest logs for the benchmarks: call signs drawn from the oblast
// directory's Russian districts and from a spread of foreign entities, every
// contest band in CW and SSB, oblast codes or serials as the exchange, and
// about one row in ten a repeat of an earlier band-and-mode contact.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/plugin_host.h"

namespace rdxc::bench {

// The six contest bands and the two modes every log is spread over.
inline constexpr const char* kBands[] = {"1.8", "3.5", "7", "14", "21", "28"};
inline constexpr const char* kModes[] = {"CW", "SSB"};

class LogGenerator {
 public:
  // directoryLines: the "DISTRICT=CODE" lines the Russian stations come from.
  // stations: how many different stations the log can work; a log of R rows
  // reads most like a real one with about R / 3 of them.
  LogGenerator(const std::vector<std::string>& directoryLines, std::size_t stations, uint64_t seed);

  // The next row of the log: a repeat of an earlier contact about once in ten
  // rows, else a call, band and mode not logged before.
  rdxc::test::QsoRow Next();

  // Whether the row Next returned last repeats an earlier contact.
  bool LastWasRepeat() const { return lastWasRepeat_; }
  // How many rows so far were not repeats, which is what a recount counts.
  std::size_t NewContacts() const { return contacts_.size(); }

 private:
  struct Station {
    std::string call, continent, mainPrefix, dxccPrefix, oblast;  // oblast empty: sends a serial
  };
  struct Contact {
    uint32_t station;
    uint8_t band, mode;
  };
  void MakeStations(const std::vector<std::string>& directoryLines, std::size_t count);
  rdxc::test::QsoRow Row(const Contact& contact, std::size_t serial) const;

  std::mt19937_64 random_;
  std::vector<Station> stations_;
  std::vector<Contact> contacts_;
  std::unordered_set<uint64_t> logged_;
  bool lastWasRepeat_ = false;
};

// The log table's columns, as hosts create them (the seven the plug-in reads
// and a few of the usual others).
inline constexpr const char* kCreateLogTable =
    "CREATE TABLE log (Id INTEGER PRIMARY KEY, QSODate TEXT, CallSign TEXT, DigiBand TEXT, QSOMode TEXT,"
    " Continent TEXT, QSOReportSent TEXT, QSOReportRecived TEXT, MainPrefix TEXT, DXCCPrefix TEXT)";

// Writes the rows that next gives (until it returns false) into table "log"
// of a new SQLite file at path, replacing any file there, straight through the
// sqlite3 interface: a million rows take a second or two this way, and none
// of them is held in memory.
void WriteLogFile(const std::string& path, const std::function<bool(rdxc::test::QsoRow&)>& next);

// Reads the lines of a text file; empty when there is none.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace rdxc::bench
