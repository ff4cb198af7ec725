// The six entry points driven as a Qt host drives them, with arbitrary
// records and arbitrary call sequences, over a small SQLite log on the
// default connection. Beside the library runs a plain model of the contest
// (reference.h and the recount below); after every step the answers, the
// statistics grid, the score line, the error boxes and the caller's record
// must be what the model says.
//
// An input is a list of steps. Each step starts with one byte: its low four
// bits pick the step (modulo 13), bit 7 picks a variant.
//   0  edit the QSO: a mask byte, then for each set bit (call, band, mode,
//      continent, received exchange, main prefix, DXCC prefix) one choice
//      byte: below 0x80 a known value, else (choice & 0x7f) literal bytes
//   1  edit the station: a mask byte, then for each set bit (table,
//      connection, title, own continent, own DXCC prefix) one choice byte
//   2  patch the record: two offset bytes, a length byte, that many bytes
//   3  _GetScore
//   4  _GetScore, then _AddQSO of the same record; both must agree
//   5  _GrabNumber into a slot filled with the next byte
//   6  the Recalc button (variant: twice, with the same figures)
//   7  _Release (variant: then the host's event loop runs)
//   8  _Run
//   9  the RU Oblast button (variant: close the oblast window instead)
//   10 the host's event loop runs (variant: every entry point but _GetInfo
//      is called from another thread instead; each must answer as with no
//      window and leave the windows as the model has them)
//   11 _GetInfo into a record filled with the next byte
//   12 the record from its start is replaced by the next (up to 5916) bytes
// Every input ends with _Release and the event loop, so inputs do not
// depend on each other; RDXC_FUZZ_TRACE=1 prints each step.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "rdxc.h"
#include "reference.h"

