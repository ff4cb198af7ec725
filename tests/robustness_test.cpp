// The built plug-in, loaded with dlopen by a Qt host, against bad settings
// files, bad oblast directories and a host that calls the entry points at the
// wrong time or from inside the library's own recount. Everything real: the
// INI file, the directory beside this program, a SQLite log, offscreen windows.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "support/robust_host.h"

namespace rdxc::test {
namespace {

QTemporaryDir* workDir = nullptr;
Plugin plugin;

// Counted from the log: 40 points, 3 oblasts, 6 DXCC.
const std::vector<QsoRow> kLog = {
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"}, {"DL1XX", "14", "CW", "eu", "599 001", "DL1", "DL"},
    {"UA3ABC", "14", "CW", "EU", "599 MA", "UA3A", "UA1"}, {"UA3ABC", "7", "CW", "EU", "599 MA", "UA3A", "UA1"},
    {"W1AW", "21", "CW", "NA", "599 005", "W1", "K"},      {"UA9CX", "10", "CW", "AS", "599 SV", "UA9C", "UA9"},
    {"F5AB", "14", "PH", "EU", "59 003", "F5", "F"},
};
const char* const kLogTotal = "6";
const char* const kLogScore = "Score: 40*(3+6)=360";
// A second table: one QSO on 28.
const std::vector<QsoRow> kOther = {{"K1ZZ", "28", "CW", "NA", "599 1", "K1", "K"}};
const QsoRow kLive = {"JA1XX", "21", "CW", "AS", "599 8", "JA1", "JA"};  // 5 points
const QByteArray kDirectory = "UA3A=MA\r\nUA9C=SV\r\n";

QString SettingsPath() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("robustness_test")).fileName();
}
QString DirectoryPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/Russia.DOM"); }

// Whatever is at path goes: a file, a link, a folder.
void RemovePath(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) QDir(path).removeRecursively();
  else QFile::remove(path);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  RemovePath(path);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

bool HasText(const std::vector<std::string>& texts, const char* part) {
  for (const std::string& text : texts)
    if (text.find(part) != std::string::npos) return true;
  return false;
}

// The operator can reach it: wholly inside the usable area of a screen.
bool FullyOnAScreen(QWidget* window) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(window->frameGeometry())) return true;
  return false;
}

TContestData Record(const QsoRow& qso = {}, const std::string& table = "log") {
  Station station;
  station.table = table;
  return MakeRecord(station, qso);
}

// _Run as the host calls it; the window its handle names.
QWidget* Open(const std::string& table = "log", const std::string& title = "Test") {
  Station station;
  station.table = table;
  station.title = title;
  const TContestData record = MakeRecord(station);
  return WindowOf(plugin.Run(0, &record));
}

std::string Grab(const std::string& prefix) {
  QsoRow qso;
  qso.mainPrefix = prefix;
  const TContestData record = Record(qso);
  uint8_t slot[256];
  std::memset(slot, '#', sizeof slot);
  plugin.GrabNumber(&record, slot);
  return Get(slot);
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db_.setDatabaseName(workDir->filePath(QStringLiteral("log.sqlite")));
    ASSERT_TRUE(db_.open());
    CreateLog(db_, "log", kLog);
    CreateLog(db_, "other", kOther);
    RemovePath(SettingsPath());
    WriteFile(DirectoryPath(), kDirectory);
  }
  void TearDown() override {
    plugin.Release();
    Settle(plugin, Record());
    TakeErrorBoxes();
    RemovePath(SettingsPath());
    WriteFile(DirectoryPath(), kDirectory);
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
  }

  // The window shows the log's figures and still counts a live QSO.
  static void ExpectCounting(QWidget* window, const std::string& what) {
    ASSERT_NE(window, nullptr) << what;
    EXPECT_TRUE(window->isVisible()) << what;
    EXPECT_EQ(Cell(window, 7, 1), kLogTotal) << what;
    const TContestData live = Record(kLive);
    EXPECT_EQ(plugin.AddQSO(&live), 5) << what;
    EXPECT_EQ(Cell(window, 7, 1), "7") << what;
  }

  QSqlDatabase db_;
};

