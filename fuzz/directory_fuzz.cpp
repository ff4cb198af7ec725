// The oblast directory reader: any bytes as the file's content. The lines,
// the prefix lookup and the oblast window's captions must equal what the
// plain restatements in reference.h give, and reading the same bytes from a
// file must give the same lines as splitting them (none beyond the limit).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "directory.h"
#include "reference.h"

namespace {

std::string& FilePath() {
  static std::string path =
      (std::filesystem::temp_directory_path() / ("rdxc-fuzz-directory-" + std::to_string(::getpid()) + ".DOM"))
          .string();
  return path;
}

[[noreturn]] void Fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "directory check failed: %s [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string SwapCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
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
  const std::vector<std::string_view> views = rdxc::SplitDirectoryLines(bytes);
  const std::vector<std::string> lines(views.begin(), views.end());
  if (lines != rdxc::fuzz::DirectoryLines(bytes)) Fail("SplitDirectoryLines differs from the reference");

  {
    std::ofstream file(FilePath(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  const bool fits = text.size() <= rdxc::kLargestDirectory;
  if (rdxc::ReadDirectoryText(FilePath()) != (fits ? text : std::string_view()))
    Fail("ReadDirectoryText is not the text before the first NUL");
  const rdxc::OblastDirectory loaded = rdxc::LoadDirectory(FilePath());
  if (fits ? loaded.lines() != views : !loaded.lines().empty())
    Fail("LoadDirectory differs from SplitDirectoryLines");

  if (rdxc::OblastCaptions(views) != rdxc::fuzz::OblastCaptions(lines))
    Fail("OblastCaptions differs from the reference");

  // Ask for the names the file holds, in both letter cases and with a blank
  // more, for a few that it need not hold, and for the text of each line.
  std::vector<std::string> prefixes = {"", " ", "UA3A", "ua3a", "=", "UA9C"};
  const std::size_t step = lines.size() / 48 + 1;
  for (std::size_t i = 0; i < lines.size(); i += step) {
    const std::string& line = lines[i];
    const std::string name = line.substr(0, line.find('='));
    prefixes.push_back(name);
    prefixes.push_back(SwapCase(name));
    prefixes.push_back(name + " ");
    if (!name.empty()) prefixes.push_back(name.substr(1));
  }
  const rdxc::OblastDirectory directory{std::string(bytes)};
  if (directory.lines() != views) Fail("OblastDirectory changed its lines");
  for (const std::string& prefix : prefixes) {
    const std::string_view found = directory.LookupOblast(prefix);
    if (found != rdxc::fuzz::LookupOblast(lines, prefix)) Fail("LookupOblast differs from the reference", prefix);
  }
  return 0;
}
