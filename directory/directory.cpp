#include "directory.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "text.h"

namespace rdxc {

namespace {

constexpr std::string_view kDirectoryFile = "Plugins/Russia.DOM";
constexpr std::size_t kCaptionLength = 4;

std::string ExecutablePath() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink does not say when it cut the path; a full buffer may have.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::vector<std::string> SplitDirectoryLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const std::size_t end = bytes.size();
  while (at < end && bytes[at] != '\0') {
    const std::size_t start = at;
    while (at < end && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '\0') ++at;
    lines.emplace_back(bytes.substr(start, at - start));
    if (at < end && bytes[at] == '\r') ++at;
    if (at < end && bytes[at] == '\n') ++at;
  }
  return lines;
}

std::string HostDirectoryPath() {
  const std::string exe = ExecutablePath();
  const std::size_t slash = exe.rfind('/');
  // Without a folder in the path the file name stands alone, as it would
  // relative to the current folder.
  std::string path = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
  path += kDirectoryFile;
  return path;
}

std::vector<std::string> LoadDirectoryLines(const std::string& path) {
  std::error_code error;
  // Only a regular file: a folder is "no directory", and a pipe or a device
  // at the path could block or never end.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string bytes;
  char chunk[64 * 1024];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
    bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
  // A read error part-way leaves a partial text; better no directory than a
  // directory that silently lacks its end.
  if (file.bad()) return {};
  return SplitDirectoryLines(bytes);
}

std::size_t OblastDirectory::FoldedHash::operator()(std::string_view text) const {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : text) {
    hash ^= static_cast<unsigned char>(UpperByte(c));
    hash *= 1099511628211ull;
  }
  return static_cast<std::size_t>(hash);
}

bool OblastDirectory::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  // Directory names are Latin letters, digits and "/": ASCII folding is theirs.
  return EqualsIgnoreCase(a, b);
}

OblastDirectory::OblastDirectory(std::vector<std::string> lines) : lines_(std::move(lines)) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // try_emplace keeps the entry already there: the first line in the file wins.
    firstLine_.try_emplace(std::string(line.substr(0, equals)), i);
  }
}

std::string_view OblastDirectory::LookupOblast(std::string_view mainPrefix) const {
  const auto found = firstLine_.find(mainPrefix);
  if (found == firstLine_.end()) return {};
  const std::string_view line = lines_[found->second];
  return line.substr(line.find('=') + 1);
}

std::vector<std::string> OblastCaptions(const std::vector<std::string>& lines) {
  std::vector<std::string> captions;
  for (const std::string& text : lines) {
    const std::string_view line = text;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    captions.emplace_back(TrimControl(line.substr(equals + 1, kCaptionLength)));
  }
  return captions;
}

}  // namespace rdxc
