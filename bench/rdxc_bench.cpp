// rdxc_bench: the plug-in's performance figures, each a ratio of two times
// (or sizes) measured in the same run, so that they mean the same on a fast
// machine and a slow one. The library is loaded with dlopen and driven as a
// Qt host drives it: a QApplication on the offscreen platform, the log in an
// SQLite file on Qt's default connection, the windows found by object name.
//
//   B1  recount of N rows (the first showing by _Run, and the Recalc button)
//       against stepping through the seven columns ORDER BY CallSign with the
//       sqlite3 interface
//   B1f the same recount at 1M and 5M rows against the floor: a bare,
//       unordered sqlite3 scan of the seven columns, nothing copied or sorted
//   B2  one _AddQSO and one _GetScore with N QSOs counted, against N = 1,000
//   B2t one _AddQSO against one _GetScore, both with 100,000 QSOs counted
//   B2p the event-loop pass after an _AddQSO: with the oblast window closed
//       against Qt drawing the grid's figures and the score line with
//       drawText (and, for information, a full repaint of the window); with
//       it open against a full repaint of both windows
//   B3  a recount with the oblast window open against it closed; a repaint of
//       the oblast list with 5,000 oblast keys against one with 50
//   B4  peak resident memory of a process that recounts N rows, less that of
//       one that recounts none, per row (measured in child processes)
//   B5  the placement saved by _Release into the host's INI file of 1,000,000
//       keys, against a small file, against 100,000 keys, and against a plain
//       copy of the same bytes (read, written, synced, renamed)
//   B6  peak resident memory of a process whose _Run reads an oblast directory
//       file made to hurt (line breaks only, distinct names, far beyond the
//       limit, sparse), against 64 MiB plus three times the directory limit;
//       and the RU Oblast click on the worst of them against the sample's
//       (measured in child processes, each from a folder of its own)
//
// Usage: rdxc_bench [--quick] [--only B1,B2,...] [--work DIR]
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "directory.h"
#include "support/plugin_host.h"
#include "synthetic_log.h"

namespace {

using rdxc::test::MakeRecord;
using rdxc::test::Plugin;
using rdxc::test::QsoRow;
using rdxc::test::Station;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string Time(double seconds) {
  if (seconds >= 1) return Format("%.3f s", seconds);
  if (seconds >= 1e-3) return Format("%.2f ms", seconds * 1e3);
  return Format("%.2f us", seconds * 1e6);
}

std::string Count(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

void Progress(const std::string& text) {
  std::fprintf(stderr, "  %s\n", text.c_str());
  std::fflush(stderr);
}

// One line of the result table: measured / baseline = ratio, against target.
struct Figure {
  std::string name, size, measured, baseline;
  double ratio = NAN;
  double target = NAN;  // NAN: shown for information, no target
  std::string status;   // empty: worked out from ratio and target
};
std::vector<Figure> figures;

void Report(std::string name, std::string size, std::string measured, std::string baseline, double ratio,
            double target, std::string status = {}) {
  Figure figure{std::move(name), std::move(size), std::move(measured), std::move(baseline), ratio, target,
                std::move(status)};
  if (figure.status.empty())
    figure.status = std::isnan(figure.target) ? "info" : figure.ratio <= figure.target ? "ok" : "MISSED";
  Progress(figure.name + " " + figure.size + ": " + figure.measured + " / " + figure.baseline + " = " +
           Format("%.3f", figure.ratio) + " (" + figure.status + ")");
  figures.push_back(std::move(figure));
}

void PrintTable() {
  std::printf("\n| figure | size | measured | against | ratio | target | result |\n");
  std::printf("|---|---|---|---|---:|---:|---|\n");
  for (const Figure& f : figures)
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", f.name.c_str(), f.size.c_str(), f.measured.c_str(),
                f.baseline.c_str(), std::isnan(f.ratio) ? "-" : Format("%.3f", f.ratio).c_str(),
                std::isnan(f.target) ? "-" : Format("<= %.2f", f.target).c_str(), f.status.c_str());
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// The host side.

Plugin plugin;
std::string workDir;
std::vector<std::string> directoryLines;
const Station station;  // table "log", own station DL in EU

// Lets queued releases and repaints run, as a host's event loop would.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Ends the open contest and points Qt's default connection at file.
void UseLog(const std::string& file) {
  plugin.Release();
  Settle();
  QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
  if (!db.isValid()) db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.close();
  db.setDatabaseName(QString::fromStdString(file));
  if (!db.open()) throw std::runtime_error("cannot open " + file);
}

// _Run on a fresh window: the window, as the host finds it by its handle.
QWidget* OpenContest() {
  const TContestData record = MakeRecord(station);
  QWidget* window = QWidget::find(static_cast<WId>(plugin.Run(0, &record)));
  if (window == nullptr) throw std::runtime_error("_Run gave no window");
  return window;
}

template <class T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) throw std::runtime_error(std::string("no ") + name);
  return child;
}

// The grid's total row: QSOs (column 1) or oblasts (column 3).
long long Total(QWidget* window, int column) {
  return Child<QTableWidget>(window, "StringGrid1")->item(7, column)->text().toLongLong();
}

// A synthetic log of rows rows, written once per run.
struct Log {
  std::string file;
  std::size_t rows = 0, contacts = 0;
};

