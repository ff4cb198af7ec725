#include "readfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rdxc::host {
namespace {

// An open descriptor, closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// Opens path when it is a regular file and gives its size. O_NONBLOCK: a
// FIFO must not keep the open waiting for a writer.
int OpenRegular(const std::string& path, std::uint64_t* size, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error) *error = path + ": cannot open: " + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = path + ": cannot read: " + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = path + ": cannot open: " + std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    problem = path + ": cannot read: not a regular file";
  }
  if (!problem.empty()) {
    ::close(fd);
    if (error) *error = problem;
    return -1;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return fd;
}

// Appends to out what the file holds, up to limit bytes in all. The buffer
// reserved for the file's size is filled in place; only a file that grew
// while it was read makes it grow.
bool ReadUpTo(int fd, std::string& out, std::uint64_t limit, const std::string& path, std::string* error) {
  char spill[1 << 16];
  while (out.size() < limit) {
    const std::uint64_t room = limit - out.size();
    const std::size_t free = out.capacity() - out.size();
    const bool inPlace = free > 0;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(inPlace ? free : sizeof spill, room));
    const std::size_t at = out.size();
    if (inPlace) out.resize(at + want);
    const ssize_t got = ::read(fd, inPlace ? out.data() + at : spill, want);
    const int reason = errno;
    if (inPlace) out.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && reason == EINTR) continue;
    if (got < 0) {
      if (error) *error = path + ": cannot read: " + std::strerror(reason);
      return false;
    }
    if (got == 0) break;
    if (!inPlace) out.append(spill, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string* error) {
  std::uint64_t size = 0;
  const Descriptor fd(OpenRegular(path, &size, error));
  if (fd.get() < 0) return std::nullopt;
  const std::string tooLarge = path + ": cannot read: larger than " + Megabytes(maxBytes);
  if (size > maxBytes) {
    if (error) *error = tooLarge;
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  // One byte past the limit tells a file that grew beyond it.
  if (!ReadUpTo(fd.get(), bytes, maxBytes + 1, path, error)) return std::nullopt;
  if (bytes.size() > maxBytes) {
    if (error) *error = tooLarge;
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t count, std::string* error) {
  std::uint64_t size = 0;
  const Descriptor fd(OpenRegular(path, &size, error));
  if (fd.get() < 0) return std::nullopt;
  std::string bytes;
  if (!ReadUpTo(fd.get(), bytes, count, path, error)) return std::nullopt;
  return bytes;
}

}  // namespace rdxc::host
