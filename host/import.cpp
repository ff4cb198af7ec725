#include "import.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "logdb.h"
#include "logfile.h"
#include "logtext.h"
#include "rdxc_names.h"
#include "readfile.h"

namespace rdxc::host {
namespace {

bool IsSqliteFile(const std::string& head) {
  static constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
  return head.size() == sizeof kMagic && std::memcmp(head.data(), kMagic, sizeof kMagic) == 0;
}

void AddListed(std::vector<std::string>& texts, std::size_t& unlisted, std::string text) {
  if (texts.size() < kListedErrors) {
    texts.push_back(std::move(text));
  } else {
    ++unlisted;
  }
}

void AddError(LoadedLog& log, std::string text) { AddListed(log.errors, log.unlistedErrors, std::move(text)); }
void AddWarning(LoadedLog& log, std::string text) { AddListed(log.warnings, log.unlistedWarnings, std::move(text)); }

std::string Quote(const std::string& text) { return "'" + Excerpt(text) + "'"; }

// The first column of a row whose text is longer than the plug-in's record
// carries, or null.
const char* LongColumn(const HostQso& qso) {
  const std::pair<const char*, const std::string*> columns[] = {
      {"QSODate", &qso.date},          {"QSOTime", &qso.time},       {"CallSign", &qso.call},
      {"DigiBand", &qso.band},         {"QSOMode", &qso.mode},       {"QSOReportSent", &qso.sent},
      {"QSOReportRecived", &qso.received}, {"Continent", &qso.continent}, {"MainPrefix", &qso.mainPrefix},
      {"DXCCPrefix", &qso.dxccPrefix}};
  for (const auto& [name, text] : columns)
    if (text->size() > kMaxTextBytes) return name;
  return nullptr;
}

// Each QSO is resolved and packed as the reader hands it over: the log is
// never held twice.
bool ImportText(const CountryFile& countries, LoadedLog& log, std::string* fatal) {
  const std::optional<LogFile> file = ReadLogFile(log.path, fatal, [&](LogQso&& read) {
    HostQso qso;
    qso.line = read.line;
    qso.date = std::move(read.date);
    qso.time = std::move(read.time);
    qso.khz = read.khz;
    qso.call = std::move(read.call);
    qso.band = std::move(read.band);
    qso.mode = std::move(read.mode);
    qso.sent = std::move(read.sentExchange);
    qso.received = std::move(read.receivedExchange);
    qso.ownCall = std::move(read.ownCall);
    qso.inNoEntity = !ResolveWorked(countries, qso);
    if (qso.inNoEntity)
      AddWarning(log, log.path + ":" + std::to_string(qso.line) + ": unknown call " + Quote(qso.call) +
                          ": no entity in cty.dat, scored with an empty DXCC prefix");
    log.qsos.push_back(qso);
  });
  if (!file) return false;
  log.format = file->format;
  log.myCall = file->myCall;
  log.claimedScore = file->claimedScore;
  log.claimedText = file->claimedText;
  log.claimedLine = file->claimedLine;
  log.headers = file->headers;
  log.errors = file->errors;
  log.unlistedErrors = file->unlistedErrors;
  return true;
}

// A table of the host's schema: the one called "log", else the only table
// that has every column the plug-in reads.
QString FindLogTable(QSqlDatabase db) {
  const QStringList tables = db.tables(QSql::Tables);
  for (const QString& table : tables)
    if (table.compare(QLatin1String("log"), Qt::CaseInsensitive) == 0) return table;
  QStringList fitting;
  for (const QString& table : tables) {
    const QSqlRecord columns = db.record(table);
    const bool fits = std::all_of(kLogColumns.begin(), kLogColumns.end(),
                                  [&](const char* name) { return columns.indexOf(QLatin1String(name)) >= 0; });
    if (fits) fitting << table;
  }
  return fitting.size() == 1 ? fitting.front() : QString();
}

QString Quoted(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

bool ImportSqlite(const std::string& path, LoadedLog& log, std::string* fatal) {
  log.format = "sqlite";
  const QString connection = QStringLiteral("rdxc-input");
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(QString::fromStdString(path));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    ok = [&] {
      if (!db.open()) {
        *fatal = path + ": cannot open: " + db.lastError().text().toStdString();
        return false;
      }
      const QString table = FindLogTable(db);
      if (table.isEmpty()) {
        *fatal = path + ": no log table in this SQLite file (a table \"log\" with the columns CallSign, DigiBand, "
                        "QSOMode, Continent, QSOReportRecived, MainPrefix and DXCCPrefix)";
        return false;
      }
      const QSqlRecord columns = db.record(table);
      for (const char* name : kLogColumns) {
        if (columns.indexOf(QLatin1String(name)) < 0) {
          *fatal = path + ": table \"" + table.toStdString() + "\" has no column " + name;
          return false;
        }
      }
      if (db.tables().contains(QStringLiteral("header"), Qt::CaseInsensitive)) {
        QSqlQuery header(db);
        // In the order written, where the table has a rowid to say it.
        if (header.exec(QStringLiteral("SELECT Name, Value FROM header ORDER BY rowid")) ||
            header.exec(QStringLiteral("SELECT Name, Value FROM header"))) {
          while (header.next()) {
            const QString name = header.value(0).toString().toUpper();
            const QString value = header.value(1).toString().trimmed();
            if (name == QLatin1String("CALLSIGN")) {
              if (value.size() <= static_cast<qsizetype>(kMaxTextBytes)) log.myCall = Upper(value.toStdString());
            } else if (name == QLatin1String("CLAIMED-SCORE")) {
              log.claimedText = value.left(static_cast<qsizetype>(kMaxTextBytes)).toStdString();
              log.claimedScore = ParseClaimedScore(value.toStdString());
            } else if (name != QLatin1String("SOURCE")) {
              // A header line that appears more than once (ADDRESS) is kept as one value, a line each.
              for (const QString& line : value.split(QLatin1Char('\n'))) {
                if (name.size() + line.size() > static_cast<qsizetype>(kMaxTextBytes) ||
                    log.headers.size() >= kMaxHeaderLines) {
                  AddWarning(log, path + ": header line " + Quote(name.toStdString()) +
                                      " left out: longer than a record field or more than " +
                                      std::to_string(kMaxHeaderLines) + " lines");
                  continue;
                }
                log.headers.emplace_back(name.toStdString(), line.toStdString());
              }
            }
          }
        }
      }
      auto column = [&](const char* name) {
        return columns.indexOf(QLatin1String(name)) >= 0 ? Quoted(QLatin1String(name)) : QStringLiteral("''");
      };
      const QString order = columns.indexOf(QLatin1String("Id")) >= 0 ? QStringLiteral("\"Id\"") : QStringLiteral("rowid");
      QSqlQuery rows(db);
      const QString select = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9, ").arg(
                                 order, column("QSODate"), column("QSOTime"), column("Frequency"), column("CallSign"),
                                 column("DigiBand"), column("QSOMode"), column("QSOReportSent"),
                                 column("QSOReportRecived")) +
                             QStringLiteral("%1, %2, %3 FROM %4 ORDER BY %5")
                                 .arg(column("Continent"), column("MainPrefix"), column("DXCCPrefix"), Quoted(table), order);
      if (!rows.exec(select)) {
        *fatal = path + ": cannot read table \"" + table.toStdString() + "\": " + rows.lastError().text().toStdString();
        return false;
      }
      while (rows.next()) {
        HostQso qso;
        qso.line = rows.value(0).toInt();
        qso.date = rows.value(1).toString().toStdString();
        qso.time = rows.value(2).toString().toStdString();
        qso.khz = rows.value(3).toDouble();
        qso.call = rows.value(4).toString().toStdString();
        qso.band = rows.value(5).toString().toStdString();
        qso.mode = rows.value(6).toString().toStdString();
        qso.sent = rows.value(7).toString().toStdString();
        qso.received = rows.value(8).toString().toStdString();
        qso.continent = rows.value(9).toString().toStdString();
        qso.mainPrefix = rows.value(10).toString().toStdString();
        qso.dxccPrefix = rows.value(11).toString().toStdString();
        const std::string where = path + ": row " + std::to_string(qso.line) + ": ";
        if (qso.call.empty()) {
          AddError(log, where + "QSO has no CallSign");
          continue;
        }
        if (const char* column = LongColumn(qso)) {
          AddError(log, where + column + " is longer than " + std::to_string(kMaxTextBytes) + " bytes");
          continue;
        }
        if (!IsBandText(qso.band)) {
          AddError(log, where + "unknown band " + Quote(qso.band) +
                            " (DigiBand must be one of 1.8 3.5 7 10 14 18 21 24 28)");
          continue;
        }
        qso.inNoEntity = qso.dxccPrefix.empty() && qso.call.find("/MM") == std::string::npos;
        if (qso.inNoEntity) AddWarning(log, where + Quote(qso.call) + " has no DXCC prefix");
        log.qsos.push_back(qso);
      }
      return true;
    }();
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
  return ok;
}

}  // namespace

bool IsBandText(const std::string& band) {
  return std::find(kBandNames.begin(), kBandNames.end(), band) != kBandNames.end();
}

bool ResolveWorked(const CountryFile& countries, HostQso& qso) {
  const Resolution r = countries.Resolve(qso.call);
  qso.continent = r.continent;
  qso.mainPrefix = r.mainPrefix;
  qso.dxccPrefix = r.dxccPrefix;
  return r.found || r.maritimeMobile;
}

bool ResolveStation(const CountryFile& countries, const std::string& call, Station& station) {
  const Resolution r = countries.Resolve(call);
  station.call = Upper(call);
  station.dxcc = r.dxccPrefix;
  station.continent = r.continent;
  return r.found;
}

std::optional<LoadedLog> LoadLog(const std::string& path, const CountryFile& countries, std::string* fatal) {
  LoadedLog log;
  log.path = path;
  // Only a regular file: a FIFO or a device would block or never end.
  const std::optional<std::string> head = ReadFileStart(path, 16, fatal);
  if (!head) return std::nullopt;
  if (IsSqliteFile(*head)) {
    if (!ImportSqlite(path, log, fatal)) return std::nullopt;
    return log;
  }
  if (!ImportText(countries, log, fatal)) return std::nullopt;
  return log;
}

}  // namespace rdxc::host