namespace {

using rdxc::fuzz::Upper;

// ---------------------------------------------------------------- records

std::string Get(const uint8_t* slot) { return std::string(rdxc::ReadSlot(slot)); }

struct LogRow {
  const char* call;
  const char* band;
  const char* mode;
  const char* continent;
  const char* report;
  const char* mainPrefix;
  const char* dxccPrefix;
};

// The host's log: grid bands only, a duplicate, lower-case texts, a /MM
// station and a main-prefix entity.
const LogRow kLog[] = {
    {"UA3ABC", "14", "CW", "eu", "599 MA", "UA3A", "UA1"},  {"DL1XX", "14", "CW", "EU", "599 001", "DL1", "DL"},
    {"UA3ABC", "14", "CW", "eu", "599 MA", "UA3A", "UA1"},  {"UA3ABC", "7", "CW", "EU", "599 MO", "UA3A", "UA1"},
    {"W1AW", "21", "PH", "NA", "59 005", "W1", "K"},        {"IT9ABC", "28", "CW", "EU", "599 2", "IT9", "I"},
    {"G4AA/MM", "3.5", "CW", "EU", "599 9", "G4", "G"},     {"G3BB", "3.5", "CW", "EU", "599 1", "G3", "G"},
    {"UA9CX", "1.8", "CW", "AS", "599 SV", "UA9C", "UA9"},  {"ua0abc", "21", "cw", "as", "599 kk", "UA0A", "UA9"},
    {"F5AB", "14", "PH", "EU", "59 003", "F5", "F"},
};

const std::vector<std::string> kCalls = {"UA3ABC", "DL1XX",  "W1AW", "ua3abc", "G4AA/MM", "G3BB",    "IT9ABC", "UA9CX",
                                         "F5AB",   "JA1XX",  "RN0JN/3", "K1ZZ", "",     "UA3ABC ", "g4aa/mm", "UA0ABC"};
const std::vector<std::string> kBands = {"1.8", "3.5", "7", "10", "14", "18", "21", "24", "28", "14.0", "7 ", " 7", "", "160"};
const std::vector<std::string> kModes = {"CW", "PH", "RY", "DG", "cw", ""};
const std::vector<std::string> kContinents = {"EU", "eu", "AS", "NA", "AF", "SA", "OC", "", "EU "};
const std::vector<std::string> kReports = {"599 MA", "59 mo",  "599 001", "59MA",          "MA 59",     "ABC",
                                           "599 SV ", "",      "599 M",   "599 \xD0\xBC\xD0\xB0", "599 kk\t", "599 SP"};
const std::vector<std::string> kMainPrefixes = {"UA3A", "DL1",  "IT9", "it9", "4U1V", "JW/B", "TA1", "Z6",
                                                "UA9C", "W1",   "",    "IT9 ", "UA1A", "ua9c", "UA1:UA2"};
const std::vector<std::string> kDxccPrefixes = {"UA1", "UA2", "UA9", "ua9", "UA1 ", " ua1", "DL",
                                                "K",   "I",   "F",   "JA",  "UA1:UA2", "", "G"};
const std::vector<std::string> kTables = {"log", "empty", "nocol", "missing", "LOG", "", "Log\"", "sqlite_master"};
const std::vector<uint32_t> kConnections = {0, 7, 1, 12345};
const std::vector<std::string> kTitles = {"Fuzz", "UA3XYZ", "", "T\xE9st"};
const std::vector<std::string> kMyContinents = {"EU", "AS", "NA", "eu", ""};
const std::vector<std::string> kMyDxcc = {"DL", "UA1", "UA2", "UA9", "ua1 ", "K", "", "UA1:UA2"};

TContestData BaseRecord() {
  TContestData record;
  std::memset(&record, 0, sizeof record);
  record.Connection = 0;
  rdxc::WriteSlot(record.TableName, "log");
  rdxc::WriteSlot(record.TitleText, "Fuzz");
  rdxc::WriteSlot(record.MyDXCCPrefix, "DL");
  rdxc::WriteSlot(record.MyContinent, "EU");
  rdxc::WriteSlot(record.CallSign, "UA3ABC");
  rdxc::WriteSlot(record.DigiBand, "14");
  rdxc::WriteSlot(record.QSOMode, "CW");
  rdxc::WriteSlot(record.Continent, "EU");
  rdxc::WriteSlot(record.QSOReportRecived, "599 MA");
  rdxc::WriteSlot(record.MainPrefix, "UA3A");
  rdxc::WriteSlot(record.DXCCPrefix, "UA1");
  return record;
}

// ---------------------------------------------------------------- failures

int stepNumber = 0;
bool trace = false;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "entry point check failed at step %d: %s\n", stepNumber, what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The message is only built when the check fails.
#define Expect(ok, what)      \
  do {                        \
    if (!(ok)) Fail(what);    \
  } while (false)

std::string Show(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// ---------------------------------------------------------------- the model

constexpr std::array<std::string_view, 6> kGridBands = {"1.8", "3.5", "7", "14", "21", "28"};
constexpr int kValueRows = 7;  // grid rows 1..6 bands, 7 the total
constexpr int kValueColumns = 4;
using Grid = std::array<std::array<std::string, kValueColumns>, kValueRows>;

struct BandRow {
  std::string band;
  int64_t qsos = 0, points = 0, oblasts = 0, dxcc = 0;
};

struct Model {
  bool open = false;
  intptr_t handle = 0;
  uint32_t connection = 0;
  TContestData current{};  // the contest's copy of the host's record, as the library must hold it
  std::set<std::tuple<std::string, std::string, std::string>> worked;
  std::vector<BandRow> rows;
  std::set<std::string> oblastKeys, dxccKeys, mainPrefixKeys;  // letters folded
  bool shown = false;                                          // value cells hold the statistics
  std::string label;
  std::string title;
  std::vector<std::string> directory;
};

Model model;
std::vector<std::string> directoryFile;  // the lines of Plugins/Russia.DOM

BandRow& RowOf(const std::string& band) {
  for (BandRow& row : model.rows)
    if (row.band == band) return row;
  model.rows.push_back(BandRow{band});
  return model.rows.back();
}

int32_t ModelScore(bool commit) {
  const TContestData& q = model.current;
  const std::string call = Get(q.CallSign), band = Get(q.DigiBand), mode = Get(q.QSOMode);
  if (model.worked.count({call, band, mode})) return -1;
  const int32_t points =
      rdxc::fuzz::Points(Get(q.DXCCPrefix), Get(q.Continent), Get(q.MyDXCCPrefix), Get(q.MyContinent));
  if (!commit) return points;
  model.worked.insert({call, band, mode});
  BandRow& row = RowOf(band);
  row.qsos += 1;
  row.points += points;
  const std::string code = rdxc::fuzz::OblastCode(Get(q.QSOReportRecived));
  if (!code.empty() && model.oblastKeys.insert(Upper(band + "|" + code + "|")).second) row.oblasts += 1;
  const std::string mainPrefix = Get(q.MainPrefix);
  if (rdxc::fuzz::InColonList(":IT9:4U1V:JW/B:TA1:Z6:", mainPrefix)) {
    if (model.mainPrefixKeys.insert(Upper(band + "|" + mainPrefix + "|")).second) row.dxcc += 1;
  } else if (model.dxccKeys.insert(Upper(band + "|" + Get(q.DXCCPrefix) + "|")).second &&
             call.find("/MM") == std::string::npos) {
    row.dxcc += 1;
  }
  return points;
}

std::array<int64_t, 4> ModelTotals() {
  std::array<int64_t, 4> total{};
  for (const BandRow& row : model.rows) {
    total[0] += row.qsos;
    total[1] += row.points;
    total[2] += row.oblasts;
    total[3] += row.dxcc;
  }
  return total;
}

void ModelShowStatistics() {
  const auto total = ModelTotals();
  model.shown = true;
  model.label = "Score: " + std::to_string(total[1]) + "*(" + std::to_string(total[2]) + "+" +
                std::to_string(total[3]) + ")=" + std::to_string(total[1] * (total[2] + total[3]));
}

// The recount of the table that the current record names; false when it must fail.
// SQLite reads a quoted table name with ASCII letters folded.
bool ModelRecount() {
  const std::string band = Get(model.current.DigiBand);
  model.worked.clear();
  model.rows.clear();
  model.oblastKeys.clear();
  model.dxccKeys.clear();
  model.mainPrefixKeys.clear();
  model.shown = false;
  if (model.connection != 0 && model.connection != 7) return false;
  const std::string table = Upper(Get(model.current.TableName));
  if (table == "EMPTY" || table == "SQLITE_TEMP_MASTER" || table == "SQLITE_TEMP_SCHEMA") {
    ModelShowStatistics();
    return true;
  }
  if (table != "LOG") return false;
  std::vector<const LogRow*> rows;
  for (const LogRow& row : kLog) rows.push_back(&row);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LogRow* a, const LogRow* b) { return std::string_view(a->call) < std::string_view(b->call); });
  for (const LogRow* row : rows) {
    TContestData& q = model.current;
    rdxc::WriteSlot(q.QSOReportRecived, row->report);
    rdxc::WriteSlot(q.DXCCPrefix, row->dxccPrefix);
    rdxc::WriteSlot(q.MainPrefix, row->mainPrefix);
    rdxc::WriteSlot(q.CallSign, row->call);
    rdxc::WriteSlot(q.DigiBand, row->band);
    rdxc::WriteSlot(q.QSOMode, row->mode);
    rdxc::WriteSlot(q.Continent, Upper(row->continent));
    ModelScore(true);
  }
  rdxc::WriteSlot(model.current.DigiBand, band);
  ModelShowStatistics();
  return true;
}

