// The oblast directory reader: any bytes as the file's content. The lines,
// the prefix lookup and the oblast window's captions must equal what the
// plain restatements in reference.h give, and reading the same bytes from a
// file must give the same lines as splitting them (none beyond the limit),
// also when they end a file near the size limit.
#include <fcntl.h>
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
  std::atexit([] {
    std::filesystem::remove(FilePath());
    for (const std::size_t bound : {std::size_t{64 * 1024}, rdxc::kLargestDirectory})
      std::filesystem::remove(FilePath() + "." + std::to_string(bound));
  });
  return 0;
}

namespace {

// The reader at its bounds: an input that starts with 1 or 2 is the end of
// a file whose first line fills it up to near 64 KiB (where reads of the file
// split) or near the size limit; its second byte moves that end by -128 to
// +127 bytes. The text read must be the file's up to its first NUL, or none
// when that is longer than the limit. (Its lines are checked on the short
// inputs: splitting a long first line on every run would slow them down.)
struct BoundFile {
  std::string path;
  std::string head;  // the bytes up to 256 before the bound, written once
};

BoundFile& BoundFileFor(std::size_t bound) {
  static BoundFile files[2];
  BoundFile& file = files[bound == rdxc::kLargestDirectory ? 1 : 0];
  if (file.path.empty()) {
    file.path = FilePath() + "." + std::to_string(bound);
    file.head.assign(bound - 256, 'X');
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(file.head.data(), static_cast<std::streamsize>(file.head.size()));
  }
  return file;
}

void CheckAtTheBounds(std::string_view bytes) {
  if (bytes.size() < 2 || (bytes[0] != 1 && bytes[0] != 2)) return;
  const std::size_t bound = bytes[0] == 1 ? 64 * 1024 : rdxc::kLargestDirectory;
  const BoundFile& file = BoundFileFor(bound);
  // Only the end changes from run to run: the rest of the first line, its
  // break and the input.
  std::string tail(127 + static_cast<unsigned char>(bytes[1]), 'X');
  tail += '\n';
  tail.append(bytes.substr(2));
  const int fd = ::open(file.path.c_str(), O_WRONLY);
  const auto at = static_cast<off_t>(file.head.size());
  if (fd < 0 || ::pwrite(fd, tail.data(), tail.size(), at) != static_cast<ssize_t>(tail.size()) ||
      ::ftruncate(fd, at + static_cast<off_t>(tail.size())) != 0)
    Fail("cannot write the file at the bounds");
  ::close(fd);
  const std::string_view end = std::string_view(tail).substr(0, tail.find('\0'));
  const bool fits = file.head.size() + end.size() <= rdxc::kLargestDirectory;
  const std::string read = rdxc::ReadDirectoryText(file.path);
  if (fits ? read.size() != file.head.size() + end.size() || read.compare(0, file.head.size(), file.head) != 0 ||
                 std::string_view(read).substr(file.head.size()) != end
           : !read.empty())
    Fail("ReadDirectoryText at the bounds is not the text before the first NUL");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckAtTheBounds(bytes);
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
