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