Grid ModelGrid() {
  Grid grid;
  if (!model.shown) return grid;
  for (const BandRow& row : model.rows) {
    for (std::size_t line = 0; line < kGridBands.size(); ++line) {
      if (row.band != kGridBands[line]) continue;
      grid[line] = {std::to_string(row.qsos), std::to_string(row.points), std::to_string(row.oblasts),
                    std::to_string(row.dxcc)};
    }
  }
  const auto total = ModelTotals();
  for (int c = 0; c < 4; ++c) grid[6][c] = std::to_string(total[c]);
  return grid;
}

// ---------------------------------------------------------------- the window

QWidget* Window() {
  QWidget* window = QWidget::find(static_cast<WId>(model.handle));
  Expect(window != nullptr, "the statistics window's handle finds no window");
  return window;
}

QTableWidget* GridOf(QWidget* window) {
  auto* grid = window->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  Expect(grid != nullptr && grid->rowCount() == 8 && grid->columnCount() == 5, "no 8 by 5 StringGrid1");
  return grid;
}

std::string Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  Expect(item != nullptr, "grid cell without an item");
  return item->text().toStdString();
}

Grid ReadGrid() {
  QTableWidget* grid = GridOf(Window());
  Grid cells;
  for (int row = 0; row < kValueRows; ++row)
    for (int column = 0; column < kValueColumns; ++column) cells[row][column] = Cell(grid, row + 1, column + 1);
  return cells;
}

