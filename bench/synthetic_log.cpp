#include "synthetic_log.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace rdxc::bench {

namespace {

// A foreign entity: the call-sign prefixes it issues and what the host's
// country file says of it. district: a digit follows the prefix.
struct Entity {
  const char* dxcc;
  const char* continent;
  std::vector<const char*> prefixes;
  bool district = true;
  bool byMainPrefix = false;  // counted by its main prefix, the prefix itself
};

const std::vector<Entity>& Entities() {
  static const std::vector<Entity> entities = {
      {"DL", "EU", {"DL", "DJ", "DK", "DF", "DO", "DG"}},
      {"G", "EU", {"G", "M", "2E"}},
      {"F", "EU", {"F"}},
      {"I", "EU", {"I", "IK", "IZ", "IW"}},
      {"IT9", "EU", {"IT9"}, false, true},
      {"SP", "EU", {"SP", "SQ", "SO", "SN"}},
      {"OK", "EU", {"OK", "OL"}},
      {"OM", "EU", {"OM"}},
      {"HA", "EU", {"HA", "HG"}},
      {"YO", "EU", {"YO"}},
      {"LZ", "EU", {"LZ"}},
      {"YU", "EU", {"YU", "YT"}},
      {"9A", "EU", {"9A"}},
      {"S5", "EU", {"S5"}},
      {"OH", "EU", {"OH", "OG"}},
      {"SM", "EU", {"SM", "SA", "SK"}},
      {"LA", "EU", {"LA", "LB"}},
      {"OZ", "EU", {"OZ", "OU"}},
      {"ON", "EU", {"ON", "OO"}},
      {"PA", "EU", {"PA", "PD", "PE", "PH"}},
      {"EA", "EU", {"EA", "EB", "EC"}},
      {"CT", "EU", {"CT", "CS"}},
      {"UR", "EU", {"UR", "UT", "UX", "US", "UW"}},
      {"EW", "EU", {"EW", "EU"}},
      {"YL", "EU", {"YL"}},
      {"LY", "EU", {"LY"}},
      {"ES", "EU", {"ES"}},
      {"ER", "EU", {"ER"}},
      {"TA1", "EU", {"TA1"}, false, true},
      {"4U1V", "EU", {"4U1V"}, false, true},
      {"4X", "AS", {"4X", "4Z"}},
      {"JA", "AS", {"JA", "JH", "JR", "JE", "JF"}},
      {"BY", "AS", {"BY", "BA", "BG", "BD"}},
      {"VU", "AS", {"VU"}},
      {"UN", "AS", {"UN", "UP"}},
      {"4L", "AS", {"4L"}},
      {"K", "NA", {"K", "W", "N", "AA", "KB", "WA"}},
      {"VE", "NA", {"VE", "VA"}},
      {"XE", "NA", {"XE"}},
      {"PY", "SA", {"PY", "PU"}},
      {"LU", "SA", {"LU"}},
      {"CE", "SA", {"CE", "CA"}},
      {"VK", "OC", {"VK"}},
      {"ZL", "OC", {"ZL"}},
      {"ZS", "AF", {"ZS"}},
      {"CN", "AF", {"CN"}},
      {"EA8", "AF", {"EA8"}, false},
  };
  return entities;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

}  // namespace

LogGenerator::LogGenerator(const std::vector<std::string>& directoryLines, std::size_t stations, uint64_t seed)
    : random_(seed) {
  MakeStations(directoryLines, std::max<std::size_t>(stations, 100));
}

void LogGenerator::MakeStations(const std::vector<std::string>& directoryLines, std::size_t count) {
  struct District {
    std::string name, code;
  };
  std::vector<District> districts;
  for (const std::string& line : directoryLines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::string code(Trim(std::string_view(line).substr(equals + 1)));
    if (code.size() == 2) districts.push_back({line.substr(0, equals), code});
  }
  if (districts.empty()) throw std::runtime_error("the oblast directory lists no district");

  std::unordered_set<std::string> taken;
  std::uniform_real_distribution<double> share(0.0, 1.0);
  const auto letters = [this](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + random_() % 26));
    return text;
  };
  stations_.reserve(count);
  while (stations_.size() < count) {
    Station station;
    const double pick = share(random_);
    if (pick < 0.45) {
      // A Russian station: a prefix family, its district's digit and letter,
      // one or two letters more; the host names the district in one form.
      static constexpr const char* kFamilies[] = {"R",  "RA", "RC", "RD", "RG", "RK", "RL", "RM", "RN",
                                                  "RO", "RQ", "RT", "RU", "RV", "RW", "RX", "RY", "RZ",
                                                  "UA", "UB", "UC", "UD", "UE", "UF", "UG", "UH", "UI"};
      const District& district = districts[random_() % districts.size()];
      const std::size_t digit = district.name.find_first_of("0123456789");
      const std::string family = kFamilies[random_() % std::size(kFamilies)];
      station.call = (digit == std::string::npos ? district.name : family + district.name.substr(digit)) +
                     letters(1 + random_() % 2);
      station.mainPrefix = district.name;
      station.oblast = district.code;
      const char d = digit == std::string::npos ? '3' : district.name[digit];
      if (d == '0' || d == '8' || d == '9') {
        station.dxccPrefix = "UA9";
        station.continent = "AS";
      } else {
        station.dxccPrefix = d == '2' && digit + 1 < district.name.size() && district.name[digit + 1] == 'F'
                                 ? "UA2"
                                 : "UA1";
        station.continent = "EU";
      }
    } else {
      const std::vector<Entity>& entities = Entities();
      // Most foreign contacts are European, as in the real logs.
      const Entity& entity = pick < 0.80 ? entities[random_() % 30] : entities[30 + random_() % (entities.size() - 30)];
      const std::string prefix = entity.prefixes[random_() % entity.prefixes.size()];
      const std::string digit = entity.district ? std::string(1, static_cast<char>('0' + random_() % 10)) : "";
      station.call = prefix + digit + letters(1 + random_() % 3);
      station.mainPrefix = entity.byMainPrefix ? prefix : prefix + digit;
      station.dxccPrefix = entity.dxcc;
      station.continent = entity.continent;
      const double odd = share(random_);
      if (odd < 0.002) {
        // At sea: in no entity.
        station.call += "/MM";
        station.mainPrefix.clear();
        station.dxccPrefix.clear();
        station.continent.clear();
      } else if (odd < 0.01) {
        station.call += "/P";
      }
    }
    if (taken.insert(station.call).second) stations_.push_back(std::move(station));
  }
}

