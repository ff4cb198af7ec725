// The windows' placement in the host program's INI file, through FormStorage
// on real files in a settings folder of this test's own: a save changes the
// plug-in's own lines and no other byte, a file it cannot parse stays as it
// is, and the values read back are those the file holds, in QSettings' forms.
#include "formstorage.h"
#include "support/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace rdxc {
namespace {

using namespace std::string_literals;

// The settings folder (XDG_CONFIG_HOME) of this program, made at first use.
QString Folder() {
  static const QString folder = [] {
    const QString path = test::WorkDir().filePath(QStringLiteral("config"));
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}
// Where QSettings kept the placement before: the host program's name, ".ini".
QString StorePath() { return Folder() + u'/' + HostProgramName() + QStringLiteral(".ini"); }

std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(no file)";
  return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes, mode_t mode = 0644) {
  QFile::remove(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
  file.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t ModeOf(const QString& path) {
  struct stat info;
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Root passes every permission check on files. For the life of this object
// the calling thread gives that right up, and takes it back at the end.
class WithoutFileOverride {
 public:
  WithoutFileOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, saved_, sizeof lowered);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFileOverride() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

// A window with its FormStorage as the two windows have theirs: the
// statistics window keeps its show state and CurrentBand, the oblast window
// its size.
struct Placement {
  explicit Placement(const char* section)
      : oblast(std::strcmp(section, "TfmDomList") == 0),
        storage(&form, QString::fromLatin1(section), oblast) {
    form.resize(328, 193);
    if (!oblast) storage.DeclareValue(QStringLiteral("CurrentBand"), QStringLiteral("0"));
    storage.SetErrorHandler([this](const QString& text) { errors.push_back(text.toStdString()); });
  }

  // The window moved, resized or set to band 6 after the restore: these are
  // the values that the save writes.
  void Change() {
    form.move(120, 80);
    if (oblast) form.resize(300, 200);
    else storage.SetValue(QStringLiteral("CurrentBand"), QStringLiteral("6"));
  }

  std::string Errors() const {
    std::string all;
    for (const std::string& error : errors) all += error + "\n";
    return all;
  }

  QWidget form;
  bool oblast;
  FormStorage storage;
  std::vector<std::string> errors;
};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(QFile::encodeName(Folder()).constData(), 0755);
    QDir(Folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Folder()));
  }
  void TearDown() override { ::chmod(QFile::encodeName(Folder()).constData(), 0755); }
};

// --- A save changes the plug-in's lines and nothing else -----------------------

struct SaveCase {
  const char* name;
  const char* section;
  std::string before;
  std::string after;
  // A part of what the save reports; null: it reports nothing.
  const char* error = nullptr;
  mode_t mode = 0644;
  // The settings file is a link to a file in another folder.
  bool throughALink = false;
  bool readOnlyFolder = false;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase kSaveCases[] = {
    {"HostCommentsOrderAndBlankLinesStay", "TfmMainForm",
     "; Logger settings, written by the logger\n; do not edit while it runs\n\n[Station]\nCall=DL9ZZ\nLocator=JO62\n\n"
     "[TfmMainForm]\nLeft=5\nTop=6\nWindowState=0\nCurrentBand=0\n\n[Bands]\n80=1\n160=1\n",
     "; Logger settings, written by the logger\n; do not edit while it runs\n\n[Station]\nCall=DL9ZZ\nLocator=JO62\n\n"
     "[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n\n[Bands]\n80=1\n160=1\n",
     nullptr, 0600},
    {"KeysAtTheTopOfTheFileStayThere", "TfmMainForm", "Version=3\nLastLog=contest.db\n\n[TfmMainForm]\nLeft=5\n",
     "Version=3\nLastLog=contest.db\n\n[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n"},
    {"BackslashesQuotesAndBlanksOfTheHostStay", "TfmMainForm",
     "[Paths]\npath=C:\\logs\\new\\table.db\nquoted=\"a; b\"\nlist=a, b ,c\nKey With Spaces = 1\ntab\t=\tx\n"
     "[TfmMainForm]\nLeft=5\nTop=6\nWindowState=0\nCurrentBand=0\n",
     "[Paths]\npath=C:\\logs\\new\\table.db\nquoted=\"a; b\"\nlist=a, b ,c\nKey With Spaces = 1\ntab\t=\tx\n"
     "[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n"},
    {"CrLfLineEndsStayAndNewLinesGetThem", "TfmMainForm",
     "[Station]\r\nCall=DL9ZZ\r\n\r\n[TfmMainForm]\r\nLeft=5\r\nTop=6\r\n\r\n[Radio]\r\nPort=COM3\r\n",
     "[Station]\r\nCall=DL9ZZ\r\n\r\n[TfmMainForm]\r\nLeft=120\r\nTop=80\r\nWindowState=0\r\nCurrentBand=6\r\n\r\n"
     "[Radio]\r\nPort=COM3\r\n",
     nullptr, 0640},
    {"MissingGroupGoesAtTheEndOfACrLfFile", "TfmMainForm", "; station\r\n[Station]\r\nCall=DL9ZZ",
     "; station\r\n[Station]\r\nCall=DL9ZZ\r\n\r\n[TfmMainForm]\r\nLeft=120\r\nTop=80\r\nWindowState=0\r\n"
     "CurrentBand=6\r\n"},
    {"LoneCrLineEnds", "TfmMainForm", "; an old Mac\r[Station]\rCall=DL9ZZ\r",
     "; an old Mac\r[Station]\rCall=DL9ZZ\r\r[TfmMainForm]\rLeft=120\rTop=80\rWindowState=0\rCurrentBand=6\r"},
    {"MissingOblastGroupAfterABlankLine", "TfmDomList", "; station\n[Station]\nCall=DL9ZZ\n\n",
     "; station\n[Station]\nCall=DL9ZZ\n\n[TfmDomList]\nLeft=120\nTop=80\nWidth=300\nHeight=200\n"},
    {"OblastGroupBesideTheStatisticsGroup", "TfmDomList",
     "; both\n[TfmMainForm]\nLeft=5\nTop=6\nWindowState=0\nCurrentBand=3\n\n[TfmDomList]\nLeft=7\nTop=8\nWidth=9\n"
     "Height=10\n",
     "; both\n[TfmMainForm]\nLeft=5\nTop=6\nWindowState=0\nCurrentBand=3\n\n[TfmDomList]\nLeft=120\nTop=80\n"
     "Width=300\nHeight=200\n"},
    {"GroupPresentTwice", "TfmMainForm",
     "[TfmMainForm]\nLeft=5\n; the logger's own\nTuned=1\n\n[Station]\nCall=DL9ZZ\n\n[TfmMainForm]\nTop=6\n\n"
     "[Radio]\nPort=COM3\n",
     "[TfmMainForm]\nLeft=120\n; the logger's own\nTuned=1\n\n[Station]\nCall=DL9ZZ\n\n[TfmMainForm]\nTop=80\n"
     "WindowState=0\nCurrentBand=6\n\n[Radio]\nPort=COM3\n"},
    {"KeyTwiceInTheGroup", "TfmMainForm", "[TfmMainForm]\nLeft=5\nTop=6\nLeft=7\nWindowState=0\nCurrentBand=0\n; end\n",
     "[TfmMainForm]\nLeft=120\nTop=80\nLeft=120\nWindowState=0\nCurrentBand=6\n; end\n"},
    {"GroupAndKeysInOtherLetterCaseAreNotOurs", "TfmMainForm",
     "[tfmmainform]\nLeft=5\n\n[TfmMainForm]\nleft=7\nLEFT=8\n; ours\n",
     "[tfmmainform]\nLeft=5\n\n[TfmMainForm]\nleft=7\nLEFT=8\n"
     "Left=120\nTop=80\nWindowState=0\nCurrentBand=6\n; ours\n"},
    {"UnknownKeysAndTheLayoutOfOurLinesStay", "TfmMainForm",
     "[TfmMainForm]\n  Left = 5   ; moved by hand\nMaximized=1\nNote=C:\\temp\\x\nTop =6\n",
     "[TfmMainForm]\n  Left = 120   ; moved by hand\nMaximized=1\nNote=C:\\temp\\x\nTop =80\nWindowState=0\n"
     "CurrentBand=6\n"},
    {"OurValuesInQSettingsFormsAreRewrittenPlain", "TfmMainForm",
     "[TfmMainForm]\nLeft=\"5\"\nTop=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x6)\nCurrentBand=@ByteArray(3)\n; note\n"
     "[Other]\np=C:\\a\\b\n",
     "[TfmMainForm]\nLeft=120\nTop=80\nCurrentBand=6\nWindowState=0\n; note\n[Other]\np=C:\\a\\b\n"},
    {"GroupHeaderLastWithoutALineEnd", "TfmMainForm", "; x\n[TfmMainForm]",
     "; x\n[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n"},
    {"ByteOrderMarkAndNonAsciiText", "TfmMainForm",
     "\xEF\xBB\xBF; \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8\n"
     "[Station]\nName=J\xC3\xB6rg\nRaw=\xE9t\xE9\n[TfmMainForm]\nLeft=5\n",
     "\xEF\xBB\xBF; \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8\n"
     "[Station]\nName=J\xC3\xB6rg\nRaw=\xE9t\xE9\n[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n"},
    {"ALinkStaysALink", "TfmMainForm",
     "; linked from the dotfiles\n[TfmMainForm]\nLeft=5\nTop=6\nWindowState=0\nCurrentBand=0\n",
     "; linked from the dotfiles\n[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n", nullptr, 0600,
     true},
    // Files it cannot parse: left byte for byte as they were, and said so.
    {"NulByte", "TfmMainForm", "[Station]\nCall=DL9ZZ\0\n[TfmMainForm]\nLeft=5\n"s,
     "[Station]\nCall=DL9ZZ\0\n[TfmMainForm]\nLeft=5\n"s, "line 2 holds a NUL byte. It was left as it is"},
    {"Utf16Text", "TfmMainForm", "\xFF\xFE[\0S\0]\0\r\0\n\0"s, "\xFF\xFE[\0S\0]\0\r\0\n\0"s, "left as it is"},
    {"LineWithoutEquals", "TfmMainForm", "; host\n[Station]\nCall DL9ZZ\n[TfmMainForm]\nLeft=5\n",
     "; host\n[Station]\nCall DL9ZZ\n[TfmMainForm]\nLeft=5\n", "line 3 holds neither a group, a key nor a comment"},
    {"GroupHeaderWithoutItsBracket", "TfmMainForm", "; host\n[Station\nCall=DL9ZZ\n", "; host\n[Station\nCall=DL9ZZ\n",
     "line 2 holds a group header without its \"]\""},
    {"TextAfterAGroupHeader", "TfmDomList", "[Station] and more\nCall=C:\\x\n", "[Station] and more\nCall=C:\\x\n",
     "line 1 holds text after a group header"},
    // A folder that the user may not write to: the save fails and says why.
    {"ReadOnlyFolder", "TfmMainForm", "; host\n[Paths]\npath=C:\\logs\\new\\table.db\n[TfmMainForm]\nLeft=5\n",
     "; host\n[Paths]\npath=C:\\logs\\new\\table.db\n[TfmMainForm]\nLeft=5\n",
     "Cannot write the settings file", 0644, false, true},
};

class SavedInPlace : public SettingsFile, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavedInPlace, OnlyThePluginsLinesChange) {
  const SaveCase& c = GetParam();
  const QString path = StorePath();
  QString file = path;
  if (c.throughALink) {
    ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("/dotfiles")));
    file = Folder() + QStringLiteral("/dotfiles/host.ini");
    ASSERT_TRUE(QFile::link(file, path));
  }
  WriteBytes(file, c.before, c.mode);

  Placement placement(c.section);
  placement.storage.Restore();
  placement.Change();
  if (c.readOnlyFolder) {
    ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0555), 0);
    WithoutFileOverride guard;
    QFile probe(Folder() + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
      probe.remove();
      GTEST_SKIP() << "this process may write to any folder";
    }
    placement.storage.Save();
  } else {
    placement.storage.Save();
  }

  EXPECT_EQ(ReadBytes(file), c.after);
  EXPECT_EQ(ModeOf(file), c.mode) << "the file keeps its permissions";
  if (c.throughALink) {
    EXPECT_TRUE(QFileInfo(path).isSymLink());
  }
  QStringList expected = {QFileInfo(path).fileName()};
  if (c.throughALink) expected.prepend(QStringLiteral("dotfiles"));
  EXPECT_EQ(Entries(Folder()), expected) << "no temporary file is left";
  if (c.error == nullptr) {
    EXPECT_EQ(placement.Errors(), "");
  } else {
    ASSERT_EQ(placement.errors.size(), c.readOnlyFolder ? 1u : 2u) << placement.Errors();
    EXPECT_NE(placement.errors.back().find(c.error), std::string::npos) << placement.Errors();
    EXPECT_NE(placement.errors.back().find(path.toStdString()), std::string::npos) << "names the file";
    if (c.readOnlyFolder)
      EXPECT_NE(placement.errors.back().find(std::strerror(EACCES)), std::string::npos) << "says why";
    else
      EXPECT_NE(placement.errors.front().find("is damaged"), std::string::npos) << "the restore said so first";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedInPlace, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, ANewFileAndItsFoldersAreMadeForTheUser) {
  ASSERT_TRUE(QDir(Folder()).rmdir(Folder()));
  Placement placement("TfmMainForm");
  placement.storage.Restore();
  placement.Change();
  placement.storage.Save();
  EXPECT_EQ(ReadBytes(StorePath()), "[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(StorePath()), 0666 & ~mask);
  EXPECT_EQ(placement.Errors(), "");
}

TEST_F(SettingsFile, AnEmptyFileGetsTheGroup) {
  WriteBytes(StorePath(), "");
  Placement placement("TfmDomList");
  placement.storage.Restore();
  placement.Change();
  placement.storage.Save();
  EXPECT_EQ(ReadBytes(StorePath()), "[TfmDomList]\nLeft=120\nTop=80\nWidth=300\nHeight=200\n");
}

TEST_F(SettingsFile, ASaveThatChangesNothingLeavesTheFileAlone) {
  const std::string bytes = "; host\n[TfmMainForm]\nLeft=120\nTop=80\nWindowState=0\nCurrentBand=6\n";
  WriteBytes(StorePath(), bytes, 0600);
  struct stat before;
  ASSERT_EQ(::stat(QFile::encodeName(StorePath()).constData(), &before), 0);
  Placement placement("TfmMainForm");
  placement.storage.Restore();
  placement.Change();
  placement.storage.Save();
  struct stat after;
  ASSERT_EQ(::stat(QFile::encodeName(StorePath()).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(ReadBytes(StorePath()), bytes);
}

TEST_F(SettingsFile, TheFileIsTheOneQSettingsUses) {
  EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, HostProgramName()).fileName(), StorePath());
}

// --- A restore reads the file as it stands ------------------------------------------

struct ReadCase {
  const char* name;
  std::string bytes;
  QPoint at;
  const char* band;
  const char* error = nullptr;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Before the restore the window stands at 200, 150 with CurrentBand 0.
const ReadCase kReadCases[] = {
    // QSettings joins the next line to one that ends in a backslash, and
    // would not see the group.
    {"AfterAHostLineEndingInABackslash", "[Paths]\ndir=C:\\logs\\\n[TfmMainForm]\nLeft=40\nTop=30\nCurrentBand=5\n",
     {40, 30}, "5"},
    // Nor after a quote that the host never closes.
    {"AfterAnUnclosedQuote", "[Station]\nName=\"Field Day 2026\n[TfmMainForm]\nLeft=40\nTop=30\nCurrentBand=5\n",
     {40, 30}, "5"},
    {"TheLastOfRepeatedKeys",
     "[TfmMainForm]\nLeft=10\nCurrentBand=1\n[X]\na=1\n[TfmMainForm]\nLeft=40\nTop=30\nleft=99\n", {40, 30}, "1"},
    {"QuotedCommentedAndStreamedValues",
     "[TfmMainForm]\nLeft = \"40\" ; by hand\nTop=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1e)\nCurrentBand=@ByteArray(5)\n",
     {40, 30}, "5"},
    {"CrLf", "[TfmMainForm]\r\nLeft=40\r\nTop=30\r\nCurrentBand=7\r\n", {40, 30}, "7"},
    // A streamed list that claims two thousand million entries: of a stream
    // only numbers, texts and dates are decoded.
    {"AStreamedListOfAnySizeIsNotDecoded",
     "[TfmMainForm]\nLeft=40\nTop=30\nCurrentBand=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n", {40, 30}, ""},
    {"ADamagedFileGivesNothing", "[TfmMainForm]\nLeft=40\nTop=30\nCurrentBand=5\nno key here\n", {200, 150}, "0",
     "is damaged: line 5"},
};

class ReadAsItStands : public SettingsFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadAsItStands, TheWindowGetsTheFilesValues) {
  const ReadCase& c = GetParam();
  WriteBytes(StorePath(), c.bytes);
  Placement placement("TfmMainForm");
  placement.form.move(200, 150);
  placement.storage.Restore();
  EXPECT_EQ(placement.form.pos(), c.at);
  EXPECT_EQ(placement.storage.Value(QStringLiteral("CurrentBand")).toStdString(), c.band);
  if (c.error == nullptr) {
    EXPECT_EQ(placement.Errors(), "");
  } else {
    EXPECT_NE(placement.Errors().find(c.error), std::string::npos) << placement.Errors();
  }
  EXPECT_EQ(ReadBytes(StorePath()), c.bytes) << "reading writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAsItStands, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Values in the forms QSettings reads and writes -----------------------------------

// What QSettings reads for TfmMainForm/CurrentBand in a copy of the store.
QString QSettingsReads(const QString& copyName) {
  const QString copy = Folder() + QStringLiteral("/copies/") + copyName + QStringLiteral(".ini");
  QDir().mkpath(QFileInfo(copy).path());
  QFile::remove(copy);
  QFile::copy(StorePath(), copy);
  return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("TfmMainForm/CurrentBand")).toString();
}

// Raw value texts as a file may hold them, the key's line last in the file
// so that QSettings, which would read an open quote on into the next lines,
// reads the same line.
const char* const kRawValues[] = {
    "5", " 5 ", "\"5\"", "\" 5 \"", "5 ; a comment", "\t5\t", "\"a;b\"", "a\\;b", "C:\\logs\\new\\table.db",
    "\\x41\\x42", "\\101z", "\\x", "\\xZ", "ab\\", "\"unclosed", "a,b", "\"a,b\"", "@@x", "@String(x)",
    "@ByteArray(\\xc3\\xa9)", "@Invalid()", "@Invalid(x)", "@Rect(1 2 3 4)", "@Rect(1 2)", "@Size(5 6)", "@Point(1)",
    "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "@Variant(garbage)", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)", "@x",
    "J\xC3\xB6rg", "\xE9t\xE9", "\\x20", "a\\\"b", "\"a\"b\"c\"", "a \"b\" c", "\\t5", "5\\t", "\\u0041", "\\0",
    "\\x1234567", "\\1777", "\xEF\xBB\xBF" "5", " \xEF\xBB\xBF\xEF\xBB\xBF" "5", "\"\xEF\xBB\xBF\"",
};

TEST_F(SettingsFile, ReadsRawValuesAsQSettingsDoes) {
  int copy = 0;
  for (const char* raw : kRawValues) {
    WriteBytes(StorePath(), "; host\n[TfmMainForm]\nCurrentBand="s + raw);
    Placement placement("TfmMainForm");
    placement.storage.Restore();
    EXPECT_EQ(placement.storage.Value(QStringLiteral("CurrentBand")), QSettingsReads(QString::number(++copy)))
        << "raw value " << raw;
  }
}

TEST_F(SettingsFile, ReadsWhatQSettingsWrote) {
  const QVariant values[] = {
      QStringLiteral("5"), QStringLiteral(" 5 "), QStringLiteral("a;b"), QStringLiteral("a,b"), QStringLiteral("@x"),
      QStringLiteral("C:\\logs\\new\\table.db"), QStringLiteral("tab\there"), QString::fromUtf8("J\xC3\xB6rg"),
      QStringLiteral("x\"y"), QString(QStringLiteral("a%1b")).arg(QChar(0)), 7, static_cast<short>(3), true, 2.5,
      QByteArray("6"), QStringList{QStringLiteral("a"), QStringLiteral("b")}, QVariant(), QRect(1, 2, 3, 4),
      static_cast<qulonglong>(1) << 40, QChar(u'9')};
  for (const QVariant& value : values) {
    QFile::remove(StorePath());
    {
      QSettings store(StorePath(), QSettings::IniFormat);
      store.setValue(QStringLiteral("TfmMainForm/CurrentBand"), value);
    }
    Placement placement("TfmMainForm");
    placement.storage.Restore();
    EXPECT_EQ(placement.storage.Value(QStringLiteral("CurrentBand")), value.toString())
        << "stored as " << ReadBytes(StorePath());
  }
}

TEST_F(SettingsFile, WritesWhatQSettingsReadsBack) {
  const QString texts[] = {QStringLiteral("6"),
                           QStringLiteral(" 6"),
                           QStringLiteral("a;b"),
                           QStringLiteral("a,b"),
                           QStringLiteral("@x"),
                           QStringLiteral("@ByteArray(6)"),
                           QStringLiteral("C:\\logs\\new"),
                           QStringLiteral("line\nbreak\r"),
                           QStringLiteral("tab\t"),
                           QStringLiteral("q\"uote"),
                           QString::fromUtf8("J\xC3\xB6rg \xF0\x9F\x98\x80"),
                           QString(QStringLiteral("a%1b")).arg(QChar(0)),
                           QString(QChar(1)) + u'2',
                           QString(),
                           QStringLiteral("x=y"),
                           QString(QChar(0xFEFF)) + u'6'};
  int copy = 100;
  for (const QString& text : texts) {
    WriteBytes(StorePath(), "; host\n[TfmMainForm]\nCurrentBand=0\n");
    Placement placement("TfmMainForm");
    placement.storage.Restore();
    placement.storage.SetValue(QStringLiteral("CurrentBand"), text);
    placement.storage.Save();
    const std::string bytes = ReadBytes(StorePath());
    EXPECT_EQ(QSettingsReads(QString::number(++copy)), text) << "written as " << bytes;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6) << "one line: " << bytes;
    Placement again("TfmMainForm");
    again.storage.Restore();
    EXPECT_EQ(again.storage.Value(QStringLiteral("CurrentBand")), text) << "written as " << bytes;
  }
}

}  // namespace
}  // namespace rdxc
