// The host's log and country readers against input that is hostile or just
// odd: files that are not regular files or are too large, lone CR line ends,
// NUL bytes, ADIF lengths of any size or running into the next record, junk
// by the million, and log text that would drive a terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "country.h"
#include "logfile.h"
#include "readfile.h"

namespace rdxc::host {
namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  const fs::path folder = fs::path(testing::TempDir()) / "hostlog-input";
  fs::create_directories(folder);
  return folder;
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const fs::path path = Folder() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return path.string();
}

// A FIFO nobody writes to: a reader that opened it for reading would wait.
std::string MakeFifo(const std::string& name) {
  const fs::path path = Folder() / name;
  fs::remove(path);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path.string();
}

const char kHead[] = "START-OF-LOG: 3.0\nCALLSIGN: DL1ABC\n";
const char kUa3abc[] = "QSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA";
const char kRa9cx[] = "QSO: 7002 CW 2026-03-21 1201 DL1ABC 599 0002 RA9CX 599 NS";
const char kAdifTail[] = "<BAND:3>20m<MODE:2>CW<QSO_DATE:8>20260321<TIME_ON:4>1200<EOR>";

std::vector<std::string> Calls(const LogFile& log) {
  std::vector<std::string> calls;
  for (const LogQso& qso : log.qsos) calls.push_back(qso.call + "@" + std::to_string(qso.line) + " " + qso.band);
  return calls;
}

// ---------------------------------------------------------------- what is read at all

struct NotAFileCase {
  const char* name;
  std::string path;
  const char* error;  // after "PATH: "
};

TEST(BoundedRead, OnlyRegularFilesAreReadAndNothingWaits) {
  const NotAFileCase cases[] = {
      {"endless device", "/dev/zero", "cannot read: not a regular file"},
      {"FIFO without a writer", MakeFifo("log.fifo"), "cannot read: not a regular file"},
      {"folder", Folder().string(), "cannot open: Is a directory"},
  };
  for (const NotAFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ReadLogFile(c.path, &error));
    EXPECT_EQ(error, c.path + ": " + c.error);
    EXPECT_FALSE(CountryFile::Load(c.path, &error));
    EXPECT_EQ(error, c.path + ": " + c.error);
  }
}

TEST(BoundedRead, FileBeyondTheLimitIsRefusedUnread) {
  // Sparse: the size is there, the bytes need not be.
  const std::string path = WriteFile("huge.cbr", kHead);
  fs::resize_file(path, kMaxLogFileBytes + 1);
  std::string error;
  EXPECT_FALSE(ReadLogFile(path, &error));
  EXPECT_EQ(error, path + ": cannot read: larger than 256 MB");

  const std::string cty = WriteFile("huge.dat", "");
  fs::resize_file(cty, kMaxCountryFileBytes + 1);
  EXPECT_FALSE(CountryFile::Load(cty, &error));
  EXPECT_EQ(error, cty + ": cannot read: larger than 16 MB");
}

TEST(BoundedRead, FileAtTheLimitIsReadWhole) {
  const std::string path = WriteFile("limit.bin", "abc");
  EXPECT_EQ(ReadWholeFile(path, 3, nullptr), "abc");
  std::string error;
  EXPECT_FALSE(ReadWholeFile(path, 2, &error));
  EXPECT_EQ(error, path + ": cannot read: larger than 0 MB");
  EXPECT_EQ(ReadFileStart(path, 2, nullptr), "ab");
  EXPECT_EQ(ReadFileStart(path, 16, nullptr), "abc");
}

// ---------------------------------------------------------------- line ends and NUL

struct LineEndCase {
  const char* name;
  std::string text;
  std::vector<std::string> calls;  // CALL@LINE BAND
};

TEST(CabrilloLines, EveryKindOfLineEndIsALineEnd) {
  const std::string head = "START-OF-LOG: 3.0";
  const LineEndCase cases[] = {
      {"lone CR", head + "\r" + kUa3abc + "\r" + kRa9cx + "\r", {"UA3ABC@2 14", "RA9CX@3 7"}},
      {"lone CR without a last one", head + "\r" + kUa3abc + "\r" + kRa9cx, {"UA3ABC@2 14", "RA9CX@3 7"}},
      {"CR LF", head + "\r\n" + kUa3abc + "\r\n" + kRa9cx + "\r\n", {"UA3ABC@2 14", "RA9CX@3 7"}},
      {"mixed", head + "\n" + kUa3abc + "\r\r\n" + kRa9cx + "\n", {"UA3ABC@2 14", "RA9CX@4 7"}},
      {"CR-only log without START-OF-LOG", std::string(kUa3abc) + "\r" + kRa9cx + "\r", {"UA3ABC@1 14", "RA9CX@2 7"}},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile("ends.cbr", c.text);
    std::string fatal;
    const std::optional<LogFile> log = ReadLogFile(path, &fatal);
    ASSERT_TRUE(log) << fatal;
    EXPECT_EQ(log->format, "cabrillo");
    EXPECT_EQ(Calls(*log), c.calls);
    EXPECT_TRUE(log->errors.empty()) << log->errors.front();
  }
}