rdxc::test::QsoRow LogGenerator::Row(const Contact& contact, std::size_t serial) const {
  const Station& station = stations_[contact.station];
  const bool cw = contact.mode == 0;
  std::string report = cw ? "599 " : "59 ";
  if (!station.oblast.empty()) {
    report += station.oblast;
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%03zu", 1 + serial * 2654435761u % 2400);
    report += number;
  }
  return {station.call,      kBands[contact.band],   kModes[contact.mode], station.continent,
          std::move(report), station.mainPrefix,     station.dxccPrefix};
}

rdxc::test::QsoRow LogGenerator::Next() {
  std::uniform_real_distribution<double> share(0.0, 1.0);
  lastWasRepeat_ = !contacts_.empty() && share(random_) < 0.10;
  if (lastWasRepeat_) {
    const std::size_t earlier = random_() % contacts_.size();
    return Row(contacts_[earlier], earlier);
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Contact contact{static_cast<uint32_t>(random_() % stations_.size()),
                    static_cast<uint8_t>(random_() % std::size(kBands)),
                    static_cast<uint8_t>(share(random_) < 0.55 ? 0 : 1)};
    const uint64_t key = (uint64_t{contact.station} << 8) | (contact.band << 1) | contact.mode;
    if (!logged_.insert(key).second) continue;
    contacts_.push_back(contact);
    return Row(contact, contacts_.size() - 1);
  }
  throw std::runtime_error("the synthetic log has run out of stations");
}

void WriteLogFile(const std::string& path, const std::function<bool(rdxc::test::QsoRow&)>& next) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create " + path);
  const auto run = [db](const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error ? error : "sqlite3_exec";
      sqlite3_free(error);
      throw std::runtime_error(text);
    }
  };
  run("PRAGMA journal_mode=OFF");
  run("PRAGMA synchronous=OFF");
  run(kCreateLogTable);
  run("BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO log (QSODate, CallSign, DigiBand, QSOMode, Continent, QSOReportSent,"
                         " QSOReportRecived, MainPrefix, DXCCPrefix) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         -1, &insert, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  rdxc::test::QsoRow row;
  for (std::size_t i = 0; next(row); ++i) {
    // A 48-hour contest, a QSO every few seconds; the sent serial counts up.
    const std::size_t second = i * 3 % (48 * 3600);
    char date[32];
    std::snprintf(date, sizeof date, "2026-03-%02zu %02zu:%02zu:%02zu", 21 + second / 86400, second / 3600 % 24,
                  second / 60 % 60, second % 60);
    char sent[32];
    std::snprintf(sent, sizeof sent, "599 %03zu", i + 1);
    const std::string* texts[] = {&row.call, &row.band, &row.mode, &row.continent,
                                  &row.report, &row.mainPrefix, &row.dxccPrefix};
    sqlite3_bind_text(insert, 1, date, -1, SQLITE_TRANSIENT);
    for (int c = 0; c < 4; ++c)
      sqlite3_bind_text(insert, 2 + c, texts[c]->data(), static_cast<int>(texts[c]->size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, sent, -1, SQLITE_TRANSIENT);
    for (int c = 4; c < 7; ++c)
      sqlite3_bind_text(insert, 3 + c, texts[c]->data(), static_cast<int>(texts[c]->size()), SQLITE_STATIC);
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  run("COMMIT");
  sqlite3_close(db);
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace rdxc::bench
