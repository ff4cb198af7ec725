// The oblast pre-fill on the real 2026 logs, end to end: rdxc-host replays
// each log through the built plug-in with data/Russia.DOM beside it, and the
// QSOs with Russian stations whose pre-fill is not the code they sent stay
// below what was measured when the directory took its present form.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Measured with scripts/prefill_share.py: 3058 of 3309 (92.4%) on the logs of
// tests/data/real-logs; the rest are mostly stations away from their district.
constexpr double kFloor = 0.92;

TEST(Prefill, RealLogsGetTheSentOblastFromTheDirectory) {
  const QString cty = QStringLiteral("/usr/share/hamradio-files/cty.dat");
  if (!QFile::exists(cty)) GTEST_SKIP() << cty.toStdString() << " is not installed";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
  env.insert(QStringLiteral("TMPDIR"), home.path());

  const QStringList logs = QDir(QStringLiteral(RDXC_REAL_LOGS)).entryList({QStringLiteral("*.log")}, QDir::Files);
  ASSERT_FALSE(logs.isEmpty());
  long long russian = 0, missed = 0;
  for (const QString& log : logs) {
    SCOPED_TRACE(log.toStdString());
    QProcess host;
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(home.path());
    host.start(QStringLiteral(RDXC_HOST),
               {QStringLiteral("replay"), QStringLiteral(RDXC_REAL_LOGS) + "/" + log, QStringLiteral("--json")});
    ASSERT_TRUE(host.waitForFinished(-1));
    ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(host.readAllStandardOutput()).object();
    ASSERT_TRUE(result.contains(QStringLiteral("russian_qsos")));
    russian += result[QStringLiteral("russian_qsos")].toInteger();
    missed += result[QStringLiteral("exchange_mismatches")].toArray().size();
  }
  ASSERT_GT(russian, 0);
  EXPECT_GE(static_cast<double>(russian - missed) / russian, kFloor)
      << russian - missed << " of " << russian << " pre-filled with the code sent";
}

}  // namespace
