#include "directory.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

// Calls visit with each line of bytes, in order, by the directory's rules.
template <class Visit>
void ForEachLine(std::string_view bytes, Visit&& visit) {
  std::size_t at = 0;
  const std::size_t end = bytes.size();
  while (at < end && bytes[at] != '\0') {
    const std::size_t start = at;
    while (at < end && bytes[at] != '\r' && bytes[at] != '\n' && bytes[at] != '\0') ++at;
    visit(bytes.substr(start, at - start));
    if (at < end && bytes[at] == '\r') ++at;
    if (at < end && bytes[at] == '\n') ++at;
  }
}

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<std::string_view> SplitDirectoryLines(std::string_view bytes) {
  // Counted first, so that the list takes exactly its room: a text of line
  // breaks only is a line per byte.
  std::size_t count = 0;
  ForEachLine(bytes, [&count](std::string_view) { ++count; });
  std::vector<std::string_view> lines;
  lines.reserve(count);
  ForEachLine(bytes, [&lines](std::string_view line) { lines.push_back(line); });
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

std::string ReadDirectoryText(const std::string& path) {
  // Non-blocking, so that a pipe put at the path cannot hold up the open; the
  // file's kind is then taken from what was opened, not from a look before.
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.fd() < 0) return {};
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::string text;
  // The size is only a hint: the file may change while it is read.
  text.reserve(std::min(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), kLargestDirectory));
  char chunk[64 * 1024];
  for (;;) {
    // One byte past the limit is enough to know the text is too long.
    const std::size_t wanted = std::min(sizeof chunk, kLargestDirectory + 1 - text.size());
    const ssize_t n = ::read(file.fd(), chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    // A read error part-way leaves a partial text; better no directory than
    // a directory that silently lacks its end.
    if (n < 0) return {};
    if (n == 0) return text;
    const std::string_view read(chunk, static_cast<std::size_t>(n));
    const std::size_t nul = read.find('\0');
    text.append(read.substr(0, nul));
    if (text.size() > kLargestDirectory) return {};
    if (nul != std::string_view::npos) return text;
  }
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

OblastDirectory::OblastDirectory(std::string text) {
  text.resize(std::min(text.size(), text.find('\0')));
  text.shrink_to_fit();
  text_ = std::make_shared<const std::string>(std::move(text));
  lines_ = SplitDirectoryLines(*text_);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // try_emplace keeps the entry already there: the first line in the file wins.
    firstLine_.try_emplace(line.substr(0, equals), i);
  }
}

std::string_view OblastDirectory::LookupOblast(std::string_view mainPrefix) const {
  const auto found = firstLine_.find(mainPrefix);
  if (found == firstLine_.end()) return {};
  const std::string_view line = lines_[found->second];
  return line.substr(line.find('=') + 1);
}

OblastDirectory LoadDirectory(const std::string& path) { return OblastDirectory(ReadDirectoryText(path)); }

std::vector<std::string> OblastCaptions(const std::vector<std::string_view>& lines) {
  std::vector<std::string> captions;
  for (const std::string_view line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    captions.emplace_back(TrimControl(line.substr(equals + 1, kCaptionLength)));
  }
  return captions;
}

}  // namespace rdxc