std::string ReadLabel() {
  auto* label = Window()->findChild<QLabel*>(QStringLiteral("Label1"));
  Expect(label != nullptr, "no Label1");
  return label->text().toStdString();
}

std::string GridText(const Grid& grid) {
  std::string text;
  for (const auto& row : grid) {
    for (const std::string& cell : row) text += "[" + cell + "]";
    text += " ";
  }
  return text;
}

bool ParseCount(const std::string& text, int64_t* value) {
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *value = std::stoll(text);
  return true;
}

// What holds of the grid whatever the model says: numbers or blanks, whole
// band rows, totals that are the sums of the band rows when every counted
// band is a grid band (and at least those sums otherwise), and a score line
// that multiplies out and matches the total row.
void CheckGridArithmetic(const Grid& grid, const std::string& label, bool onlyGridBands) {
  std::array<int64_t, 4> sum{};
  for (int row = 0; row < 6; ++row) {
    const bool blank = grid[row][0].empty();
    for (int c = 0; c < 4; ++c) {
      Expect(grid[row][c].empty() == blank, "band row partly blank: " + GridText(grid));
      int64_t value = 0;
      if (!blank) Expect(ParseCount(grid[row][c], &value), "grid cell is no count: " + GridText(grid));
      sum[c] += value;
    }
    if (!blank) {
      int64_t qsos = 0, points = 0, oblasts = 0, dxcc = 0;
      ParseCount(grid[row][0], &qsos);
      ParseCount(grid[row][1], &points);
      ParseCount(grid[row][2], &oblasts);
      ParseCount(grid[row][3], &dxcc);
      Expect(points >= 2 * qsos && points <= 10 * qsos && oblasts <= qsos && dxcc <= qsos,
             "band row out of proportion: " + GridText(grid));
    }
  }
  const bool totalsBlank = grid[6][0].empty();
  std::array<int64_t, 4> total{};
  for (int c = 0; c < 4; ++c) {
    Expect(grid[6][c].empty() == totalsBlank, "total row partly blank: " + GridText(grid));
    if (totalsBlank) {
      Expect(sum[c] == 0, "band figures under a blank total row: " + GridText(grid));
      continue;
    }
    Expect(ParseCount(grid[6][c], &total[c]), "total cell is no count: " + GridText(grid));
    if (onlyGridBands)
      Expect(total[c] == sum[c], "total is not the sum of the band rows: " + GridText(grid));
    else
      Expect(total[c] >= sum[c], "total is below the sum of the band rows: " + GridText(grid));
  }
  if (label.empty()) return;
  long long p = 0, o = 0, d = 0, s = 0;
  int used = 0;
  Expect(std::sscanf(label.c_str(), "Score: %lld*(%lld+%lld)=%lld%n", &p, &o, &d, &s, &used) == 4 &&
             used == static_cast<int>(label.size()),
         "score line " + Show(label));
  Expect(s == p * (o + d), "score line does not multiply out: " + Show(label));
  if (!totalsBlank)
    Expect(p == total[1] && o == total[2] && d == total[3], "score line " + Show(label) + " against " + GridText(grid));
}

bool OnlyGridBandsCounted() {
  for (const BandRow& row : model.rows)
    if (std::find(kGridBands.begin(), kGridBands.end(), row.band) == kGridBands.end()) return false;
  return true;
}