Log MakeLog(const std::string& name, std::size_t rows, uint64_t seed, bool countContacts = false,
            std::size_t stations = 0) {
  static std::map<std::string, Log> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  Log log{workDir + "/" + name + ".sqlite"};
  // countContacts: rows is the number of different contacts, the repeats come on top.
  rdxc::bench::LogGenerator generator(directoryLines, stations ? stations : rows / 3, seed);
  const auto start = Clock::now();
  rdxc::bench::WriteLogFile(log.file, [&](QsoRow& row) {
    if ((countContacts ? generator.NewContacts() : log.rows) >= rows) return false;
    row = generator.Next();
    ++log.rows;
    return true;
  });
  log.contacts = generator.NewContacts();
  Progress("log " + name + ": " + Count(log.rows) + " rows, " + Count(log.contacts) + " different contacts, written in " +
           Time(Since(start)));
  made[name] = log;
  return log;
}

// Times stepping through the seven columns of the log, ORDER BY CallSign
// or in table order, on a connection of its own opened the way Qt's driver
// opens the host's (no mutex, private cache). Each text's first byte is
// touched so that nothing is skipped.
double TimedSqliteRead(const std::string& file, std::size_t expectRows, bool ordered) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE,
                      nullptr) != SQLITE_OK)
    throw std::runtime_error("cannot open " + file);
  const auto start = Clock::now();
  sqlite3_stmt* statement = nullptr;
  const std::string sql = std::string("SELECT QSOReportRecived, DXCCPrefix, MainPrefix, CallSign, DigiBand, QSOMode,"
                                      " Continent FROM log") +
                          (ordered ? " ORDER BY CallSign" : "");
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  std::size_t rows = 0;
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int c = 0; c < 7; ++c) {
      if (ordered) {
        const unsigned char* text = sqlite3_column_text(statement, c);
        bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, c)) + (text ? text[0] : 0);
      } else {
        // The value calls that the recount's reader makes.
        sqlite3_value* value = sqlite3_column_value(statement, c);
        const auto* text = static_cast<const unsigned char*>(sqlite3_value_blob(value));
        const int size = sqlite3_value_bytes(value);
        bytes += static_cast<std::size_t>(size) + (text && size ? text[0] : 0);
      }
    }
    ++rows;
  }
  sqlite3_finalize(statement);
  const double seconds = Since(start);
  sqlite3_close(db);
  if (rows != expectRows || bytes == 0) throw std::runtime_error("the sqlite3 read got the wrong rows");
  return seconds;
}

// The yardstick of B1: the seven columns, ordered by call sign, read as text.
double OrderedSqliteRead(const std::string& file, std::size_t expectRows) {
  return TimedSqliteRead(file, expectRows, true);
}

// The floor of B1f: the seven columns in table order, nothing copied or sorted.
double BareSqliteScan(const std::string& file, std::size_t expectRows) { return TimedSqliteRead(file, expectRows, false); }

// ---------------------------------------------------------------------------

struct Options {
  bool quick = false;
  std::set<std::string> only;
  // B2 runs B2t and B2p too, which can also be named alone.
  bool Runs(const std::string& name) const {
    return only.empty() || only.count(name) || (name == "B2" && (only.count("B2t") || only.count("B2p")));
  }
};

void B1(const Options& options) {
  std::vector<std::size_t> sizes = {10'000, 100'000, 1'000'000};
  if (options.quick) sizes = {10'000, 100'000};
  for (std::size_t rows : sizes) {
    const Log log = MakeLog("rows" + std::to_string(rows), rows, rows);
    const int repeats = rows >= 1'000'000 ? 5 : rows >= 100'000 ? 9 : 15;
    std::vector<double> yard, run, recalc;
    OrderedSqliteRead(log.file, log.rows);  // the file's pages into the cache
    UseLog(log.file);
    for (int r = 0; r < repeats; ++r) {
      yard.push_back(OrderedSqliteRead(log.file, log.rows));
      plugin.Release();
      Settle();
      auto start = Clock::now();
      QWidget* window = OpenContest();
      run.push_back(Since(start));
      if (Total(window, 1) != static_cast<long long>(log.contacts))
        throw std::runtime_error("the recount counted " + std::to_string(Total(window, 1)) + " QSOs, not " +
                                 std::to_string(log.contacts));
      Settle();
      auto* button = Child<QAbstractButton>(window, "RzBitBtn1");
      start = Clock::now();
      button->click();
      recalc.push_back(Since(start));
      if (Total(window, 1) != static_cast<long long>(log.contacts)) throw std::runtime_error("Recalc counted otherwise");
      Settle();
      Progress(Format("B1 %zu rows, round %d: sqlite3 %s, _Run %s, Recalc %s", rows, r + 1, Time(yard.back()).c_str(),
                      Time(run.back()).c_str(), Time(recalc.back()).c_str()));
    }
    // The target is the million rows'; below it the window's fixed costs weigh in.
    const double target = rows >= 1'000'000 ? 1.0 : NAN;
    const std::string size = Count(rows) + " rows";
    const double y = Median(yard);
    Report("B1 recount: _Run, fresh window", size, Time(Median(run)), "sqlite3 ORDER BY " + Time(y), Median(run) / y,
           target);
    Report("B1 recount: Recalc button", size, Time(Median(recalc)), "sqlite3 ORDER BY " + Time(y),
           Median(recalc) / y, target);
  }
  // What a recount costs without rows: a fresh window, its first painting, the
  // grid blanked and painted while the query opens.
  const Log empty = MakeLog("empty", 0, 1);
  UseLog(empty.file);
  std::vector<double> run, recalc;
  for (int r = 0; r < 7; ++r) {
    plugin.Release();
    Settle();
    auto start = Clock::now();
    QWidget* window = OpenContest();
    run.push_back(Since(start));
    Settle();
    start = Clock::now();
    Child<QAbstractButton>(window, "RzBitBtn1")->click();
    recalc.push_back(Since(start));
    Settle();
  }
  Report("B1 fixed cost: _Run, fresh window", "0 rows", Time(Median(run)), "-", NAN, NAN);
  Report("B1 fixed cost: Recalc button", "0 rows", Time(Median(recalc)), "-", NAN, NAN);
}

