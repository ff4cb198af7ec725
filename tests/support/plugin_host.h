// What the end-to-end tests share: the real plug-in loaded with dlopen exactly
// as a host loads it, records built field by field, and real SQLite logs.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rdxc.h"

namespace rdxc::test {

struct Plugin {
  void* handle = nullptr;
  RdxcGetInfoFn GetInfo = nullptr;
  RdxcRunFn Run = nullptr;
  RdxcAddQsoFn AddQSO = nullptr;
  RdxcGetScoreFn GetScore = nullptr;
  RdxcGrabNumberFn GrabNumber = nullptr;
  RdxcReleaseFn Release = nullptr;

  static Plugin Load(const char* path) {
    Plugin plugin;
    plugin.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (plugin.handle == nullptr) throw std::runtime_error(dlerror());
    plugin.GetInfo = reinterpret_cast<RdxcGetInfoFn>(dlsym(plugin.handle, "_GetInfo"));
    plugin.Run = reinterpret_cast<RdxcRunFn>(dlsym(plugin.handle, "_Run"));
    plugin.AddQSO = reinterpret_cast<RdxcAddQsoFn>(dlsym(plugin.handle, "_AddQSO"));
    plugin.GetScore = reinterpret_cast<RdxcGetScoreFn>(dlsym(plugin.handle, "_GetScore"));
    plugin.GrabNumber = reinterpret_cast<RdxcGrabNumberFn>(dlsym(plugin.handle, "_GrabNumber"));
    plugin.Release = reinterpret_cast<RdxcReleaseFn>(dlsym(plugin.handle, "_Release"));
    return plugin;
  }
};

// A slot's text as a std::string, for comparisons and concatenation.
inline std::string Get(const uint8_t* slot) { return std::string(ReadSlot(slot)); }

// What _AddQSO, _GetScore, _GrabNumber and _Release answer with record that
// is not their answer without a window (0, 0, the empty text written into a
// slot whose other bytes stay), each described; none when all are. The
// lookup asks for UA3A, which every directory of the tests holds.
inline std::vector<std::string> NotAsWithNoWindow(const Plugin& plugin, const TContestData& record) {
  std::vector<std::string> wrong;
  if (const int32_t points = plugin.AddQSO(&record); points != 0)
    wrong.push_back("_AddQSO: " + std::to_string(points));
  if (const int32_t points = plugin.GetScore(&record); points != 0)
    wrong.push_back("_GetScore: " + std::to_string(points));
  TContestData lookup = record;
  WriteSlot(lookup.MainPrefix, "UA3A");
  uint8_t slot[kSlotSize];
  std::memset(slot, '#', sizeof slot);
  plugin.GrabNumber(&lookup, slot);
  if (slot[0] != 0 || slot[1] != '#') wrong.push_back("_GrabNumber: \"" + std::string(ReadSlot(slot)) + "\"");
  plugin.Release();
  return wrong;
}

// One QSO of a log, in the host's column terms.
struct QsoRow {
  std::string call, band, mode, continent, report, mainPrefix, dxccPrefix;
};

// The own station and the log a record names.
struct Station {
  std::string table = "log";
  std::string myDxcc = "DL";
  std::string myContinent = "EU";
  std::string title = "Test";
  uint32_t connection = 0;
};

inline TContestData MakeRecord(const Station& station, const QsoRow& qso = {}) {
  TContestData record;
  std::memset(&record, 0, sizeof record);
  record.Connection = station.connection;
  WriteSlot(record.TableName, station.table);
  WriteSlot(record.TitleText, station.title);
  WriteSlot(record.MyDXCCPrefix, station.myDxcc);
  WriteSlot(record.MyContinent, station.myContinent);
  WriteSlot(record.CallSign, qso.call);
  WriteSlot(record.DigiBand, qso.band);
  WriteSlot(record.QSOMode, qso.mode);
  WriteSlot(record.Continent, qso.continent);
  WriteSlot(record.QSOReportRecived, qso.report);
  WriteSlot(record.MainPrefix, qso.mainPrefix);
  WriteSlot(record.DXCCPrefix, qso.dxccPrefix);
  return record;
}

// The small log of the end-to-end tests. Own station DL in EU, it counts
// 40 points, 3 oblasts and 6 DXCC: "Score: 40*(3+6)=360".
inline const std::vector<QsoRow> kSmallLog = {
    // call, band, mode, continent, report, main prefix, DXCC prefix
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},  // 10, oblast MA, DXCC UA1
    {"DL1XX", "14", "CW", "eu", "599 001", "DL1", "DL"},    // 2, DXCC DL
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"},  // duplicate
    {"UA3ABC", "7", "CW", "EU", "599 MA", "UA3A", "UA1"},   // 10, MA on 7, UA1 on 7
    {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"},       // 5, DXCC K
    {"UA9CX", "10", "CW", "AS", "599 SV", "UA9C", "UA9"},   // 10, band without a grid line
    {"F5AB", "14", "PH", "EU", "59 003", "F5", "F"},        // 3, DXCC F
};

inline QString QuoteIdentifier(const std::string& name) {
  QString text = QString::fromStdString(name);
  text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Creates table in db with the host's columns (and a few of the usual others)
// and inserts rows.
inline void CreateLog(QSqlDatabase db, const std::string& table, const std::vector<QsoRow>& rows) {
  QSqlQuery query(db);
  const QString name = QuoteIdentifier(table);
  if (!query.exec("DROP TABLE IF EXISTS " + name)) throw std::runtime_error(query.lastError().text().toStdString());
  if (!query.exec("CREATE TABLE " + name +
                  " (Id INTEGER PRIMARY KEY, QSODate TEXT, CallSign TEXT, DigiBand TEXT, QSOMode TEXT,"
                  " Continent TEXT, QSOReportSent TEXT, QSOReportRecived TEXT, MainPrefix TEXT, DXCCPrefix TEXT)"))
    throw std::runtime_error(query.lastError().text().toStdString());
  db.transaction();
  query.prepare("INSERT INTO " + name +
                " (CallSign, DigiBand, QSOMode, Continent, QSOReportRecived, MainPrefix, DXCCPrefix)"
                " VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (const QsoRow& row : rows) {
    for (const std::string* value : {&row.call, &row.band, &row.mode, &row.continent, &row.report,
                                     &row.mainPrefix, &row.dxccPrefix})
      query.addBindValue(QString::fromStdString(*value));
    if (!query.exec()) throw std::runtime_error(query.lastError().text().toStdString());
  }
  db.commit();
}

}  // namespace rdxc::test