void CheckWindow() {
  if (!model.open) return;
  QWidget* window = Window();
  Expect(window->isVisible(), "the statistics window is not visible");
  Expect(window->windowTitle() == QString::fromStdString(model.title), "window title");
  QTableWidget* table = GridOf(window);
  static const char* const kHeader[] = {"Band", "QSOs", "Points", "RU Oblast", "DXCC"};
  static const char* const kLabels[] = {"Band", "160", "80", "40", "20", "15", "10", "Total"};
  for (int c = 0; c < 5; ++c) Expect(Cell(table, 0, c) == kHeader[c], "grid header");
  for (int r = 0; r < 8; ++r) Expect(Cell(table, r, 0) == kLabels[r], "grid band column");
  const Grid grid = ReadGrid();
  const std::string label = ReadLabel();
  CheckGridArithmetic(grid, label, OnlyGridBandsCounted());
  const Grid expected = ModelGrid();
  Expect(grid == expected, "grid " + GridText(grid) + " expected " + GridText(expected));
  Expect(label == model.label, "score line " + Show(label) + " expected " + Show(model.label));
}

// Closes the error boxes on screen; returns how many there were.
int TakeErrorBoxes() {
  int boxes = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box == nullptr || !box->isVisible()) continue;
    Expect(!box->text().isEmpty(), "error box without a text");
    if (trace) std::fprintf(stderr, "  error box: %s\n", box->text().toStdString().c_str());
    ++boxes;
    box->done(0);
  }
  return boxes;
}

void RunEventLoop() {
  for (int i = 0; i < 2; ++i) QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* OblastWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("fmDomList") && widget->isVisible()) return widget;
  return nullptr;
}

// ---------------------------------------------------------------- input

