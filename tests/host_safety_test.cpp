// The built rdxc-host against what an accident or an attack hands it: a --db
// file of another program, inputs that never end, a machine out of memory,
// and a signal in the middle of a run. Nothing of the user's may be lost or
// left behind, and nothing may hang or crash.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/host_process.h"

namespace {

const QString kHost = QStringLiteral(RDXC_HOST);
const QString kData = QStringLiteral(RDXC_HOST_DATA);
const QString kExcerpt = QStringLiteral(RDXC_CTY_EXCERPT);
const QString kSmallLog = kData + QStringLiteral("/small.cbr");

// The host's mark in its files' SQLite header: "RDXC".
constexpr qint64 kApplicationId = 0x52445843;

struct SafetyRun {
  bool finished = false;  // within the time allowed
  bool crashed = false;   // ended by a signal
  int exitCode = -1;
  std::string out;
  std::string err;
};

class SafetyTest : public rdxc::test::HostProcessTest {
 protected:
  std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    HostProcessTest::Start(*process, program, arguments);
    EXPECT_TRUE(process->waitForStarted(-1)) << process->errorString().toStdString();
    return process;
  }

  static SafetyRun Finish(QProcess& process, int milliseconds) {
    SafetyRun run;
    run.finished = process.waitForFinished(milliseconds);
    if (!run.finished) {
      process.kill();
      process.waitForFinished(-1);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).toStdString();
    run.err = QString::fromUtf8(process.readAllStandardError()).toStdString();
    return run;
  }