TEST(AdifLines, LoneCrCountsLinesForTheErrors) {
  const std::string path =
      WriteFile("ends.adi", std::string("<EOH>\r<CALL:6>UA3ABC") + kAdifTail + "\r\r<CALL:4>W1AW<BAND:3>60m<EOR>\r");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(Calls(*log), std::vector<std::string>{"UA3ABC@2 14"});
  EXPECT_EQ(log->errors, std::vector<std::string>{path + ":4: unknown band '60m'"});
}

struct NulCase {
  const char* name;
  const char* file;
  std::string text;
  std::vector<std::string> calls;
  std::vector<std::string> errors;  // after "PATH"
};

TEST(NulByte, IsReportedByItsLineAndTheRestIsRead) {
  const std::string nul(1, '\0');
  const NulCase cases[] = {
      {"in a Cabrillo QSO line", "nul.cbr",
       std::string(kHead) + kUa3abc + "\nQSO: 7002 CW 2026-03-21 1201 DL1ABC 599 0002 RA9CX 599 N" + nul + "S\n" +
           "QSO: 21002 CW 2026-03-21 1202 DL1ABC 599 0003 RA2FA 599 KA\n",
       {"UA3ABC@3 14", "RA2FA@5 21"},
       {":4: NUL byte in the line"}},
      {"a Cabrillo file padded with NULs", "padded.cbr", std::string(kHead) + kUa3abc + "\n" + std::string(4096, '\0'),
       {"UA3ABC@3 14"},
       {":4: NUL byte in the line"}},
      {"in an ADIF field", "nul.adi",
       "<EOH>\n<CALL:6>UA3ABC" + std::string(kAdifTail) + "\n<CALL:6>RA" + nul + "9CX" + kAdifTail + "\n<CALL:5>RA2FA" +
           kAdifTail + "\n",
       {"UA3ABC@2 14", "RA2FA@4 14"},
       {":3: NUL byte in field CALL"}},
      {"between ADIF fields", "between.adi", "<EOH>\n<CALL:6>UA3ABC" + nul + kAdifTail + "\n", {"UA3ABC@2 14"},
       {":2: NUL byte outside a field"}},
  };
  for (const NulCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(c.file, c.text);
    std::string fatal;
    const std::optional<LogFile> log = ReadLogFile(path, &fatal);
    ASSERT_TRUE(log) << fatal;
    EXPECT_EQ(Calls(*log), c.calls);
    std::vector<std::string> errors;
    for (const std::string& error : c.errors) errors.push_back(path + error);
    EXPECT_EQ(log->errors, errors);
  }
}

// ---------------------------------------------------------------- ADIF lengths

TEST(AdifLength, OfAnySizeIsHonouredExactly) {
  // The comment's data holds tags, which its length of seven digits steps over.
  const std::string comment = "<CALL:5>W1AAA<BAND:3>10m" + std::string(1'000'001 - 24, ' ');
  const std::string path = WriteFile(
      "long.adi", "<EOH>\n<CALL:6>UA3ABC<COMMENT:1000001>" + comment + kAdifTail + "\n" +
                      "<CALL:00000000000000000000005>RA9CX<BAND:3>40m<MODE:2>CW<QSO_DATE:8>20260321"
                      "<TIME_ON:4>1201<EOR>\n");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(Calls(*log), (std::vector<std::string>{"UA3ABC@2 14", "RA9CX@3 7"}));
  EXPECT_TRUE(log->errors.empty()) << log->errors.front();
}

TEST(AdifLength, BeyondAnyNumberRunsPastTheEnd) {
  const std::string path =
      WriteFile("endless.adi", "<EOH>\n<CALL:6>UA3ABC" + std::string(kAdifTail) + "\n<CALL:99999999999999999999999>W");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(Calls(*log), std::vector<std::string>{"UA3ABC@2 14"});
  EXPECT_EQ(log->errors, std::vector<std::string>{path + ":3: field CALL runs past the end of the file"});
}