class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return empty() ? 0 : data_[at_++]; }
  std::string_view Bytes(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    const std::string_view bytes(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return bytes;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string Choose(Input& in, const std::vector<std::string>& known) {
  const uint8_t choice = in.Byte();
  if (choice < 0x80) return known[choice % known.size()];
  return std::string(in.Bytes(choice & 0x7f));
}

// ---------------------------------------------------------------- steps

TContestData record;

// Every entry point only reads the caller's record.
template <typename Call>
auto CallWithRecord(const char* name, Call call) {
  TContestData before;
  std::memcpy(&before, &record, sizeof record);
  auto result = call();
  Expect(std::memcmp(&before, &record, sizeof record) == 0, std::string(name) + " wrote the caller's record");
  return result;
}

std::string Describe(const TContestData& r) {
  return "call " + Show(Get(r.CallSign)) + " band " + Show(Get(r.DigiBand)) + " mode " + Show(Get(r.QSOMode)) +
         " continent " + Show(Get(r.Continent)) + " report " + Show(Get(r.QSOReportRecived)) + " main " +
         Show(Get(r.MainPrefix)) + " dxcc " + Show(Get(r.DXCCPrefix)) + " my " + Show(Get(r.MyDXCCPrefix)) + "/" +
         Show(Get(r.MyContinent)) + " table " + Show(Get(r.TableName)) + " connection " +
         std::to_string(r.Connection);
}

void CheckAnswer(const char* name, int32_t answer, int32_t expected) {
  if (model.open)
    Expect(answer == 10 || answer == 5 || answer == 3 || answer == 2 || answer == -1,
           std::string(name) + " answered " + std::to_string(answer) + " with a window");
  else
    Expect(answer == 0, std::string(name) + " answered " + std::to_string(answer) + " without a window");
  Expect(answer == expected, std::string(name) + " answered " + std::to_string(answer) + ", expected " +
                                 std::to_string(expected) + " for " + Describe(record));
}

void ExpectErrorBoxes(int expected, const char* after) {
  const int boxes = TakeErrorBoxes();
  Expect(boxes == expected, std::to_string(boxes) + " error boxes after " + after + ", expected " +
                                std::to_string(expected) + " for " + Describe(model.current));
}

void StepGetScore() {
  const int32_t answer = CallWithRecord("_GetScore", [] { return _GetScore(&record); });
  std::memcpy(&model.current, &record, sizeof record);
  CheckAnswer("_GetScore", answer, model.open ? ModelScore(false) : 0);
}

void StepAddQso() {
  const Grid before = model.open ? ReadGrid() : Grid{};
  const int32_t trial = CallWithRecord("_GetScore", [] { return _GetScore(&record); });
  if (model.open) Expect(ReadGrid() == before, "_GetScore changed the grid");
  const int32_t answer = CallWithRecord("_AddQSO", [] { return _AddQSO(&record); });
  Expect(trial == answer, "_GetScore answered " + std::to_string(trial) + ", the following _AddQSO " +
                              std::to_string(answer) + " for " + Describe(record));
  std::memcpy(&model.current, &record, sizeof record);
  CheckAnswer("_AddQSO", answer, model.open ? ModelScore(true) : 0);
  if (!model.open) return;
  ModelShowStatistics();
  if (answer > 0) {
    const int32_t again = CallWithRecord("_GetScore", [] { return _GetScore(&record); });
    Expect(again == -1, "a QSO just counted is no duplicate: " + std::to_string(again));
  }
}

void StepGrabNumber(uint8_t fill) {
  uint8_t slot[256];
  std::memset(slot, fill, sizeof slot);
  CallWithRecord("_GrabNumber", [&] {
    _GrabNumber(&record, slot);
    return 0;
  });
  std::memcpy(&model.current, &record, sizeof record);
  std::string expected;
  if (model.open) expected = rdxc::fuzz::LookupOblast(model.directory, Get(record.MainPrefix)).substr(0, 255);
  Expect(Get(slot) == expected, "_GrabNumber wrote " + Show(Get(slot)) + ", expected " + Show(expected));
  for (std::size_t i = 1 + expected.size(); i < sizeof slot; ++i)
    Expect(slot[i] == fill, "_GrabNumber wrote past its text");
}

void StepRecalc(bool twice) {
  if (!model.open) return;
  auto* button = Window()->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn1"));
  Expect(button != nullptr, "no Recalc button");
  button->click();
  const bool ok = ModelRecount();
  ExpectErrorBoxes(ok ? 0 : 1, "Recalc");
  if (!twice) return;
  CheckWindow();
  const Grid first = ReadGrid();
  const std::string label = ReadLabel();
  button->click();
  ExpectErrorBoxes(ModelRecount() ? 0 : 1, "the second Recalc");
  Expect(ReadGrid() == first && ReadLabel() == label, "two recounts in a row differ");
}

void StepRelease(bool eventLoop) {
  const bool wasOpen = model.open;
  const intptr_t handle = model.handle;
  _Release();
  model.open = false;
  if (eventLoop) RunEventLoop();
  if (!wasOpen) return;
  QWidget* window = QWidget::find(static_cast<WId>(handle));
  if (eventLoop)
    Expect(window == nullptr, "the released window outlived the event loop");
  else
    Expect(window == nullptr || !window->isVisible(), "the released window is still visible");
  Expect(OblastWindow() == nullptr, "the oblast window outlived the statistics window");
}

void StepRun() {
  const intptr_t handle = CallWithRecord("_Run", [] { return _Run(0, &record); });
  Expect(handle != 0, "_Run answered no window");
  if (model.open) {
    // Only brought to the front: the record is not read, nothing recounted.
    Expect(handle == model.handle, "a second _Run answered another window");
    ExpectErrorBoxes(0, "a second _Run");
    return;
  }
  model = Model{};
  model.open = true;
  model.handle = handle;
  std::memcpy(&model.current, &record, sizeof record);
  model.connection = record.Connection;
  const std::string title = Get(record.TitleText);
  model.title = QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size())).toStdString() +
                " in Russian DX Contest";
  model.directory = directoryFile;
  const bool ok = ModelRecount();
  ExpectErrorBoxes(ok ? 0 : 1, "_Run");
}

void StepOblast(bool close) {
  if (!model.open) return;
  if (close) {
    if (QWidget* oblast = OblastWindow()) oblast->close();
    RunEventLoop();
    Expect(OblastWindow() == nullptr, "the oblast window did not close");
    return;
  }
  auto* button = Window()->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn2"));
  Expect(button != nullptr, "no RU Oblast button");
  button->click();
  Expect(OblastWindow() != nullptr, "the RU Oblast button showed no oblast window");
  ExpectErrorBoxes(0, "RU Oblast");
}

