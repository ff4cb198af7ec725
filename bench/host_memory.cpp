// rdxc_host_bench: the peak memory of `rdxc-host score` on generated logs of
// 20 MB and 200 MB, valid ones and junk, against its goal of 64 MB plus four
// times the log file's size (MB: 2^20 bytes). Each run is a child process whose peak resident
// memory comes from wait4, as /usr/bin/time reports it.
//
//   H1  peak resident memory of rdxc-host score LOG, against 64 MB + 4 x size
//
// Usage: rdxc_host_bench [--quick] [--only H1,...] [--work DIR]
//   --quick: the 20 MB logs only. Names in --only other than H1 are ignored,
//   so that bench/run.sh hands both programs the same list.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kMB = 1024.0 * 1024.0;

// A Cabrillo or ADIF log of about bytes: QSOs spread over the six bands with
// calls of several entities, Russian ones sending an oblast; or junk lines
// after a Cabrillo header, every one of them an error.
void WriteLog(const fs::path& path, const std::string& kind, std::size_t bytes) {
  static const char* const kPrefixes[] = {"UA3", "RA9", "DL", "OK", "UA1", "RW6", "K", "JA", "UA0", "9A"};
  static const int kKHz[] = {1830, 3550, 7020, 14020, 21030, 28030};
  static const char* const kAdifBands[] = {"160m", "80m", "40m", "20m", "15m", "10m"};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk;
  std::size_t written = 0;
  auto flush = [&] {
    out << chunk;
    written += chunk.size();
    chunk.clear();
  };
  const bool adif = kind == "adif-valid";
  chunk = adif ? "Generated for rdxc_host_bench\n<ADIF_VER:5>3.1.4 <EOH>\n" : "START-OF-LOG: 3.0\nCALLSIGN: DL9ZZ\n";
  for (std::size_t i = 0; written + chunk.size() < bytes; ++i) {
    if (kind == "cabrillo-junk") {
      chunk += "x\n";
    } else {
      const std::string prefix = kPrefixes[i % 10];
      std::string call = prefix;
      for (std::size_t rest = i / 10, letters = 0; letters < 3; ++letters, rest /= 26)
        call.push_back(static_cast<char>('A' + rest % 26));
      const bool russian = prefix[0] == 'U' || prefix[0] == 'R';
      const std::string exchange = russian ? std::string("MA") : std::to_string(1000 + i % 9000);
      const std::string serial = std::to_string(1 + i % 9999);
      char line[256];
      if (adif) {
        std::snprintf(line, sizeof line,
                      "<CALL:%zu>%s <BAND:%zu>%s <MODE:2>CW <QSO_DATE:8>20260321 <TIME_ON:4>1204 <RST_SENT:3>599 "
                      "<STX:%zu>%s <RST_RCVD:3>599 <SRX_STRING:%zu>%s <STATION_CALLSIGN:5>DL9ZZ <EOR>\n",
                      call.size(), call.c_str(), std::strlen(kAdifBands[i % 6]), kAdifBands[i % 6], serial.size(),
                      serial.c_str(), exchange.size(), exchange.c_str());
      } else {
        std::snprintf(line, sizeof line, "QSO: %5d CW 2026-03-21 1204 DL9ZZ         599 %-6s %-13s 599 %s\n",
                      kKHz[i % 6], serial.c_str(), call.c_str(), exchange.c_str());
      }
      chunk += line;
    }
    if (chunk.size() > (1 << 20)) flush();
  }
  if (!adif) chunk += "END-OF-LOG:\n";
  flush();
}

struct Run {
  int status = -1;
  long peakKB = 0;
  std::string out;
};

// Runs the program with arguments, its output into a file; the peak of its
// resident memory from wait4.
Run RunChild(const std::vector<std::string>& arguments, const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) throw std::runtime_error(arguments[0] + ": cannot start: " + std::strerror(failed));
  Run run;
  struct rusage usage {};
  if (wait4(pid, &run.status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  run.peakKB = usage.ru_maxrss;
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  run.out = text.str();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::set<std::string> only;
  fs::path work;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      quick = true;
    } else if (arg == "--only" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) only.insert(name);
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--only H1,...] [--work DIR]\n", argv[0]);
      return 2;
    }
  }
  if (!only.empty() && !only.count("H1")) return 0;
  if (work.empty()) work = fs::temp_directory_path();
  work /= "rdxc-host-bench-" + std::to_string(getpid());
  fs::create_directories(work);

  std::vector<std::size_t> sizes = {std::size_t{20} << 20, std::size_t{200} << 20};
  if (quick) sizes.resize(1);
  std::printf("\n| figure | log | peak | goal: 64 MB + 4 x size | ratio | result |\n|---|---|---:|---:|---:|---|\n");
  std::fflush(stdout);
  bool missed = false;
  for (std::size_t size : sizes) {
    for (const char* kind : {"cabrillo-junk", "cabrillo-valid", "adif-valid"}) {
      const fs::path log = work / (std::string(kind) + "-" + std::to_string(size >> 20) + "mb" +
                                   (std::string(kind).starts_with("adif") ? ".adi" : ".cbr"));
      std::fprintf(stderr, "  H1 %s: writing %s ...\n", kind, log.c_str());
      WriteLog(log, kind, size);
      const double megabytes = static_cast<double>(fs::file_size(log)) / kMB;
      std::fprintf(stderr, "  H1 %s: rdxc-host score ...\n", kind);
      const Run run = RunChild({RDXC_HOST, "score", log.string()}, work / "out.txt");
      fs::remove(log);
      const bool done = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
      const double peak = static_cast<double>(run.peakKB) / 1024.0;
      const double goal = 64 + 4 * megabytes;
      const bool ok = done && peak <= goal;
      missed = missed || !ok;
      // The second line of the output: "LOG: Cabrillo, N QSOs, ..."
      std::string summary = run.out.substr(std::min(run.out.size(), run.out.find('\n') + 1));
      summary = summary.substr(0, summary.find('\n'));
      std::fprintf(stderr, "  %s\n", summary.c_str());
      std::printf("| H1 rdxc-host score peak memory | %s %.0f MB | %.1f MB | %.1f MB | %.3f | %s |\n", kind, megabytes,
                  peak, goal, peak / goal, !done ? "FAILED RUN" : ok ? "ok" : "MISSED");
      std::fflush(stdout);
    }
  }
  fs::remove_all(work);
  return missed ? 1 : 0;
}