// B1f: the recount (the Recalc button on an open window, and _Run on a
// fresh one) against the bare scan of the same table, taken in turns.
void B1f(const Options& options) {
  std::vector<std::size_t> sizes = {1'000'000, 5'000'000};
  if (options.quick) sizes = {100'000, 1'000'000};
  for (std::size_t rows : sizes) {
    const Log log = MakeLog("rows" + std::to_string(rows), rows, rows);
    const int repeats = rows >= 5'000'000 ? 5 : 9;
    std::vector<double> bare, run, recalc;
    BareSqliteScan(log.file, log.rows);  // the file's pages into the cache
    UseLog(log.file);
    for (int r = 0; r < repeats; ++r) {
      plugin.Release();
      Settle();
      bare.push_back(BareSqliteScan(log.file, log.rows));
      auto start = Clock::now();
      QWidget* window = OpenContest();
      run.push_back(Since(start));
      if (Total(window, 1) != static_cast<long long>(log.contacts)) throw std::runtime_error("B1f: wrong count");
      Settle();
      bare.push_back(BareSqliteScan(log.file, log.rows));
      auto* button = Child<QAbstractButton>(window, "RzBitBtn1");
      start = Clock::now();
      button->click();
      recalc.push_back(Since(start));
      if (Total(window, 1) != static_cast<long long>(log.contacts)) throw std::runtime_error("B1f: wrong count");
      Settle();
      Progress(Format("B1f %zu rows, round %d: bare scan %s, _Run %s, Recalc %s", rows, r + 1,
                      Time(bare.back()).c_str(), Time(run.back()).c_str(), Time(recalc.back()).c_str()));
    }
    const double floor = Median(bare);
    const std::string size = Count(rows) + " rows";
    const double target = rows >= 5'000'000 ? 1.5 : rows >= 1'000'000 ? 1.3 : NAN;
    Report("B1f recount: Recalc button", size, Time(Median(recalc)), "bare 7-column scan " + Time(floor),
           Median(recalc) / floor, target);
    Report("B1f recount: _Run, fresh window", size, Time(Median(run)), "bare 7-column scan " + Time(floor),
           Median(run) / floor, NAN);
  }
  plugin.Release();
  Settle();
}

// Times each call of entry on records, the host's event loop running in
// between (untimed), as it does between two QSOs.
template <class Entry>
std::vector<double> TimeCalls(Entry entry, const std::vector<TContestData>& records) {
  std::vector<double> times;
  times.reserve(records.size());
  for (const TContestData& record : records) {
    const auto start = Clock::now();
    const int32_t points = entry(&record);
    times.push_back(Since(start));
    if (points == 0) throw std::runtime_error("an entry point answered as if no window were open");
    QApplication::processEvents();
  }
  return times;
}

// The QSOs of B2, B2t and B2p at counted QSOs: the log and the QSOs after it
// come from one generator, so about one in ten of those repeats a contact of
// the log. The log is the same for any number of calls, up to 4,000.
struct Probe {
  std::string file;
  std::vector<TContestData> trial, logged;
};

Probe MakeProbe(std::size_t counted, std::size_t calls) {
  const uint64_t seed = 7 + counted;
  const std::size_t stations = counted / 3 + 4000;
  const Log log = MakeLog("counted" + std::to_string(counted), counted, seed, true, stations);
  rdxc::bench::LogGenerator generator(directoryLines, stations, seed);
  for (std::size_t i = 0; i < log.rows; ++i) generator.Next();
  Probe probe;
  probe.file = log.file;
  for (std::size_t i = 0; i < calls; ++i) probe.trial.push_back(MakeRecord(station, generator.Next()));
  for (std::size_t i = 0; i < calls; ++i) probe.logged.push_back(MakeRecord(station, generator.Next()));
  return probe;
}

void B2Calls(const Options& options) {
  std::vector<std::size_t> sizes = {1'000, 10'000, 100'000, 1'000'000};
  if (options.quick) sizes = {1'000, 10'000, 100'000};
  const std::size_t calls = options.quick ? 1000 : 2000;
  const int rounds = options.quick ? 1 : 3;
  std::map<std::size_t, Probe> probes;
  for (std::size_t counted : sizes) probes[counted] = MakeProbe(counted, calls);
  // Rounds over all sizes, each from a fresh recount; per size the round with
  // the lowest median stands, so that a burst of load elsewhere on the
  // machine during one round does not decide the figure.
  std::map<std::size_t, std::pair<double, double>> add, score;  // median, p99
  const auto keep = [](std::pair<double, double>& best, const std::vector<double>& times) {
    const double median = Median(times);
    if (best.first == 0 || median < best.first) best = {median, Percentile(times, 0.99)};
  };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t counted : sizes) {
      const Probe& probe = probes[counted];
      UseLog(probe.file);
      QWidget* window = OpenContest();
      if (Total(window, 1) != static_cast<long long>(counted)) throw std::runtime_error("B2: wrong count");
      Settle();
      const std::vector<double> s = TimeCalls(plugin.GetScore, probe.trial);
      const std::vector<double> a = TimeCalls(plugin.AddQSO, probe.logged);
      keep(score[counted], s);
      keep(add[counted], a);
      Progress(Format("B2 round %d, %zu counted: _AddQSO median %s p99 %s, _GetScore median %s p99 %s", round + 1,
                      counted, Time(Median(a)).c_str(), Time(Percentile(a, 0.99)).c_str(), Time(Median(s)).c_str(),
                      Time(Percentile(s, 0.99)).c_str()));
    }
  }
  for (const auto& [name, table] : {std::pair{"_AddQSO", &add}, std::pair{"_GetScore", &score}}) {
    const auto& [base, baseP99] = table->at(1'000);
    for (std::size_t counted : sizes) {
      if (counted == 1'000) continue;
      const auto& [median, p99] = table->at(counted);
      Report(std::string("B2 ") + name + " median", Count(counted) + " counted",
             Time(median) + " (p99 " + Time(p99) + ")",
             "1,000 counted: " + Time(base) + " (p99 " + Time(baseP99) + ")", median / base,
             counted == sizes.back() ? 2.0 : NAN);
    }
  }
}

// B2t: what _AddQSO costs beyond its scoring, the statistics window's update
// above all: rounds of _GetScore and then _AddQSO calls in a window of
// 100,000 counted QSOs, the figure the median of the rounds' ratios.
void B2t(const Options& options) {
  const std::size_t calls = 500;
  const int rounds = options.quick ? 3 : 7;
  const Probe probe = MakeProbe(100'000, calls * static_cast<std::size_t>(rounds));
  UseLog(probe.file);
  QWidget* window = OpenContest();
  if (Total(window, 1) != 100'000) throw std::runtime_error("B2t: wrong count");
  Settle();
  std::vector<double> add, score, ratios;
  for (int round = 0; round < rounds; ++round) {
    const auto part = [&](const std::vector<TContestData>& all) {
      const auto first = all.begin() + static_cast<std::ptrdiff_t>(calls) * round;
      return std::vector<TContestData>(first, first + static_cast<std::ptrdiff_t>(calls));
    };
    const std::vector<double> s = TimeCalls(plugin.GetScore, part(probe.trial));
    const std::vector<double> a = TimeCalls(plugin.AddQSO, part(probe.logged));
    score.insert(score.end(), s.begin(), s.end());
    add.insert(add.end(), a.begin(), a.end());
    ratios.push_back(Median(a) / Median(s));
  }
  Report("B2t _AddQSO against _GetScore", "100,000 counted", Time(Median(add)), "_GetScore: " + Time(Median(score)),
         Median(ratios), 12.0);
}

// Asks for every widget of window to be painted anew at the next pass. (An
// update of the window alone paints nothing: its children cover it.)
void RepaintAll(QWidget* window) {
  window->update();
  for (QWidget* child : window->findChildren<QWidget*>()) child->update();
}

// A fixed amount of Qt's own text drawing, as a yardstick that no code of
// the plug-in's changes: the grid's 28 figures, each over its filled cell,
// and a score line, set with QPainter::drawText into an image in the
// window's fonts; new figures at every call, so that each is shaped anew.
double QtTextDrawing(QImage& image, int call) {
  QFont gridFont(QStringLiteral("MS Sans Serif"));
  gridFont.setPixelSize(11);
  QFont lineFont(QStringLiteral("Courier"));
  lineFont.setPixelSize(13);
  lineFont.setBold(true);
  const auto start = Clock::now();
  {
    QPainter painter(&image);
    painter.setFont(gridFont);
    for (int cell = 0; cell < 28; ++cell) {
      const QRect rect(64 * (1 + cell % 4), 17 * (1 + cell / 4), 63, 16);
      painter.fillRect(rect, QColor(253, 255, 206));
      painter.drawText(QPoint(rect.left() + 20, rect.top() + 12), QString::number(1000 + 37 * call + cell));
    }
    painter.setFont(lineFont);
    painter.fillRect(QRect(8, 149, 250, 16), QColor(192, 192, 192));
    painter.drawText(QRect(8, 149, 250, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Score: %1*(%2+%3)=%4").arg(2000 + call).arg(150).arg(96).arg(492000 + 246 * call));
  }
  return Since(start);
}

// B2p: the host's event-loop pass right after an _AddQSO (the repaint that
// the call left queued), with the oblast window closed and open, against a
// full repaint of the same windows in the same round. Rounds alternate the
// two states so that both see the same load.
void B2p(const Options& options) {
  const std::size_t calls = options.quick ? 1000 : 2000;
  const int rounds = options.quick ? 4 : 10;
  const std::size_t perBlock = calls / static_cast<std::size_t>(rounds);  // two blocks a round
  // Every QSO of the run new to the log but for the repeats that the
  // generator makes: the probe's trial QSOs and then its logged ones.
  Probe probe = MakeProbe(100'000, calls);
  std::vector<TContestData> qsos = std::move(probe.trial);
  qsos.insert(qsos.end(), probe.logged.begin(), probe.logged.end());
  UseLog(probe.file);
  QWidget* window = OpenContest();
  Settle();
  auto* oblastButton = Child<QAbstractButton>(window, "RzBitBtn2");
  std::vector<double> passClosed, passOpen, fullClosed, fullOpen, yardstick;
  QImage canvas(328, 193, QImage::Format_RGB32);
  std::size_t next = 0;
  // Each QSO of a block, then the pass; and the full repaints and the
  // yardstick after it.
  const auto block = [&](std::vector<double>& passes, std::vector<double>& full, QWidget* oblast) {
    for (std::size_t i = 0; i < perBlock; ++i) {
      if (plugin.AddQSO(&qsos.at(next++)) == 0)
        throw std::runtime_error("B2p: no window");
      const auto start = Clock::now();
      QApplication::processEvents();
      passes.push_back(Since(start));
    }
    for (int i = 0; i < 30; ++i) {
      const auto start = Clock::now();
      RepaintAll(window);
      if (oblast) RepaintAll(oblast);
      QApplication::processEvents();
      full.push_back(Since(start));
      yardstick.push_back(QtTextDrawing(canvas, static_cast<int>(yardstick.size())));
    }
  };
  for (int round = 0; round < rounds; ++round) {
    block(passClosed, fullClosed, nullptr);
    oblastButton->click();
    Settle();
    QWidget* oblast = window->findChild<QWidget*>(QStringLiteral("fmDomList"));
    if (oblast == nullptr || !oblast->isVisible()) throw std::runtime_error("B2p: no fmDomList");
    block(passOpen, fullOpen, oblast);
    oblast->close();
    Settle();
  }
  const std::string size = "100,000 counted";
  // The targets are a third of the ratios measured while every QSO set every
  // figure anew, with drawText, and repainted the whole oblast list, on a
  // 15-core EPYC: closed, 0.62 of the yardstick (a pass of 78 us against
  // 128 us; three runs 0.61 to 0.63) and 0.171 of a full repaint (75 us
  // against 435 us); open, 0.644 of a full repaint (1.69 ms against
  // 2.62 ms). A full repaint draws with the windows' own code, which now sets
  // figures without shaping them, so the pass with the window closed is held
  // against the yardstick, and its ratio to a full repaint is shown as well.
  const std::string drawing = "Qt drawing the texts: " + Time(Median(yardstick));
  Report("B2p event-loop pass after _AddQSO, oblast window closed", size, Time(Median(passClosed)), drawing,
         Median(passClosed) / Median(yardstick), 0.62 / 3);
  Report("B2p event-loop pass after _AddQSO, oblast window closed", size, Time(Median(passClosed)),
         "full repaint: " + Time(Median(fullClosed)), Median(passClosed) / Median(fullClosed), NAN);
  Report("B2p event-loop pass after _AddQSO, oblast window open", size, Time(Median(passOpen)),
         "full repaint: " + Time(Median(fullOpen)), Median(passOpen) / Median(fullOpen), 0.644 / 3);
}

void B2(const Options& options) {
  const bool all = options.only.empty() || options.only.count("B2");
  if (all) B2Calls(options);
  if (all || options.only.count("B2t")) B2t(options);
  if (all || options.only.count("B2p")) B2p(options);
}

void B3(const Options& options) {
  const std::size_t rows = 100'000;
  const Log log = MakeLog("rows" + std::to_string(rows), rows, rows);
  UseLog(log.file);
  QWidget* window = OpenContest();
  Settle();
  auto* recalc = Child<QAbstractButton>(window, "RzBitBtn1");
  auto* oblast = Child<QAbstractButton>(window, "RzBitBtn2");
  // The recount's own time and the repaints it leaves queued.
  const auto recount = [&] {
    const auto start = Clock::now();
    recalc->click();
    QApplication::processEvents();
    const double seconds = Since(start);
    if (Total(window, 1) != static_cast<long long>(log.contacts)) throw std::runtime_error("B3: wrong count");
    return seconds;
  };
  // Pairs of recounts, closed then open; the figure is the median of the
  // pairs' ratios, so that a spell of load elsewhere on the machine weighs
  // on one pair only, and on both of its recounts.
  std::vector<double> closed, open, pairs;
  bool ready = true;
  const int repeats = options.quick ? 5 : 15;
  for (int r = 0; r < repeats && ready; ++r) {
    closed.push_back(recount());
    Settle();
    oblast->click();
    Settle();
    QWidget* list = window->findChild<QWidget*>(QStringLiteral("fmDomList"));
    if (list == nullptr || !list->isVisible()) {
      ready = false;
      break;
    }
    open.push_back(recount());
    pairs.push_back(open.back() / closed.back());
    list->close();
    Settle();
  }
  const std::string size = Count(rows) + " rows";
  if (!ready) {
    Report("B3 recount, oblast window open", size, "-", "-", NAN, 1.1, "PENDING (no fmDomList)");
    Report("B3 oblast list repaint", "5,000 keys", "-", "-", NAN, 1.5, "PENDING (no fmDomList)");
    return;
  }
  Report("B3 recount, oblast window open", size, Time(Median(open)), "closed: " + Time(Median(closed)),
         Median(pairs), 1.1);

  // The repaint: an empty log, then oblast keys counted through _AddQSO.
  const Log empty = MakeLog("empty", 0, 1);
  UseLog(empty.file);
  window = OpenContest();
  Settle();
  std::set<std::string> codeSet;
  for (const std::string& line : directoryLines) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && line.size() == equals + 3) codeSet.insert(line.substr(equals + 1));
  }
  const std::vector<std::string> codes(codeSet.begin(), codeSet.end());
  if (codes.size() < 50) throw std::runtime_error("B3 needs 50 oblast codes in the directory");
  Child<QAbstractButton>(window, "RzBitBtn2")->click();
  Settle();
  QWidget* list = window->findChild<QWidget*>(QStringLiteral("fmDomList"));
  auto* lv1 = list ? list->findChild<QListView*>(QStringLiteral("LV1")) : nullptr;
  if (lv1 == nullptr) {
    Report("B3 oblast list repaint", "5,000 keys", "-", "-", NAN, 1.5, "PENDING (no LV1)");
    return;
  }
  std::size_t serial = 0;
  const auto addKeys = [&](const std::string& band, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string call = "RA3" + std::string(1, static_cast<char>('A' + serial / 676 % 26)) +
                               static_cast<char>('A' + serial / 26 % 26) + static_cast<char>('A' + serial % 26);
      ++serial;
      const TContestData record =
          MakeRecord(station, {call, band, "CW", "EU", "599 " + codes[i % codes.size()], "UA3A", "UA1"});
      if (plugin.AddQSO(&record) != 10) throw std::runtime_error("B3: a key QSO did not count");
    }
  };
  const auto repaints = [&](std::vector<double>& times) {
    Settle();
    for (int i = 0; i < 10; ++i) lv1->viewport()->repaint();
    std::vector<double> round;
    for (int i = 0; i < (options.quick ? 40 : 60); ++i) {
      const auto start = Clock::now();
      lv1->viewport()->repaint();
      round.push_back(Since(start));
    }
    times.insert(times.end(), round.begin(), round.end());
    return Median(round);
  };
  // The keys: 50 on 14 MHz (the band the list then shows), or those and 4,950
  // more on band texts that no caption query can match inside ("14001k|MA|"),
  // after a recount of the empty log, which empties the keys.
  auto* recalcEmpty = Child<QAbstractButton>(window, "RzBitBtn1");
  const auto countKeys = [&](std::size_t wanted) {
    recalcEmpty->click();
    Settle();
    addKeys("14", 50);
    for (std::size_t keys = 50, band = 1; keys < wanted; ++band) {
      const std::size_t count = std::min(codes.size(), wanted - keys);
      addKeys(std::to_string(14000 + band) + "k", count);
      keys += count;
    }
    if (Total(window, 3) != static_cast<long long>(wanted)) throw std::runtime_error("B3: wrong number of keys");
  };
  // Rounds of both, in turns of order; the figure is the median of the
  // rounds' ratios.
  std::vector<double> few, many, rounds;
  for (int round = 0; round < (options.quick ? 3 : 9); ++round) {
    double fewMedian = 0, manyMedian = 0;
    for (const bool lots : round % 2 ? std::vector<bool>{true, false} : std::vector<bool>{false, true}) {
      countKeys(lots ? 5000 : 50);
      (lots ? manyMedian : fewMedian) = repaints(lots ? many : few);
    }
    rounds.push_back(manyMedian / fewMedian);
  }
  Report("B3 oblast list repaint", "5,000 keys", Time(Median(many)), "50 keys: " + Time(Median(few)), Median(rounds),
         1.5);
}

// Peak resident memory (VmHWM) of this process, in bytes.
long long PeakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// The child of B4: one recount of file, then its peak and what it counted.
int ChildRecount(const std::string& file) {
  UseLog(file);
  QWidget* window = OpenContest();
  Settle();
  std::printf("peak %lld qsos %lld\n", PeakResident(), Total(window, 1));
  plugin.Release();
  Settle();
  return 0;
}

void B4(const Options& options) {
  const auto peak = [](const Log& log) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-recount"), QString::fromStdString(log.file)});
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) throw std::runtime_error("B4: the child failed");
    long long bytes = -1, qsos = -1;
    const std::string out = child.readAllStandardOutput().toStdString();
    if (std::sscanf(out.c_str(), "peak %lld qsos %lld", &bytes, &qsos) != 2 ||
        qsos != static_cast<long long>(log.contacts))
      throw std::runtime_error("B4: the child did not recount the log: " + out);
    return bytes;
  };
  const Log none = MakeLog("empty", 0, 1);
  const long long base = peak(none);
  if (base <= 0) throw std::runtime_error("B4: no VmHWM");
  std::vector<std::size_t> sizes = {100'000, 1'000'000};
  if (options.quick) sizes = {100'000};
  for (std::size_t rows : sizes) {
    const Log log = MakeLog("rows" + std::to_string(rows), rows, rows);
    const long long full = peak(log);
    const double perRow = static_cast<double>(full - base) / static_cast<double>(rows);
    // The ratio is against the 200 bytes a QSO may take.
    Report("B4 peak memory per QSO", Count(rows) + " rows",
           Format("%.0f bytes/QSO (peak %.1f MB)", perRow, full / 1e6),
           Format("200 bytes/QSO (no rows: peak %.1f MB)", base / 1e6), perRow / 200.0,
           rows == sizes.back() ? 1.0 : NAN);
  }
}

// The host's INI file of about keys keys: groups of 1,000 keys with comments
// and Windows paths, the plug-in's group in the middle, its values stale.
std::string HostIni(std::size_t keys) {
  std::string text = "; settings of a logging program\n";
  text.reserve(keys * 32 + 256);
  const std::size_t groups = std::max<std::size_t>(1, keys / 1000);
  for (std::size_t group = 0; group < groups; ++group) {
    if (group == groups / 2) text += "[TfmMainForm]\nLeft=1\nTop=2\nWindowState=0\nCurrentBand=0\n\n";
    text += Format("[Group%zu]\n", group);
    for (std::size_t key = 0; key < std::min<std::size_t>(keys, 1000); ++key) {
      if (key % 100 == 0) text += "; a comment\n";
      text += Format("Key%zu=C:\\logs\\new\\file%zu.db\n", key, group * 1000 + key);
    }
    text += "\n";
  }
  return text;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg())), '\0');
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The yardstick of B5: the file read whole, written whole beside it, synced
// and renamed over itself, as any atomic save of those bytes must do.
double PlainCopy(const std::string& path) {
  const auto start = Clock::now();
  const std::string bytes = ReadWhole(path);
  const std::string temporary = path + ".copy";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + temporary);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("cannot write " + temporary);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)
    throw std::runtime_error("cannot replace " + path);
  return Since(start);
}

void B5(const Options& options) {
  const std::string program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
  const std::string path = workDir + "/config/" + program + ".ini";
  std::filesystem::create_directories(workDir + "/config");
  UseLog(MakeLog("empty", 0, 1).file);
  const std::size_t big = options.quick ? 100'000 : 1'000'000;
  const std::size_t sizes[] = {10, big / 10, big};
  std::map<std::size_t, double> save, run, copy;
  for (std::size_t keys : sizes) {
    const std::string host = HostIni(keys);
    const int repeats = keys >= 1'000'000 ? 7 : 11;
    std::vector<double> saves, runs, copies;
    for (int r = 0; r < repeats; ++r) {
      WriteWhole(path, host);
      auto start = Clock::now();
      QWidget* window = OpenContest();
      runs.push_back(Since(start));
      Settle();
      window->move(100 + r, 90);
      QApplication::processEvents();
      start = Clock::now();
      plugin.Release();
      Settle();
      saves.push_back(Since(start));
      std::string expected = host;
      const std::string stale = "Left=1\nTop=2\n";
      expected.replace(expected.find(stale), stale.size(), Format("Left=%d\nTop=90\n", 100 + r));
      if (ReadWhole(path) != expected) throw std::runtime_error("B5: the save did not edit the file in place");
      copies.push_back(PlainCopy(path));
    }
    save[keys] = Median(saves);
    run[keys] = Median(runs);
    copy[keys] = Median(copies);
    Progress(Format("B5 %zu keys (%.1f MB): _Run %s, _Release %s, plain copy %s", keys, host.size() / 1e6,
                    Time(run[keys]).c_str(), Time(save[keys]).c_str(), Time(copy[keys]).c_str()));
  }
  const std::string size = Count(big) + " keys";
  Report("B5 settings save by _Release", size, Time(save[big]), "10 keys: " + Time(save[10]), save[big] / save[10],
         NAN);
  Report("B5 settings save growth", size, Time(save[big]), Count(big / 10) + " keys: " + Time(save[big / 10]),
         save[big] / save[big / 10], 15.0);
  Report("B5 settings save against a plain copy", size, Time(save[big]), "copy: " + Time(copy[big]),
         save[big] / copy[big], 2.0);
  Report("B5 settings read by _Run", size, Time(run[big]), "10 keys: " + Time(run[10]), run[big] / run[10], NAN);
}

// The child of B6: _Run over an empty log with the directory beside this
// copy of the program, then a click on RU Oblast; the peaks after each.
int ChildDirectory(const std::string& file) {
  UseLog(file);
  QWidget* window = OpenContest();
  Settle();
  const long long run = PeakResident();
  auto* oblast = Child<QAbstractButton>(window, "RzBitBtn2");
  const auto start = Clock::now();
  oblast->click();
  QApplication::processEvents();
  const double click = Since(start);
  if (window->findChild<QWidget*>(QStringLiteral("fmDomList")) == nullptr) throw std::runtime_error("no fmDomList");
  std::printf("run %lld click %.6f peak %lld\n", run, click, PeakResident());
  plugin.Release();
  Settle();
  return 0;
}

// A directory file of B6, written into path.
struct DirectoryFile {
  const char* name;
  std::function<void(const std::string& path)> write;
};

// Lines from line(i) up to size bytes.
void WriteLines(const std::string& path, std::size_t size, const std::function<std::string(std::size_t)>& line) {
  std::string bytes;
  bytes.reserve(size + 64);
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += line(i);
  bytes.resize(size);
  WriteWhole(path, bytes);
}

void B6(const Options& options) {
  constexpr std::size_t limit = rdxc::kLargestDirectory;
  const std::string sample = QCoreApplication::applicationDirPath().toStdString() + "/Plugins/Russia.DOM";
  const auto hex = [](std::size_t i) { return Format("%zx=\n", i); };
  const DirectoryFile files[] = {
      {"the sample", [&](const std::string& path) { std::filesystem::copy_file(sample, path); }},
      {"line breaks up to the limit", [](const std::string& path) { WriteWhole(path, std::string(limit, '\n')); }},
      {"distinct names up to the limit", [&](const std::string& path) { WriteLines(path, limit, hex); }},
      {"\"=\" lines up to the limit", [](const std::string& path) { WriteLines(path, limit, [](std::size_t) { return "=\n"; }); }},
      {"50 MB of line breaks", [](const std::string& path) { WriteWhole(path, std::string(50'000'000, '\n')); }},
      {"100 MB of directory lines",
       [](const std::string& path) {
         WriteLines(path, 100'000'000, [](std::size_t i) { return Format("UA%zuA%zu=MA\r\n", i % 10, i); });
       }},
      {"20 GB sparse, NUL first",
       [](const std::string& path) {
         WriteWhole(path, "");
         std::filesystem::resize_file(path, 20'000'000'000ULL);
       }},
  };
  const Log empty = MakeLog("empty", 0, 1);
  const double budget = 64.0 * 1024 * 1024 + 3.0 * static_cast<double>(limit);
  const std::string against = Format("64 MiB + 3 x %zu KiB", limit / 1024);
  std::map<std::string, double> clicks;
  for (const DirectoryFile& file : files) {
    if (options.quick && std::string(file.name).find("GB") != std::string::npos) continue;
    // The plug-in reads the directory beside the program: a copy of this one
    // in a folder of its own.
    const std::filesystem::path folder = std::filesystem::path(workDir) / ("b6-" + std::to_string(clicks.size()));
    std::filesystem::create_directories(folder / "Plugins");
    const std::filesystem::path program = folder / "rdxc_bench";
    std::filesystem::copy_file(QCoreApplication::applicationFilePath().toStdString(), program,
                               std::filesystem::copy_options::overwrite_existing);
    file.write((folder / "Plugins" / "Russia.DOM").string());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A settings file of its own too: B5 leaves one of a million keys.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
    child.setProcessEnvironment(environment);
    child.start(QString::fromStdString(program.string()),
                {QStringLiteral("--child-directory"), QString::fromStdString(empty.file)});
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) throw std::runtime_error("B6: the child failed");
    long long run = -1, peak = -1;
    double click = NAN;
    const std::string out = child.readAllStandardOutput().toStdString();
    if (std::sscanf(out.c_str(), "run %lld click %lf peak %lld", &run, &click, &peak) != 3 || run <= 0)
      throw std::runtime_error("B6: the child said " + out);
    clicks[file.name] = click;
    std::filesystem::remove_all(folder);
    Report(std::string("B6 _Run peak memory, ") + file.name, Format("%zu KiB limit", limit / 1024),
           Format("%.1f MiB (after RU Oblast %.1f MiB)", run / 1048576.0, peak / 1048576.0), against, run / budget,
           1.0);
  }
  double worst = 0;
  std::string which;
  for (const auto& [name, click] : clicks)
    if (click > worst) {
      worst = click;
      which = name;
    }
  Report("B6 RU Oblast click, slowest directory", which, Time(worst), "the sample: " + Time(clicks["the sample"]),
         worst / clicks["the sample"], NAN);
}

// Qt's notes about what the offscreen platform cannot do would bury the
// figures; everything else gets through.
QtMessageHandler standardHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg &&
      (text.contains(QLatin1String("does not support")) || text.contains(QLatin1String("XDG_RUNTIME_DIR"))))
    return;
  if (standardHandler) standardHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  standardHandler = qInstallMessageHandler(QuietHandler);
  const bool child = argc == 3 && std::strcmp(argv[1], "--child-recount") == 0;
  const bool directoryChild = argc == 3 && std::strcmp(argv[1], "--child-directory") == 0;
  std::optional<QTemporaryDir> temporary;
  Options options;
  for (int i = 1; i < argc && !child && !directoryChild; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--only" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) options.only.insert(name);
    } else if (arg == "--work" && i + 1 < argc) {
      workDir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--only B1,B1f,B2,B2t,B2p,B3,B4,B5,B6] [--work DIR]\n", argv[0]);
      return 2;
    }
  }
  if (!child && !directoryChild) {
    if (workDir.empty()) {
      temporary.emplace();
      workDir = temporary->path().toStdString();
    }
    // The windows' placement goes to a settings file of this run only.
    qputenv("XDG_CONFIG_HOME", (workDir + "/config").c_str());
  }
  QApplication app(argc, argv);
  try {
    plugin = Plugin::Load(RDXC_LIBRARY);
    // Its directory is made to hurt: only the plug-in reads it.
    if (directoryChild) return ChildDirectory(argv[2]);
    directoryLines = rdxc::bench::ReadLines(QCoreApplication::applicationDirPath().toStdString() + "/Plugins/Russia.DOM");
    if (child) return ChildRecount(argv[2]);
    if (directoryLines.empty()) throw std::runtime_error("no Plugins/Russia.DOM beside the program");
    std::printf("Qt %s, SQLite %s\n", qVersion(), sqlite3_libversion());
    std::fflush(stdout);
    const auto start = Clock::now();
    for (const auto& [name, bench] :
         {std::pair{"B1", &B1}, {"B1f", &B1f}, {"B2", &B2}, {"B3", &B3}, {"B4", &B4}, {"B5", &B5}, {"B6", &B6}}) {
      if (!options.Runs(name)) continue;
      Progress(std::string(name) + " ...");
      bench(options);
    }
    plugin.Release();
    Settle();
    PrintTable();
    std::printf("\nwhole run: %.0f s\n", Since(start));
  } catch (const std::exception& error) {
    PrintTable();
    std::fprintf(stderr, "rdxc_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