void StepOtherThread() {
  intptr_t handle = -1;
  int32_t added = -1;
  int32_t score = -1;
  uint8_t slot[rdxc::kSlotSize];
  std::memset(slot, 0xA5, sizeof slot);
  CallWithRecord("another thread", [&] {
    std::thread([&] {
      handle = _Run(0, &record);
      added = _AddQSO(&record);
      score = _GetScore(&record);
      _GrabNumber(&record, slot);
      _Release();
    }).join();
    return 0;
  });
  Expect(handle == 0, "_Run from another thread answered a window");
  Expect(added == 0, "_AddQSO from another thread answered " + std::to_string(added));
  Expect(score == 0, "_GetScore from another thread answered " + std::to_string(score));
  Expect(slot[0] == 0 && slot[1] == 0xA5, "_GrabNumber from another thread wrote more than the empty text");
  if (model.open) Expect(Window() != nullptr && Window()->isVisible(), "_Release from another thread ended the contest");
}

void StepGetInfo(uint8_t fill) {
  TPluginInfo info;
  std::memset(&info, fill, sizeof info);
  _GetInfo(&info);
  TPluginInfo expected;
  std::memset(&expected, fill, sizeof expected);
  rdxc::WriteSlot(expected.PluginName, "Russian DX Contest");
  rdxc::WriteSlot(expected.PluginKind, "tolmar_contest");
  expected.NameFlag = 1;
  expected.KindFlag = 1;
  Expect(std::memcmp(&info, &expected, sizeof info) == 0, "_GetInfo wrote other bytes");
}

void EditQso(Input& in) {
  const uint8_t mask = in.Byte();
  if (mask & 0x01) rdxc::WriteSlot(record.CallSign, Choose(in, kCalls));
  if (mask & 0x02) rdxc::WriteSlot(record.DigiBand, Choose(in, kBands));
  if (mask & 0x04) rdxc::WriteSlot(record.QSOMode, Choose(in, kModes));
  if (mask & 0x08) rdxc::WriteSlot(record.Continent, Choose(in, kContinents));
  if (mask & 0x10) rdxc::WriteSlot(record.QSOReportRecived, Choose(in, kReports));
  if (mask & 0x20) rdxc::WriteSlot(record.MainPrefix, Choose(in, kMainPrefixes));
  if (mask & 0x40) rdxc::WriteSlot(record.DXCCPrefix, Choose(in, kDxccPrefixes));
}

void EditStation(Input& in) {
  const uint8_t mask = in.Byte();
  if (mask & 0x01) rdxc::WriteSlot(record.TableName, Choose(in, kTables));
  if (mask & 0x02) {
    const uint8_t choice = in.Byte();
    if (choice < 0x80) {
      record.Connection = kConnections[choice % kConnections.size()];
    } else {
      const std::string_view bytes = in.Bytes(4);
      std::memcpy(&record.Connection, bytes.data(), bytes.size());
    }
  }
  if (mask & 0x04) rdxc::WriteSlot(record.TitleText, Choose(in, kTitles));
  if (mask & 0x08) rdxc::WriteSlot(record.MyContinent, Choose(in, kMyContinents));
  if (mask & 0x10) rdxc::WriteSlot(record.MyDXCCPrefix, Choose(in, kMyDxcc));
}

void Patch(Input& in) {
  const std::size_t offset = ((static_cast<std::size_t>(in.Byte()) << 8) | in.Byte()) % sizeof record;
  const std::string_view bytes = in.Bytes(std::min<std::size_t>(in.Byte(), sizeof record - offset));
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, bytes.data(), bytes.size());
}

