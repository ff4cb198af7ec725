// The oblast pre-fill on the real 2026 logs, end to end: rdxc-host replays
// each log through the built plug-in with data/Russia.DOM beside it, and the
// QSOs with Russian stations whose pre-fill is not the code they sent stay
// below what was measured when the directory took its present form. The logs
// are the whole ones of tests/data/real-logs and the received halves of
// tests/data/received-2026, replayed as Cabrillo logs of those QSOs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A Cabrillo log of an extract: its first line names the station, each further
// line is FREQ MODE DATE TIME CALL RST EXCHANGE as received. The sent half,
// which the pre-fill never reads, is the mode's RST and a serial.
QString CabrilloOfReceived(const QString& extract, const QString& folder) {
  QFile in(extract);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QStringList lines = QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'));
  const QStringList head = lines.value(0).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (head.size() < 2) return {};
  const QString station = head[1];
  const QString path = folder + QLatin1Char('/') + QFileInfo(extract).completeBaseName() + QStringLiteral(".log");
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return {};
  QTextStream log(&out);
  log << "START-OF-LOG: 3.0\nCONTEST: RUSSIAN-DX\nCALLSIGN: " << station << '\n';
  int serial = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList fields = lines[i].simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 6) continue;
    const bool cw =
        fields[1] == QLatin1String("CW") || fields[1] == QLatin1String("RY") || fields[1] == QLatin1String("DG");
    log << "QSO: " << fields.mid(0, 4).join(QLatin1Char(' ')) << ' ' << station << (cw ? " 599 " : " 59 ")
        << QStringLiteral("%1").arg(++serial, 4, 10, QLatin1Char('0')) << ' ' << fields.mid(4).join(QLatin1Char(' '))
        << '\n';
  }
  log << "END-OF-LOG:\n";
  return path;
}

// Measured with scripts/prefill_share.py: 53,753 of 56,529 (95.1%) on the 111
// logs of both folders; the rest are mostly stations away from their district.
constexpr double kFloor = 0.95;

TEST(Prefill, RealLogsGetTheSentOblastFromTheDirectory) {
  const QString cty = QStringLiteral("/usr/share/hamradio-files/cty.dat");
  if (!QFile::exists(cty)) GTEST_SKIP() << cty.toStdString() << " is not installed";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  env.insert(QStringLiteral("TMPDIR"), home.path());

  QStringList logs;
  const QDir whole(QStringLiteral(RDXC_REAL_LOGS));
  for (const QString& log : whole.entryList({QStringLiteral("*.log")}, QDir::Files)) logs << whole.filePath(log);
  const qsizetype wholeLogs = logs.size();
  const QDir received(QStringLiteral(RDXC_RECEIVED_LOGS));
  for (const QString& extract : received.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
    logs << CabrilloOfReceived(received.filePath(extract), home.path());
    ASSERT_FALSE(logs.back().isEmpty()) << extract.toStdString();
  }
  ASSERT_GT(wholeLogs, 0) << "no whole logs";
  ASSERT_GT(logs.size(), wholeLogs) << "no received halves";
  // A few replays at a time: each is one process over one log.
  constexpr qsizetype kAtOnce = 8;
  long long russian = 0, missed = 0;
  for (qsizetype first = 0; first < logs.size(); first += kAtOnce) {
    std::vector<std::unique_ptr<QProcess>> hosts;
    for (qsizetype i = first; i < std::min(first + kAtOnce, logs.size()); ++i) {
      hosts.push_back(std::make_unique<QProcess>());
      hosts.back()->setProcessEnvironment(env);
      hosts.back()->setWorkingDirectory(home.path());
      hosts.back()->start(QStringLiteral(RDXC_HOST), {QStringLiteral("replay"), logs[i], QStringLiteral("--json")});
    }
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      QProcess& host = *hosts[i];
      SCOPED_TRACE(logs[first + static_cast<qsizetype>(i)].toStdString());
      ASSERT_TRUE(host.waitForFinished(-1));
      ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
      const QJsonObject result = QJsonDocument::fromJson(host.readAllStandardOutput()).object();
      ASSERT_TRUE(result.contains(QStringLiteral("russian_qsos")));
      russian += result[QStringLiteral("russian_qsos")].toInteger();
      missed += result[QStringLiteral("exchange_mismatches")].toArray().size();
    }
  }
  ASSERT_GT(russian, 0);
  EXPECT_GE(static_cast<double>(russian - missed) / russian, kFloor)
      << russian - missed << " of " << russian << " pre-filled with the code sent";
}

}  // namespace