TEST(AdifLength, RunningPastEorReportsItsOwnRecordAndReadsTheNext) {
  // W1AW's MODE claims 60 bytes, which run into K1AR's record.
  const std::string path = WriteFile(
      "overrun.adi", "<EOH>\n<CALL:4>W1AW <BAND:3>20m\n<MODE:60>CW <QSO_DATE:8>20260321 <TIME_ON:4>1200 <EOR>\n"
                     "<CALL:4>K1AR <BAND:3>40m <MODE:2>CW <QSO_DATE:8>20260321 <TIME_ON:4>1210 <EOR>\n");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->errors, std::vector<std::string>{path + ":2: field MODE runs past <EOR>"});
  EXPECT_EQ(Calls(*log), std::vector<std::string>{"K1AR@4 7"});
}

// ---------------------------------------------------------------- bounds on what is kept

TEST(ReadErrors, AreListedUpToTheirLimitAndCountedBeyond) {
  std::string text = kHead;
  for (int i = 0; i < 5000; ++i) text += "junk\n";
  text += std::string(kUa3abc) + "\n";
  const std::string path = WriteFile("junk.cbr", text);
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->errors.size(), kListedErrors);
  EXPECT_EQ(log->errors.front(), path + ":3: not a Cabrillo line");
  EXPECT_EQ(log->unlistedErrors, 5000 - kListedErrors);
  EXPECT_EQ(Calls(*log), std::vector<std::string>{"UA3ABC@5003 14"});
}

TEST(ReadLimits, TextsLongerThanTheRecordCarriesAreErrors) {
  const std::string call255(255, 'W');
  const std::string call256(256, 'W');
  const std::string path = WriteFile(
      "long.cbr", std::string("START-OF-LOG: 3.0\nCALLSIGN: ") + call256 + "\n" +
                      "QSO: 14002 CW 2026-03-21 1200 DL1ABC 599 0001 " + call255 + " 599 MA\n" +
                      "QSO: 14002 CW 2026-03-21 1201 DL1ABC 599 0002 " + call256 + " 599 MA\n" +
                      "QSO: 14002 CW 2026-03-21 1202 DL1ABC 599 0003 W1AW 599 " + std::string(300, '1') + "\n");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->errors, (std::vector<std::string>{path + ":2: CALLSIGN is longer than 255 bytes",
                                                   path + ":4: call is longer than 255 bytes",
                                                   path + ":5: received exchange is longer than 255 bytes"}));
  ASSERT_EQ(log->qsos.size(), 1u);
  EXPECT_EQ(log->qsos[0].call, call255);
  // The own call comes from the QSO lines then.
  EXPECT_EQ(log->myCall, "DL1ABC");
}

// ---------------------------------------------------------------- what reaches a terminal

TEST(ReadErrors, QuoteLogTextWithControlBytesWrittenOutAndCutShort) {
  const std::string path = WriteFile(
      "escape.cbr", std::string(kHead) + "QSO: 14002 \x1b[2J 2026-03-21 1200 DL1ABC 599 0001 UA3ABC 599 MA\n" +
                        "QSO: 14002 CW 2026-03-21 " + std::string(60, '9') + " DL1ABC 599 0001 UA3ABC 599 MA\n" +
                        "CLAIMED-SCORE: 12\x07" "34\n");
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->errors, (std::vector<std::string>{
                             path + ":3: unknown mode '\\x1B[2J'",
                             path + ":4: bad time '" + std::string(40, '9') + "...'",
                             path + ":5: bad claimed score '12\\x0734'",
                         }));
}

TEST(ReadErrors, AdifTagsWithControlBytesAreQuotedPrintable) {
  const std::string path =
      WriteFile("escape.adi", "<EOH>\n<CA\x1bLL>W1AW<EOR>\n<CALL:4>W1AW<BAND:5>\x1b]0;x" + std::string("<EOR>\n"));
  std::string fatal;
  const std::optional<LogFile> log = ReadLogFile(path, &fatal);
  ASSERT_TRUE(log) << fatal;
  EXPECT_EQ(log->errors, (std::vector<std::string>{path + ":2: bad tag '<CA\\x1BLL>'",
                                                   path + ":3: unknown band '\\x1B]0;x'"}));
}

TEST(CountryErrors, QuoteTheFileWithControlBytesWrittenOut) {
  std::string error;
  EXPECT_FALSE(
      CountryFile::Parse("Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,D\x1b[2J;\n", "cty.dat", &error));
  EXPECT_EQ(error, "cty.dat:2: bad prefix entry 'D\\x1B[2J'");
}

}  // namespace
}  // namespace rdxc::host