void Raw(Input& in) {
  const std::string_view bytes = in.Bytes(sizeof record);
  std::memcpy(&record, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- set-up

std::string& WorkFolder() {
  static std::string folder =
      (std::filesystem::temp_directory_path() / ("rdxc-fuzz-entry-" + std::to_string(::getpid()))).string();
  return folder;
}

void CreateTables(QSqlDatabase db) {
  QSqlQuery query(db);
  const auto exec = [&](const QString& sql) {
    if (!query.exec(sql)) {
      std::fprintf(stderr, "cannot set up the log: %s\n", query.lastError().text().toStdString().c_str());
      std::exit(1);
    }
  };
  const QString columns = QStringLiteral(
      "(Id INTEGER PRIMARY KEY, QSODate TEXT, CallSign TEXT, DigiBand TEXT, QSOMode TEXT, Continent TEXT,"
      " QSOReportSent TEXT, QSOReportRecived TEXT, MainPrefix TEXT, DXCCPrefix TEXT)");
  exec(QStringLiteral("CREATE TABLE log ") + columns);
  exec(QStringLiteral("CREATE TABLE empty ") + columns);
  exec(QStringLiteral("CREATE TABLE nocol (Id INTEGER PRIMARY KEY, CallSign TEXT, DigiBand TEXT)"));
  exec(QStringLiteral("INSERT INTO nocol (CallSign, DigiBand) VALUES ('K1ZZ', '14')"));
  for (const LogRow& row : kLog) {
    query.prepare(QStringLiteral(
        "INSERT INTO log (CallSign, DigiBand, QSOMode, Continent, QSOReportRecived, MainPrefix, DXCCPrefix)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const char* value : {row.call, row.band, row.mode, row.continent, row.report, row.mainPrefix, row.dxccPrefix})
      query.addBindValue(QString::fromUtf8(value));
    if (!query.exec()) {
      std::fprintf(stderr, "cannot fill the log: %s\n", query.lastError().text().toStdString().c_str());
      std::exit(1);
    }
  }
}

// The offscreen platform warns at every raise; only the trace wants that.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg || (type == QtWarningMsg && !trace)) return;
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

// Fontconfig keeps a cache it never frees; nothing of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  trace = qEnvironmentVariableIntValue("RDXC_FUZZ_TRACE") != 0;
  qInstallMessageHandler(QuietMessages);
  std::filesystem::create_directories(WorkFolder());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
  });
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows' placement is kept in an INI file; not in the user's.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(WorkFolder() + "/config"));
  // Lives as long as the process, as a host's does.
  new QApplication(*argc, *argv);

  const QString file = QString::fromStdString(WorkFolder() + "/log.sqlite");
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(file);
  if (!db.open()) {
    std::fprintf(stderr, "cannot open the log\n");
    std::exit(1);
  }
  CreateTables(db);
  // Connection 7 names the same log under the name "7".
  QSqlDatabase seven = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("7"));
  seven.setDatabaseName(file);
  if (!seven.open()) {
    std::fprintf(stderr, "cannot open the log as connection 7\n");
    std::exit(1);
  }

  std::ifstream directory(QCoreApplication::applicationDirPath().toStdString() + "/Plugins/Russia.DOM",
                          std::ios::binary);
  std::ostringstream bytes;
  bytes << directory.rdbuf();
  directoryFile = rdxc::fuzz::DirectoryLines(bytes.str());
  if (directoryFile.empty()) {
    std::fprintf(stderr, "no oblast directory beside the program\n");
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  record = BaseRecord();
  model = Model{};
  std::memset(&model.current, 0, sizeof model.current);
  stepNumber = 0;
  int runs = 0;
  static const char* const kNames[] = {"edit QSO", "edit station", "patch",   "_GetScore", "_AddQSO",
                                       "_GrabNumber", "Recalc",   "_Release", "_Run",      "RU Oblast",
                                       "event loop", "_GetInfo",  "raw record"};
  // Bounded so that one input cannot run for long.
  while (!in.empty() && stepNumber < 256) {
    ++stepNumber;
    const uint8_t op = in.Byte();
    const bool variant = op & 0x80;
    const int kind = (op & 0x0F) % 13;
    if (trace) std::fprintf(stderr, "step %d: %s%s\n", stepNumber, kNames[kind], variant ? " (variant)" : "");
    switch (kind) {
      case 0: EditQso(in); break;
      case 1: EditStation(in); break;
      case 2: Patch(in); break;
      case 3: StepGetScore(); break;
      case 4: StepAddQso(); break;
      case 5: StepGrabNumber(in.Byte()); break;
      case 6: StepRecalc(variant); break;
      case 7: StepRelease(variant); break;
      case 8:
        if (++runs > 8) continue;
        StepRun();
        break;
      case 9: StepOblast(variant); break;
      case 10:
        if (variant) StepOtherThread();
        else RunEventLoop();
        break;
      case 11: StepGetInfo(in.Byte()); break;
      case 12: Raw(in); break;
    }
    if (kind >= 3) {
      ExpectErrorBoxes(0, kNames[kind]);
      CheckWindow();
    }
  }
  ++stepNumber;
  StepRelease(true);
  Expect(QApplication::topLevelWidgets().isEmpty(), "windows outlive the contest");
  return 0;
}
