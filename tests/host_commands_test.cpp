// The command line of rdxc-host: each command's own help, the version, the
// option checks, and the grid printed with zeros for a band without QSOs.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

#include "support/host_process.h"

namespace {

using rdxc::test::HostRun;

const QString kHost = QStringLiteral(RDXC_HOST);
const QString kHostData = QStringLiteral(RDXC_HOST_DATA);
const QString kExcerpt = QStringLiteral(RDXC_CTY_EXCERPT);

class CommandLineTest : public rdxc::test::HostProcessTest {
 protected:
  HostRun Host(const QStringList& arguments) const { return Run(kHost, arguments); }
};

struct HelpCase {
  const char* command;
  std::vector<const char*> has;      // options and exit codes of its own
  std::vector<const char*> hasNot;   // options of other commands
};

const HelpCase kHelpCases[] = {
    {"score",
     {"usage: rdxc-host score LOG", "--png <DIR>", "--json", "--qsos <FORMAT>", "--db <FILE>", "  1  no log"},
     {"--header", "--output", "  3  ", "  4  "}},
    {"check",
     {"usage: rdxc-host check LOG", "--json", "--qsos <FORMAT>", "FILE:LINE: warning|error",
      "  4  the log is scored and has findings of severity error"},
     {"--png", "--header"}},
    {"replay",
     {"usage: rdxc-host replay LOG", "--json", "  3  replay and recount disagree"},
     {"--png", "--header", "  4  "}},
    {"cabrillo",
     {"usage: rdxc-host cabrillo LOG", "-o, --output <FILE>", "--header <TAG: VALUE>", "CONTEST: RDXC"},
     {"--png", "--json", "--qsos"}},
    {"gui", {"usage: rdxc-host gui [LOG]", "--my-call <CALL>", "  1  no display"}, {"--png", "--json", "--header"}},
};

class HelpTest : public CommandLineTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, EachCommandTellsItsOwnOptionsAndExitCodes) {
  const HelpCase& c = GetParam();
  const QString command = QString::fromLatin1(c.command);
  const HostRun help = Host({command, QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
  EXPECT_TRUE(help.out.contains(QStringLiteral("Exit codes:"))) << help.out.toStdString();
  for (const char* part : c.has)
    EXPECT_TRUE(help.out.contains(QLatin1String(part))) << part << "\n" << help.out.toStdString();
  for (const char* part : c.hasNot)
    EXPECT_FALSE(help.out.contains(QLatin1String(part))) << part << "\n" << help.out.toStdString();
  // The same from "help COMMAND", "-h", and with a LOG given.
  EXPECT_EQ(Host({QStringLiteral("help"), command}).out, help.out);
  EXPECT_EQ(Host({command, QStringLiteral("-h")}).out, help.out);
  EXPECT_EQ(Host({command, kHostData + "/small.cbr", QStringLiteral("--help")}).out, help.out);
}

INSTANTIATE_TEST_SUITE_P(Commands, HelpTest, ::testing::ValuesIn(kHelpCases),
                         [](const auto& info) { return std::string(info.param.command); });

TEST_F(CommandLineTest, ProgramHelpListsEveryCommand) {
  const HostRun help = Host({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"  score ", "  check ", "  replay ", "  cabrillo ", "  gui ", "  help "})
    EXPECT_TRUE(help.out.contains(QLatin1String(command))) << command << "\n" << help.out.toStdString();
  EXPECT_EQ(Host({QStringLiteral("help")}).out, help.out);
}

TEST_F(CommandLineTest, VersionIsTheProjects) {
  const HostRun run = Host({QStringLiteral("--version")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, QStringLiteral("rdxc-host " RDXC_VERSION "\n"));
}

struct UsageCase {
  const char* name;
  QStringList arguments;
  const char* message;
};

const UsageCase kUsageCases[] = {
    {"QsosFormat", {"score", RDXC_HOST_DATA "/small.cbr", "--qsos", "xml"}, "--qsos takes csv or json, not 'xml'"},
    {"QsosAndJson", {"check", RDXC_HOST_DATA "/small.cbr", "--qsos", "csv", "--json"}, "--qsos and --json"},
    {"QsosWithGui", {"gui", "--qsos", "csv"}, "--qsos goes with score, check and replay only"},
    {"JsonWithCabrillo", {"cabrillo", RDXC_HOST_DATA "/small.cbr", "--json"}, "--json goes with score, check and replay only"},
    {"EmptyValue", {"score", RDXC_HOST_DATA "/small.cbr", "--lib="}, "--lib needs a value"},
    {"MissingValue", {"score", RDXC_HOST_DATA "/small.cbr", "--cty"}, "--cty needs a value"},
    {"TwoLogs", {"check", "a.cbr", "b.cbr"}, "one LOG at most, got 'b.cbr' too"},
    {"HelpOfNoCommand", {"help", "count"}, "unknown command 'count'"},
    {"NoCommand", {}, "no command given"},
};

class UsageTest : public CommandLineTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitsTwoWithTheReason) {
  const HostRun run = Host(GetParam().arguments);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.contains(QLatin1String(GetParam().message))) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arguments, UsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLineTest, BandsWithoutQsosPrintZeros) {
  // small.cbr has nothing on 160 m.
  const HostRun run = Host({QStringLiteral("score"), kHostData + "/small.cbr", QStringLiteral("--cty"), kExcerpt});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("\nBand    QSOs  Points  RU Oblast  DXCC\n"
                                              "160        0       0          0     0\n"
                                              "80         1       5          0     1\n")))
      << run.out.toStdString();
}

}  // namespace