  // A run that fails or succeeds at once; one that blocks is killed after a minute.
  SafetyRun Host(QStringList arguments) const {
    if (!arguments.contains(QStringLiteral("--cty"))) arguments << QStringLiteral("--cty") << kExcerpt;
    const std::unique_ptr<QProcess> process = Start(kHost, arguments);
    return Finish(*process, 60'000);
  }

  QStringList TemporaryEntries() const {
    return QDir(Path(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }

  QString MakeFifo(const QString& name) const {
    const QString path = Path(name);
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
  }
};

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Runs statements on an SQLite file of the test's own; a query's first value comes back.
QVariant Sqlite(const QString& path, const QStringList& statements) {
  QVariant result;
  const QString name = QStringLiteral("safety-test");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery query(db);
    for (const QString& statement : statements) {
      EXPECT_TRUE(query.exec(statement)) << statement.toStdString() << ": " << query.lastError().text().toStdString();
      if (query.next()) result = query.value(0);
    }
    query = QSqlQuery();
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return result;
}

// ------------------------------------------------------------- inputs that never end

TEST_F(SafetyTest, InputsThatAreNoRegularFileFailAtOnce) {
  const QString fifo = MakeFifo(QStringLiteral("input.fifo"));
  struct Case {
    const char* name;
    QStringList arguments;
    const char* message;
  } cases[] = {
      {"endless device as the log", {"score", "/dev/zero"}, "/dev/zero: cannot read: not a regular file"},
      {"FIFO as the log", {"replay", fifo}, "input.fifo: cannot read: not a regular file"},
      {"FIFO as the country file", {"score", kSmallLog, "--cty", fifo}, "input.fifo: cannot read: not a regular file"},
      {"FIFO as the plug-in", {"score", kSmallLog, "--lib", fifo},
       "input.fifo: cannot load the plug-in: not a regular file"},
      {"FIFO as the database", {"score", kSmallLog, "--db", fifo},
       "input.fifo: --db names something that is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SafetyRun run = Host(c.arguments);
    ASSERT_TRUE(run.finished) << "still running after a minute";
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// ------------------------------------------------------------- junk

TEST_F(SafetyTest, JunkLinesAreCountedBeyondTheOnesListed) {
  const QString log = Path(QStringLiteral("junk.cbr"));
  {
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("START-OF-LOG: 3.0\nCALLSIGN: DL1ABC\n");
    for (int i = 0; i < 1500; ++i) file.write("junk\n");
    file.write("QSO: 14010 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n");
  }
  const SafetyRun run = Host({QStringLiteral("score"), log});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("junk.cbr: Cabrillo, 1 QSO, 1500 lines left out"), std::string::npos) << run.out;
  std::size_t listed = 0;
  for (std::size_t at = run.err.find("not a Cabrillo line"); at != std::string::npos;
       at = run.err.find("not a Cabrillo line", at + 1))
    ++listed;
  EXPECT_EQ(listed, 1000u);
  EXPECT_NE(run.err.find("junk.cbr: 500 more lines left out, not listed"), std::string::npos);
}

// ------------------------------------------------------------- out of memory

TEST_F(SafetyTest, OutOfMemoryEndsWithExitOneAndAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  // 250 MB of nothing: under the size limit for logs, over the address space
  // left to the program, so that reading it cannot get its buffer.
  const QString log = Path(QStringLiteral("sparse.cbr"));
  {
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64{250} << 20));
  }
  const QStringList arguments = {QStringLiteral("-c"), QStringLiteral("ulimit -v 204800 && exec \"$0\" \"$@\""), kHost,
                                 QStringLiteral("score"), log, QStringLiteral("--cty"), kExcerpt};
  const std::unique_ptr<QProcess> process = Start(QStringLiteral("/bin/sh"), arguments);
  const SafetyRun run = Finish(*process, 60'000);
  ASSERT_TRUE(run.finished);
  EXPECT_FALSE(run.crashed) << run.err;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("rdxc-host: out of memory"), std::string::npos) << run.err;
  EXPECT_TRUE(TemporaryEntries().isEmpty()) << TemporaryEntries().join(' ').toStdString();

  // The same program and limit on a small log: the limit leaves room for a run.
  const QStringList small = {QStringLiteral("-c"), QStringLiteral("ulimit -v 204800 && exec \"$0\" \"$@\""), kHost,
                             QStringLiteral("score"), kSmallLog, QStringLiteral("--cty"), kExcerpt};
  const std::unique_ptr<QProcess> control = Start(QStringLiteral("/bin/sh"), small);
  EXPECT_EQ(Finish(*control, 60'000).exitCode, 0);
#endif
}

// ------------------------------------------------------------- --db

// The host's schema as every rdxc-host wrote it before its files carried a mark.
const QStringList kUnmarkedHostLog = {
    QStringLiteral("CREATE TABLE log (Id INTEGER PRIMARY KEY, QSODate TEXT, QSOTime TEXT, CallSign TEXT,"
                   " Frequency REAL, DigiBand TEXT, QSOMode TEXT, QSOReportSent TEXT, QSOReportRecived TEXT,"
                   " Continent TEXT, MainPrefix TEXT, DXCCPrefix TEXT, SourceLine INTEGER)"),
    QStringLiteral("CREATE TABLE header (Name TEXT PRIMARY KEY, Value TEXT)"),
    QStringLiteral("INSERT INTO log (CallSign, DigiBand, QSOMode) VALUES ('K1AR', '14', 'CW')"),
    QStringLiteral("INSERT INTO header VALUES ('CALLSIGN', 'DL1ABC')"),
};

struct ForeignCase {
  const char* name;
  std::function<void(const QString& file)> make;
  const char* message;
};

const ForeignCase kForeignCases[] = {
    {"AnotherProgramsDatabase",
     [](const QString& file) {
       Sqlite(file, {QStringLiteral("CREATE TABLE contacts (Call TEXT, Band TEXT)"),
                     QStringLiteral("INSERT INTO contacts VALUES ('W1AW', '20m')")});
     },
     "an SQLite database that rdxc-host did not make"},
    {"AnotherProgramsTableNamedLog",
     [](const QString& file) {
       Sqlite(file, {QStringLiteral("CREATE TABLE log (Call TEXT, Band TEXT)"),
                     QStringLiteral("INSERT INTO log VALUES ('W1AW', '20m')")});
     },
     "an SQLite database that rdxc-host did not make"},
    {"TheHostsTablesBesideOthers",
     [](const QString& file) {
       Sqlite(file, kUnmarkedHostLog + QStringList{QStringLiteral("CREATE TABLE notes (Text TEXT)")});
     },
     "an SQLite database that rdxc-host did not make"},
    {"EmptyDatabaseMarkedByAnotherProgram",
     [](const QString& file) {
       Sqlite(file, {QStringLiteral("PRAGMA application_id = 42"), QStringLiteral("CREATE TABLE t (x)"),
                     QStringLiteral("DROP TABLE t")});
     },
     "an SQLite database that rdxc-host did not make"},
    {"TextFile",
     [](const QString& file) {
       QFile out(file);
       ASSERT_TRUE(out.open(QIODevice::WriteOnly));
       out.write("my notes of the contest\n");
     },
     "a file that is not an SQLite database"},
};

void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

class ForeignDatabaseTest : public SafetyTest, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignDatabaseTest, IsRefusedAndLeftAsItWas) {
  const QString file = Path(QStringLiteral("theirs.sqlite"));
  GetParam().make(file);
  const QByteArray before = Bytes(file);
  for (const char* command : {"score", "replay"}) {
    SCOPED_TRACE(command);
    const SafetyRun run = Host({QString::fromLatin1(command), kSmallLog, QStringLiteral("--db"), file});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(file.toStdString() + ": --db names " + GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(file), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignDatabaseTest, ::testing::ValuesIn(kForeignCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeptCase {
  const char* name;
  std::function<void(const QString& file)> make;  // null: no file before the run
};

const KeptCase kKeptCases[] = {
    {"NewFile", nullptr},
    {"EmptyFile", [](const QString& file) { ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly)); }},
    {"SqliteWithoutTables",
     [](const QString& file) { Sqlite(file, {QStringLiteral("CREATE TABLE t (x)"), QStringLiteral("DROP TABLE t")}); }},
    {"UnmarkedLogOfAnEarlierHost", [](const QString& file) { Sqlite(file, kUnmarkedHostLog); }},
};

void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

class KeptDatabaseTest : public SafetyTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptDatabaseTest, TakesTheLogAndCarriesTheMark) {
  const QString file = Path(QStringLiteral("kept.sqlite"));
  if (GetParam().make) GetParam().make(file);
  const SafetyRun run = Host({QStringLiteral("score"), kSmallLog, QStringLiteral("--db"), file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Sqlite(file, {QStringLiteral("PRAGMA application_id")}).toLongLong(), kApplicationId);
  EXPECT_EQ(Sqlite(file, {QStringLiteral("SELECT COUNT(*) FROM log")}).toInt(), 16);
  EXPECT_EQ(Sqlite(file, {QStringLiteral("SELECT Value FROM header WHERE Name = 'SOURCE'")}).toString(),
            QStringLiteral("small.cbr"));
}

INSTANTIATE_TEST_SUITE_P(Files, KeptDatabaseTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafetyTest, RunThatFailsLeavesTheKeptLogAsItWas) {
  const QString file = Path(QStringLiteral("kept.sqlite"));
  ASSERT_EQ(Host({QStringLiteral("score"), kSmallLog, QStringLiteral("--db"), file}).exitCode, 0);
  const QByteArray before = Bytes(file);
  const QString fake = Path(QStringLiteral("fake.so"));
  {
    QFile out(fake);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a library");
  }
  const QString noCall = Path(QStringLiteral("nocall.adi"));
  {
    QFile out(noCall);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<EOH>\n<CALL:4>W1AW <BAND:3>20m <MODE:2>CW <QSO_DATE:8>20260321 <TIME_ON:4>1200 <EOR>\n");
  }
  struct Case {
    const char* name;
    QStringList arguments;
    const char* message;
  } cases[] = {
      {"plug-in that does not load", {"score", kData + "/mm.cbr", "--lib", fake}, "cannot load the plug-in"},
      {"log without an own call", {"replay", noCall}, "the log names no own call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SafetyRun run = Host(c.arguments + QStringList{QStringLiteral("--db"), file});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Bytes(file), before);
  }
}

// ------------------------------------------------------------- signals

// A Cabrillo log long enough that a run is still busy when the signal comes.
QString WriteLongLog(const QString& path, int qsos) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("START-OF-LOG: 3.0\nCALLSIGN: DL1ABC\n");
  for (int i = 0; i < qsos; ++i)
    file.write(QStringLiteral("QSO: 14010 CW 2026-03-21 1200 DL1ABC 599 %1 UA%2ABC 599 MA\n")
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(i)
                   .toLatin1());
  return path;
}

struct SignalCase {
  const char* name;
  const char* command;
  int signal;
  int qsos;
};

const SignalCase kSignalCases[] = {
    {"ReplayInterrupted", "replay", SIGINT, 20'000},
    {"ScoreTerminated", "score", SIGTERM, 200'000},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public SafetyTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, LeavesNoTemporaryFolderBehind) {
  const SignalCase& c = GetParam();
  const QString log = WriteLongLog(Path(QStringLiteral("long.cbr")), c.qsos);
  const std::unique_ptr<QProcess> process =
      Start(kHost, {QString::fromLatin1(c.command), log, QStringLiteral("--cty"), kExcerpt});
  // Both folders exist once the log is read: the plug-in's settings and the SQLite log.
  QElapsedTimer waited;
  waited.start();
  while (TemporaryEntries().size() < 2 && process->state() == QProcess::Running && waited.elapsed() < 120'000)
    QThread::msleep(5);
  ASSERT_EQ(process->state(), QProcess::Running) << "the run ended before the signal";
  ASSERT_EQ(TemporaryEntries().size(), 2) << TemporaryEntries().join(' ').toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(process->processId()), c.signal), 0);
  const SafetyRun run = Finish(*process, 60'000);
  ASSERT_TRUE(run.finished);
  EXPECT_TRUE(run.crashed) << "ends by the signal, as a shell expects: " << run.err;
  EXPECT_TRUE(TemporaryEntries().isEmpty()) << TemporaryEntries().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, SignalTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
