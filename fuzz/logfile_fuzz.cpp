// The host's log reader on any bytes, through a real file as the host reads
// it. Nothing may crash, and whatever comes back must be well-formed: a
// fatal error names the file, every error "FILE:LINE: what" with a line of
// the file and no control byte, and every QSO carries a line of the file, a
// known band and mode, a real date and time, an upper-case call and texts
// that fit the plug-in's record.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "logfile.h"

#ifndef RDXC_FUZZ_LOG_SUFFIX
#define RDXC_FUZZ_LOG_SUFFIX ".log"
#endif

namespace {

std::string& FilePath() {
  static std::string path = (std::filesystem::temp_directory_path() /
                             ("rdxc-fuzz-log-" + std::to_string(::getpid()) + RDXC_FUZZ_LOG_SUFFIX))
                                .string();
  return path;
}

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "log reader check failed: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

bool Digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view digits) { return std::stoi(std::string(digits)); }

void CheckError(const std::string& error, const std::string& path, int lines) {
  const std::string head = path + ":";
  if (error.rfind(head, 0) != 0) Fail("error does not start with the file name", error);
  const std::size_t colon = error.find(':', head.size());
  if (colon == std::string::npos) Fail("error without a line", error);
  const std::string_view line = std::string_view(error).substr(head.size(), colon - head.size());
  if (!Digits(line) || line.size() > 9 || line[0] == '0') Fail("error line is not a number", error);
  if (Number(line) < 1 || Number(line) > lines) Fail("error line outside the file", error);
  if (error.compare(colon, 2, ": ") != 0 || error.size() <= colon + 2) Fail("error without a text", error);
  // One error, one line of output, and nothing that drives a terminal.
  for (char c : std::string_view(error).substr(head.size()))
    if (static_cast<unsigned char>(c) < 32 || c == 127) Fail("error holds a control byte", error);
}

void CheckQso(const rdxc::host::LogQso& qso, int lines) {
  static const std::set<std::string> kBands = {"1.8", "3.5", "7", "10", "14", "18", "21", "24", "28"};
  static const std::set<std::string> kModes = {"CW", "PH", "RY", "DG"};
  if (qso.line < 1 || qso.line > lines) Fail("QSO line outside the file", std::to_string(qso.line));
  if (qso.call.empty()) Fail("QSO without a call");
  for (char c : qso.call)
    if (c >= 'a' && c <= 'z') Fail("call not in capitals", qso.call);
  if (!kBands.count(qso.band)) Fail("unknown band", qso.band);
  if (!kModes.count(qso.mode)) Fail("unknown mode", qso.mode);
  const std::string& d = qso.date;
  if (d.size() != 10 || d[4] != '-' || d[7] != '-' || !Digits(d.substr(0, 4)) || !Digits(d.substr(5, 2)) ||
      !Digits(d.substr(8, 2)))
    Fail("bad date", d);
  const int month = Number(d.substr(5, 2));
  const int day = Number(d.substr(8, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) Fail("date out of range", d);
  const std::string& t = qso.time;
  if (t.size() != 4 || !Digits(t) || Number(t.substr(0, 2)) > 23 || Number(t.substr(2, 2)) > 59)
    Fail("bad time", t);
  if (!std::isfinite(qso.khz) || qso.khz <= 0) Fail("bad frequency", std::to_string(qso.khz));
  for (const std::string* text : {&qso.call, &qso.sentExchange, &qso.receivedExchange})
    if (text->size() > rdxc::host::kMaxTextBytes) Fail("text longer than a record field", *text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The path first: it must outlive the handler that removes the file.
  FilePath();
  std::atexit([] { std::filesystem::remove(FilePath()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream file(FilePath(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A final line without a line end is a line too; a line ends in LF, CR LF
  // or a lone CR.
  int lines = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    lines += bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));

  std::string fatal;
  const std::optional<rdxc::host::LogFile> log = rdxc::host::ReadLogFile(FilePath(), &fatal);
  if (!log) {
    if (fatal != FilePath() + ": not a Cabrillo or ADIF log") Fail("unexpected fatal error", fatal);
    return 0;
  }
  if (!fatal.empty()) Fail("fatal error set on success", fatal);
  if (log->format != "cabrillo" && log->format != "adif") Fail("unknown format", log->format);
  for (char c : log->myCall)
    if (c >= 'a' && c <= 'z') Fail("own call not in capitals", log->myCall);
  if (log->claimedScore && *log->claimedScore < 0) Fail("negative claimed score");
  if (log->myCall.size() > rdxc::host::kMaxTextBytes) Fail("own call longer than a record field", log->myCall);
  if (log->errors.size() > rdxc::host::kListedErrors) Fail("more errors listed than the limit");
  if (log->unlistedErrors > 0 && log->errors.size() != rdxc::host::kListedErrors)
    Fail("errors unlisted below the limit");
  for (const std::string& error : log->errors) CheckError(error, FilePath(), lines);
  for (const rdxc::host::LogQso& qso : log->qsos) CheckQso(qso, lines);
  return 0;
}
