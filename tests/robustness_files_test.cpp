// The built plug-in against the files it reads that others may have spoiled:
// bad settings files, stored placements off every screen, stored bands that
// are no band, and bad oblast directories.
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

#include "support/robustness_fixture.h"


namespace rdxc::test {
namespace {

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

// The limit on a directory's text, in bytes before its first NUL, as
// directory/README.md documents it: beyond it the file counts as unreadable.
constexpr qsizetype kDirectoryLimit = 1024 * 1024;

// Lines of prefixes and codes, then "UA3A=MA", size bytes in all or just over.
QByteArray LargeDirectory(qsizetype size) {
  const QByteArray last = "UA3A=MA\r\n";
  QByteArray bytes;
  bytes.reserve(size + 64);
  for (int i = 0; bytes.size() + 24 + last.size() < size; ++i)
    bytes += "P" + QByteArray::number(i) + "=C" + QByteArray::number(i % 1000) + "\r\n";
  bytes += QByteArray(std::max<qsizetype>(0, size - bytes.size() - last.size() - 2), '#') + "\r\n";
  return bytes + last;
}

// A file of size bytes: text, then a hole that reads as NUL bytes and takes
// no room on disk.
void WriteSparse(const QString& path, const QByteArray& text, qint64 size) {
  WriteFile(path, text);
  ASSERT_TRUE(QFile::resize(path, size));
}

constexpr qint64 kTwentyGigabytes = 20LL * 1000 * 1000 * 1000;

const DirectoryCase kDirectoryCases[] = {
    {"FolderAtThePath", [](const QString& path) { QDir().mkpath(path); }, {{"UA3A", ""}}, 0},
    {"FifoAtThePath", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     {{"UA3A", ""}}, 0},
    {"LinkToADeviceThatNeverEnds", [](const QString& path) { QFile::link(QStringLiteral("/dev/zero"), path); },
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
    {"AsLargeAsTheLimit", [](const QString& path) { WriteFile(path, LargeDirectory(kDirectoryLimit)); },
     {{"UA3A", "MA"}, {"P0", "C0"}, {"p4711", "C711"}}, kEveryLine},
    {"OneLineAsLongAsTheLimit",
     [](const QString& path) { WriteFile(path, "UA3A=" + QByteArray(kDirectoryLimit - 5, 'Q')); },
     {{"UA3A", std::string(255, 'Q')}}, 1},
    // Beyond the limit the file counts as unreadable: an empty directory.
    {"OneByteBeyondTheLimit", [](const QString& path) { WriteFile(path, LargeDirectory(kDirectoryLimit + 1)); },
     {{"UA3A", ""}, {"P0", ""}}, 0},
    {"TenMegabytes", [](const QString& path) { WriteFile(path, LargeDirectory(10 * 1024 * 1024)); },
     {{"UA3A", ""}, {"P0", ""}, {"p4711", ""}}, 0},
    {"OneTenMegabyteLine", [](const QString& path) { WriteFile(path, "UA3A=" + QByteArray(10 * 1024 * 1024, 'Q')); },
     {{"UA3A", ""}}, 0},
    {"FiftyMegabytesOfLineBreaks", [](const QString& path) { WriteFile(path, QByteArray(50 * 1000 * 1000, '\n')); },
     {{"UA3A", ""}, {"", ""}}, 0},
    // What follows a NUL is no part of the directory, however much it is.
    {"TwentyGigabytesOfNul", [](const QString& path) { WriteSparse(path, {}, kTwentyGigabytes); }, {{"UA3A", ""}}, 0},
    {"TwentyGigabytesAfterTwoLines",
     [](const QString& path) { WriteSparse(path, "UA3A=MA\r\nUA9C=SV\r\n", kTwentyGigabytes); },
     {{"UA3A", "MA"}, {"UA9C", "SV"}}, 2},
    {"BeyondTheLimitAfterANul",
     [](const QString& path) { WriteFile(path, "UA3A=MA\r\n" + QByteArray(1, '\0') + LargeDirectory(3 * kDirectoryLimit)); },
     {{"UA3A", "MA"}, {"P0", ""}}, 1},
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

}  // namespace
}  // namespace rdxc::test