// --- Settings files ------------------------------------------------------------

struct SettingsCase {
  const char* name;
  std::function<void(const QString& path)> make;
  // A part of the error box text at opening, at the end and at the next
  // opening; null: no box.
  const char* readError;
  const char* writeError;
  const char* againError;
};

std::ostream& operator<<(std::ostream& out, const SettingsCase& c) { return out << c.name; }

QByteArray Junk(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(static_cast<qsizetype>(size), '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

const SettingsCase kSettingsCases[] = {
    {"FolderAtThePath", [](const QString& path) { QDir().mkpath(path); }, "Cannot read the settings file",
     "Cannot write the settings file", "Cannot read the settings file"},
    // No INI text: reported, and left as it is by the save, so reported again.
    {"BinaryJunk", [](const QString& path) { WriteFile(path, Junk(64 * 1024, 7) + "[TfmMainForm"); }, "is damaged",
     "left as it is", "is damaged"},
    {"NulBytesAndAnUnclosedGroup",
     [](const QString& path) { WriteFile(path, QByteArray("[TfmMainForm]\nLeft=4\0\0\0Top=\0\n[Tfm", 32)); },
     "is damaged", "left as it is", "is damaged"},
    {"HugeLine",
     [](const QString& path) {
       WriteFile(path, "[TfmMainForm]\nLeft=" + QByteArray(16 * 1024 * 1024, '7') + "\nTop=" +
                           QByteArray(4 * 1024 * 1024, 'x') + "\nCurrentBand=" + QByteArray(1024 * 1024, '5') + "\n");
     },
     nullptr, nullptr, nullptr},
    {"JunkValues",
     [](const QString& path) {
       WriteFile(path, "[TfmMainForm]\nLeft=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\nTop=@ByteArray(\xff\xfe)\n"
                       "WindowState=@Rect(1 2 3)\nCurrentBand=@Variant(garbage)\n[TfmDomList]\nWidth=@Size(-5 x)\n");
     },
     nullptr, nullptr, nullptr},
};

class SettingsFile : public Robustness, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFile, TheWindowStillShowsAndCountsAndTheFailureIsShown) {
  const SettingsCase& c = GetParam();
  c.make(SettingsPath());
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  const std::vector<std::string> opening = TakeErrorBoxes();
  if (c.readError == nullptr) EXPECT_TRUE(opening.empty()) << (opening.empty() ? "" : opening[0]);
  else EXPECT_TRUE(HasText(opening, c.readError)) << (opening.empty() ? "no box" : opening[0]);
  ExpectCounting(window, c.name);
  EXPECT_TRUE(FullyOnAScreen(window)) << "the documented fallback placement";

  // The oblast window reads and writes the same file.
  Click(window, "RzBitBtn2");
  QWidget* oblast = ShownWindow("fmDomList");
  ASSERT_NE(oblast, nullptr);
  EXPECT_TRUE(FullyOnAScreen(oblast));
  TakeErrorBoxes();

  QPointer<QWidget> ended = window;
  plugin.Release();
  Settle(plugin, Record());
  EXPECT_TRUE(ended.isNull());
  const std::vector<std::string> ending = TakeErrorBoxes();
  if (c.writeError == nullptr) EXPECT_TRUE(ending.empty()) << (ending.empty() ? "" : ending[0]);
  else EXPECT_TRUE(HasText(ending, c.writeError)) << (ending.empty() ? "no box after the window ended" : ending[0]);

  // And the next contest opens just the same.
  ExpectCounting(Open(), std::string(c.name) + ", again");
  const std::vector<std::string> again = TakeErrorBoxes();
  if (c.againError == nullptr) EXPECT_TRUE(again.empty()) << (again.empty() ? "" : again[0]);
  else EXPECT_TRUE(HasText(again, c.againError)) << (again.empty() ? "no box" : again[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, AStoreThatCannotBeWrittenIsShownWhenTheHostClosesTheWindow) {
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(TakeErrorBoxes().empty());
  QDir().mkpath(SettingsPath());
  QPointer<QWidget> closing = window;
  window->close();
  Settle(plugin, Record());
  EXPECT_TRUE(closing.isNull());
  EXPECT_TRUE(HasText(TakeErrorBoxes(), "Cannot write the settings file"));
}

// --- Stored placement ----------------------------------------------------------

struct PlacementCase {
  const char* name;
  const char* group;
  // Left, top, width and height as stored; no size stored for a width of 0.
  std::function<std::array<long long, 4>(const QRect& screen)> stored;
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) { return out << c.name; }

using Stored = std::array<long long, 4>;

const PlacementCase kPlacementCases[] = {
    {"FarAboveLeft", "TfmMainForm", [](const QRect&) { return Stored{-30000, -30000, 0, 0}; }},
    {"FarBelowRight", "TfmMainForm", [](const QRect&) { return Stored{30000, 30000, 0, 0}; }},
    {"LargestInt", "TfmMainForm", [](const QRect&) { return Stored{INT_MAX, INT_MAX, 0, 0}; }},
    {"SmallestInt", "TfmMainForm", [](const QRect&) { return Stored{INT_MIN, INT_MIN, 0, 0}; }},
    {"BeyondInt", "TfmMainForm", [](const QRect&) { return Stored{99999999999LL, -99999999999LL, 0, 0}; }},
    {"TitleBarAboveTheScreen", "TfmMainForm",
     [](const QRect& screen) { return Stored{screen.left() + 10, screen.top() - 150, 0, 0}; }},
    {"OnePixelColumnOnTheRight", "TfmMainForm",
     [](const QRect& screen) { return Stored{screen.right(), screen.top() + 10, 0, 0}; }},
    {"OblastFarAway", "TfmDomList", [](const QRect&) { return Stored{-30000, 40000, 327, 141}; }},
    {"OblastLargerThanTheScreen", "TfmDomList", [](const QRect&) { return Stored{0, 0, 100000, 100000}; }},
    {"OblastLargestSize", "TfmDomList", [](const QRect&) { return Stored{5, 5, INT_MAX, INT_MAX}; }},
    {"OblastHalfOffTheBottom", "TfmDomList",
     [](const QRect& screen) { return Stored{screen.left(), screen.bottom() - 50, 327, 141}; }},
};

class StoredPlacement : public Robustness, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(StoredPlacement, TheWindowComesUpWhollyOnAScreen) {
  const PlacementCase& c = GetParam();
  const auto [left, top, width, height] = c.stored(QGuiApplication::primaryScreen()->availableGeometry());
  {
    QSettings store(SettingsPath(), QSettings::IniFormat);
    store.beginGroup(QLatin1String(c.group));
    store.setValue(QStringLiteral("Left"), QString::number(left));
    store.setValue(QStringLiteral("Top"), QString::number(top));
    if (width != 0) {
      store.setValue(QStringLiteral("Width"), QString::number(width));
      store.setValue(QStringLiteral("Height"), QString::number(height));
    }
  }
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  if (std::strcmp(c.group, "TfmDomList") == 0) {
    Click(window, "RzBitBtn2");
    window = ShownWindow("fmDomList");
    ASSERT_NE(window, nullptr);
  }
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_TRUE(FullyOnAScreen(window)) << "at " << window->frameGeometry().x() << "," << window->frameGeometry().y()
                                      << " size " << window->width() << "x" << window->height();
  // The window is drawn: a backing store of a sane size.
  EXPECT_FALSE(window->grab().isNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredPlacement, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, APlacementWhollyOnTheScreenIsKeptExactly) {
  {
    QSettings store(SettingsPath(), QSettings::IniFormat);
    store.setValue(QStringLiteral("TfmMainForm/Left"), "40");
    store.setValue(QStringLiteral("TfmMainForm/Top"), "30");
    store.setValue(QStringLiteral("TfmDomList/Left"), "60");
    store.setValue(QStringLiteral("TfmDomList/Top"), "70");
    store.setValue(QStringLiteral("TfmDomList/Width"), "300");
    store.setValue(QStringLiteral("TfmDomList/Height"), "200");
  }
  QWidget* window = Open();
  EXPECT_EQ(window->pos(), QPoint(40, 30));
  Click(window, "RzBitBtn2");
  QWidget* oblast = ShownWindow("fmDomList");
  ASSERT_NE(oblast, nullptr);
  EXPECT_EQ(oblast->pos(), QPoint(60, 70));
  EXPECT_EQ(oblast->size(), QSize(300, 200));
}

// CurrentBand as the file holds it, raw: the oblast window opens on a band
// only for a decimal 1 to 9; anything else leaves the "10" button down.
struct BandCase {
  const char* name;
  QByteArray stored;
  int down;
};

std::ostream& operator<<(std::ostream& out, const BandCase& c) { return out << c.name; }

const BandCase kBandCases[] = {
    {"Decimal", "5", 5},
    {"Letters", "abc", 4},
    {"Hex", "0x5", 4},
    {"OutOfRange", "12", 4},
    {"Negative", "-3", 4},
    {"HighBytes", "\xff\xfe\x80", 4},
    {"EscapedNul", "\\0", 4},
    {"Empty", "", 4},
    {"Overflowing", "99999999999999999999", 4},
};

class StoredBand : public Robustness, public ::testing::WithParamInterface<BandCase> {};

TEST_P(StoredBand, OpensOnADecimalBandOnly) {
  const BandCase& c = GetParam();
  WriteFile(SettingsPath(), "[TfmMainForm]\nLeft=10\nTop=10\nCurrentBand=" + c.stored + "\n");
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  Click(window, "RzBitBtn2");
  QWidget* oblast = ShownWindow("fmDomList");
  ASSERT_NE(oblast, nullptr);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  int down = 0;
  for (int n = 1; n <= 9; ++n)
    if (oblast->findChild<QAbstractButton*>(QStringLiteral("RzBitBtn%1").arg(n))->isChecked()) down = n;
  EXPECT_EQ(down, c.down);
  ExpectCounting(window, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredBand, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Oblast directory files ----------------------------------------------------

struct DirectoryCase {
  const char* name;
  std::function<void(const QString& path)> make;
  std::vector<std::pair<std::string, std::string>> answers;  // prefix, oblast
  int listed;  // items in the oblast window; kEveryLine: each line of the file with "="
};

constexpr int kEveryLine = -1;

std::ostream& operator<<(std::ostream& out, const DirectoryCase& c) { return out << c.name; }

QByteArray LargeDirectory() {
  QByteArray bytes;
  bytes.reserve(10 * 1024 * 1024 + 64);
  for (int i = 0; bytes.size() < 10 * 1024 * 1024; ++i)
    bytes += "P" + QByteArray::number(i) + "=C" + QByteArray::number(i % 1000) + "\r\n";
  return bytes + "UA3A=MA\r\n";
}

const DirectoryCase kDirectoryCases[] = {
    {"FolderAtThePath", [](const QString& path) { QDir().mkpath(path); }, {{"UA3A", ""}}, 0},
    {"FifoAtThePath", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     {{"UA3A", ""}}, 0},
    {"DanglingLink", [](const QString& path) { QFile::link(path + QStringLiteral(".gone"), path); }, {{"UA3A", ""}}, 0},
    {"LinkToItself",
     [](const QString& path) {
       const QByteArray name = QFile::encodeName(path);
       ASSERT_EQ(::symlink(name.constData(), name.constData()), 0);
     },
     {{"UA3A", ""}}, 0},
    // A regular file whose reading fails (EIO at offset 0), whoever reads it.
    {"ReadFails", [](const QString& path) { QFile::link(QStringLiteral("/proc/self/mem"), path); }, {{"UA3A", ""}}, 0},
    {"Empty", [](const QString& path) { WriteFile(path, {}); }, {{"UA3A", ""}, {"", ""}}, 0},
    {"NulEndsIt", [](const QString& path) { WriteFile(path, QByteArray("UA3A=MA\r\nUA9C=S\0V\r\nUA1A=SP\r\n", 28)); },
     {{"UA3A", "MA"}, {"UA9C", "S"}, {"UA1A", ""}}, 2},
    {"NulFirst", [](const QString& path) { WriteFile(path, QByteArray("\0UA3A=MA\r\n", 10)); }, {{"UA3A", ""}}, 0},
    {"BinaryJunkBeforeGoodLines",
     [](const QString& path) {
       QByteArray junk = Junk(4096, 11);
       junk.replace('\0', '\x01');
       junk.replace('=', '\x02');
       WriteFile(path, junk + "\r\nUA3A=MA\r\n\xff\xfe=\x80\x81\r\n");
     },
     {{"UA3A", "MA"}, {"\xff\xfe", "\x80\x81"}}, 2},
    {"TenMegabytes", [](const QString& path) { WriteFile(path, LargeDirectory()); },
     {{"UA3A", "MA"}, {"P0", "C0"}, {"p4711", "C711"}}, kEveryLine},
    {"OneTenMegabyteLine", [](const QString& path) { WriteFile(path, "UA3A=" + QByteArray(10 * 1024 * 1024, 'Q')); },
     {{"UA3A", std::string(255, 'Q')}}, 1},
};

class DirectoryFile : public Robustness, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(DirectoryFile, GivesTheDocumentedDirectoryWithoutAMessage) {
  const DirectoryCase& c = GetParam();
  RemovePath(DirectoryPath());
  c.make(DirectoryPath());
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  for (const auto& [prefix, answer] : c.answers) EXPECT_EQ(Grab(prefix), answer) << prefix;
  Click(window, "RzBitBtn2");
  QWidget* oblast = ShownWindow("fmDomList");
  ASSERT_NE(oblast, nullptr);
  int listed = c.listed;
  if (listed == kEveryLine) {
    QFile file(DirectoryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    listed = static_cast<int>(file.readAll().count('='));
  }
  EXPECT_EQ(oblast->findChild<QListView*>(QStringLiteral("LV1"))->model()->rowCount(), listed);
  ExpectCounting(window, c.name);
  RemovePath(DirectoryPath());
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryFile, ::testing::ValuesIn(kDirectoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, TheDirectoryIsReadAgainForEachNewWindowOnly) {
  QWidget* window = Open();
  EXPECT_EQ(Grab("UA3A"), "MA");
  RemovePath(DirectoryPath());
  QDir().mkpath(DirectoryPath());
  EXPECT_EQ(Grab("UA3A"), "MA") << "the open window keeps the directory it read";
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(Grab("UA3A"), "MA");
  plugin.Release();
  Open();
  EXPECT_EQ(Grab("UA3A"), "") << "a folder at the path is no directory";
}

// --- Entry points in every state ---------------------------------------------

// A state without a statistics window, and how the host got there.
struct EndedState {
  const char* name;
  std::function<void()> reach;
};

std::ostream& operator<<(std::ostream& out, const EndedState& c) { return out << c.name; }

const EndedState kEndedStates[] = {
    {"NeverOpened", [] {}},
    {"ReleasedOnce", [] { Open(); plugin.Release(); }},
    {"ReleasedTwice", [] { Open(); plugin.Release(); plugin.Release(); }},
    {"ReleasedAndSettled", [] { Open(); plugin.Release(); Settle(plugin, MakeRecord({})); plugin.Release(); }},
    {"ClosedByTheHost", [] { Open()->close(); }},
    {"ReleasedWithTheOblastWindowOpen", [] { Click(Open(), "RzBitBtn2"); plugin.Release(); }},
    {"ClosedWithTheOblastWindowOpen", [] {
       QWidget* window = Open();
       Click(window, "RzBitBtn2");
       window->close();
     }},
    {"ReleasedWhileMinimised", [] {
       QWidget* window = Open();
       QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
       plugin.Release();
     }},
};

class WithoutAWindow : public Robustness, public ::testing::WithParamInterface<EndedState> {};

TEST_P(WithoutAWindow, EveryEntryPointAnswersEmptyAndTheNextRunStartsAfresh) {
  std::vector<QPointer<QWidget>> before;
  GetParam().reach();
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName().startsWith(QLatin1String("fm"))) {
      before.emplace_back(widget);
      EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString() << " is gone from the screen at once";
    }

  TPluginInfo info;
  std::memset(&info, 0, sizeof info);
  plugin.GetInfo(&info);
  EXPECT_EQ(Get(info.PluginName), "Russian DX Contest");
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  EXPECT_EQ(plugin.GetScore(&live), 0);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  uint8_t slot[256];
  std::memset(slot, '#', sizeof slot);
  QsoRow known;
  known.mainPrefix = "UA3A";
  const TContestData lookup = Record(known);
  plugin.GrabNumber(&lookup, slot);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[1], '#');
  plugin.Release();
  plugin.Release();
  for (const QPointer<QWidget>& widget : before) EXPECT_TRUE(widget.isNull()) << "deleted at the latest by those calls";

  // A fresh window: the new record's title and table, a recount, an empty
  // scoring state (the live QSO above was never counted).
  QWidget* window = Open("other", "Fresh");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(window->windowTitle().toStdString(), "Fresh in Russian DX Contest");
  EXPECT_EQ(Cell(window, 7, 1), "1");
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
  EXPECT_EQ(plugin.AddQSO(&live), 5);
  EXPECT_EQ(Grab("UA3A"), "MA");
  Click(window, "RzBitBtn2");
  EXPECT_NE(ShownWindow("fmDomList"), nullptr) << "a new oblast window opens";
  EXPECT_TRUE(TakeErrorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(States, WithoutAWindow, ::testing::ValuesIn(kEndedStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, RunOnAMinimisedWindowBringsItBackWithoutARecount) {
  QWidget* window = Open();
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
  QApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 5);
  EXPECT_EQ(Open("other", "Ignored"), window);
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Test in Russian DX Contest");
  EXPECT_EQ(Cell(window, 7, 1), "7") << "the live QSO is still counted: no recount";
  EXPECT_EQ(plugin.AddQSO(&live), -1);
}

TEST_F(Robustness, RunTwiceAndReleaseTwiceInARow) {
  QWidget* window = Open();
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(Open(), window);
  EXPECT_EQ(Cell(window, 7, 1), kLogTotal);
  QPointer<QWidget> ended = window;
  plugin.Release();
  plugin.Release();
  Settle(plugin, Record());
  EXPECT_TRUE(ended.isNull());
  QWidget* next = Open();
  EXPECT_NE(next, nullptr);
  EXPECT_EQ(Cell(next, 7, 1), kLogTotal);
}

TEST_F(Robustness, ReleaseWithTheOblastWindowOpenEndsBoth) {
  QWidget* window = Open();
  Click(window, "RzBitBtn2");
  QPointer<QWidget> oblast = ShownWindow("fmDomList");
  ASSERT_FALSE(oblast.isNull());
  QPointer<QWidget> main = window;
  plugin.Release();
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(oblast->isVisible());
  const TContestData live = Record(kLive);
  EXPECT_EQ(plugin.AddQSO(&live), 0);
  EXPECT_TRUE(main.isNull()) << "that call deleted the released windows";
  EXPECT_TRUE(oblast.isNull());
  Click(Open(), "RzBitBtn2");
  QWidget* again = ShownWindow("fmDomList");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Grab("UA9C"), "SV");
}

// --- Entry points called from events that the recount dispatches -------------

// What becomes of the statistics window that was recounting.
enum class Outcome { Stays, Ends, Replaced };

// Results of the calls made from inside, read after the outer call returned.
struct Inside {
  int calls = 0;
  int32_t answer = 0;
  std::string oblast;
  intptr_t handle = 0;
  QPointer<QWidget> window;  // the statistics window when the event ran
} inside;

// What the host does from inside a recount, as one of its events.
struct Reentry {
  const char* name;
  std::function<void(QWidget* window)> act;  // window: the statistics window on screen
  Outcome outcome;
  std::function<void(intptr_t outer)> check;  // what the calls from inside answered
};

std::ostream& operator<<(std::ostream& out, const Reentry& c) { return out << c.name; }

void OperatorCloses(QWidget* window) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
}

const Reentry kReentries[] = {
    {"AddQso", [](QWidget*) { const TContestData r = Record(kLive); inside.answer = plugin.AddQSO(&r); },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.answer, 5) << "the window exists during its recount"; }},
    {"GetScore", [](QWidget*) { const TContestData r = Record(kLive); inside.answer = plugin.GetScore(&r); },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.answer, 5); }},
    {"GrabNumber",
     [](QWidget*) {
       QsoRow qso;
       qso.mainPrefix = "UA9C";
       const TContestData r = Record(qso);
       uint8_t slot[256] = {};
       plugin.GrabNumber(&r, slot);
       inside.oblast = Get(slot);
     },
     Outcome::Stays, [](intptr_t) { EXPECT_EQ(inside.oblast, "SV"); }},
    {"Run", [](QWidget*) { const TContestData r = Record(); inside.handle = plugin.Run(0, &r); }, Outcome::Stays,
     [](intptr_t outer) { EXPECT_EQ(inside.handle, outer) << "the same window"; }},
    {"OperatorClosesTheWindow", OperatorCloses, Outcome::Stays, [](intptr_t) {}},
    {"Release", [](QWidget*) { plugin.Release(); }, Outcome::Ends, [](intptr_t) {}},
    {"HostClosesTheWindow", [](QWidget* window) { window->close(); }, Outcome::Ends, [](intptr_t) {}},
    {"OpenTheOblastWindowAndRelease",
     [](QWidget* window) {
       Click(window, "RzBitBtn2");
       plugin.Release();
     },
     Outcome::Ends, [](intptr_t) {}},
    {"ReleaseAndRunAgain",
     [](QWidget*) {
       plugin.Release();
       const TContestData r = Record();
       inside.handle = plugin.Run(0, &r);
     },
     Outcome::Replaced, [](intptr_t) { EXPECT_NE(inside.handle, 0); }},
};

// Posts act to run at the first event that the library dispatches.
void PostReentry(const Reentry& c) {
  inside = {};
  QTimer::singleShot(0, qApp, [&c] {
    ++inside.calls;
    inside.window = ShownWindow("fmMainForm");
    if (inside.window != nullptr) c.act(inside.window);
  });
}

void ExpectAfterReentry(const Reentry& c, intptr_t outer) {
  const QPointer<QWidget> first = inside.window;
  EXPECT_EQ(inside.calls, 1) << "the host's event ran inside the call";
  EXPECT_TRUE(TakeErrorBoxes().empty());
  c.check(outer);
  const TContestData live = Record(kLive);
  switch (c.outcome) {
    case Outcome::Stays:
      ASSERT_FALSE(first.isNull());
      EXPECT_EQ(Cell(first, 7, 1), kLogTotal) << "the recount counted the log afresh, once";
      EXPECT_EQ(ScoreLine(first), kLogScore);
      EXPECT_EQ(plugin.AddQSO(&live), 5);
      break;
    case Outcome::Ends: {
      EXPECT_EQ(plugin.AddQSO(&live), 0) << "no window after it ended";
      Settle(plugin, Record());
      EXPECT_TRUE(first.isNull());
      EXPECT_EQ(ShownWindow("fmDomList"), nullptr);
      QWidget* fresh = Open();
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(Cell(fresh, 7, 1), kLogTotal);
      break;
    }
    case Outcome::Replaced: {
      QWidget* second = WindowOf(inside.handle);
      ASSERT_NE(second, nullptr);
      EXPECT_NE(second, first.data());
      EXPECT_EQ(Cell(second, 7, 1), kLogTotal);
      EXPECT_EQ(plugin.AddQSO(&live), 5);
      Settle(plugin, Record());
      EXPECT_TRUE(first.isNull()) << "the released one went";
      EXPECT_EQ(WindowOf(inside.handle), second);
      break;
    }
  }
}

class ReentryFromRun : public Robustness, public ::testing::WithParamInterface<Reentry> {};

TEST_P(ReentryFromRun, TheFirstRecountCopesAndTheStatesHold) {
  const Reentry& c = GetParam();
  PostReentry(c);
  const TContestData record = Record();
  const intptr_t handle = plugin.Run(0, &record);
  ASSERT_FALSE(inside.window.isNull()) << "the window exists while it recounts";
  switch (c.outcome) {
    case Outcome::Stays: EXPECT_EQ(WindowOf(handle), inside.window.data()); break;
    case Outcome::Ends: EXPECT_EQ(handle, 0) << "the window ended before the call returned"; break;
    case Outcome::Replaced: EXPECT_EQ(handle, inside.handle) << "the answer is the window open now"; break;
  }
  ExpectAfterReentry(c, handle);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReentryFromRun, ::testing::ValuesIn(kReentries),
                         [](const auto& info) { return std::string(info.param.name); });

class ReentryFromRecalc : public Robustness, public ::testing::WithParamInterface<Reentry> {};

TEST_P(ReentryFromRecalc, TheRecountCopesAndTheStatesHold) {
  const Reentry& c = GetParam();
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  const intptr_t handle = static_cast<intptr_t>(window->winId());
  PostReentry(c);
  Click(window, "RzBitBtn1");
  ASSERT_EQ(inside.window.data(), window);
  ExpectAfterReentry(c, handle);
}

INSTANTIATE_TEST_SUITE_P(Calls, ReentryFromRecalc, ::testing::ValuesIn(kReentries),
                         [](const auto& info) { return std::string(info.param.name); });

// Clicks Recalc once the outer recount has its query open (the grid is blank
// by then), after a trial score that makes the log "other" the current table.
void ClickRecalcInsideTheReading(QPointer<QWidget> window, int* clicks) {
  QTimer::singleShot(0, qApp, [window, clicks] {
    if (window.isNull()) return;
    if (Cell(window, 7, 1).empty()) {
      ++*clicks;
      const TContestData other = MakeRecord({.table = "other"}, kLive);
      plugin.GetScore(&other);
      Click(window, "RzBitBtn1");
      return;
    }
    ClickRecalcInsideTheReading(window, clicks);
  });
}

TEST_F(Robustness, ASecondRecalcInsideTheFirstRunsThroughAndTheFirstThenEnds) {
  QWidget* window = Open();
  ASSERT_EQ(Cell(window, 7, 1), kLogTotal);
  int clicks = 0;
  ClickRecalcInsideTheReading(window, &clicks);
  Click(window, "RzBitBtn1");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  // The inner recount read "other"; the outer one found its query closed and
  // counted nothing on top.
  EXPECT_EQ(Cell(window, 6, 1), "1");
  EXPECT_EQ(Cell(window, 7, 1), "1");
  EXPECT_EQ(ScoreLine(window), "Score: 5*(0+1)=5");
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("RecalcStatistic"))->isEnabled());
  // And a plain Recalc afterwards reads the current table once.
  Click(window, "RzBitBtn1");
  EXPECT_EQ(Cell(window, 7, 1), "1");
}

TEST_F(Robustness, ARecalcClickInsideTheFirstShowingRunsThrough) {
  int clicks = 0;
  QTimer::singleShot(0, qApp, [&clicks] {
    QWidget* window = ShownWindow("fmMainForm");
    if (window == nullptr) return;
    ++clicks;
    Click(window, "RzBitBtn1");
  });
  QWidget* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(TakeErrorBoxes().empty());
  EXPECT_EQ(Cell(window, 7, 1), kLogTotal);
  EXPECT_EQ(ScoreLine(window), kLogScore);
}

}  // namespace
}  // namespace rdxc::test

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  rdxc::test::workDir = &dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  rdxc::test::plugin = rdxc::test::Plugin::Load(RDXC_LIBRARY);
  return RUN_ALL_TESTS();
}
