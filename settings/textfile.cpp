#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace rdxc {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Closes a descriptor at the end of a scope, keeping errno as it was.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      const int saved = errno;
      ::close(fd_);
      errno = saved;
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; returns false (errno set) when the close reports an error.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string KindError(mode_t mode) { return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file"; }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes folder and the folders above it that are missing.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info;
  if (::stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  const std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::string TemporarySuffix() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

TextFileRead ReadTextFile(const std::string& path, std::size_t limit) {
  TextFileRead result;
  // Not blocking: a FIFO at the path must not wait for a writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    result.status = errno == ENOENT ? TextFileRead::Status::kMissing : TextFileRead::Status::kFailed;
    if (errno != ENOENT) result.error = ErrorText(errno);
    return result;
  }
  result.status = TextFileRead::Status::kFailed;
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) {
    result.error = ErrorText(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = KindError(info.st_mode);
    return result;
  }
  const std::string tooLong = "it is longer than " + std::to_string(limit) + " bytes";
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    result.error = tooLong;
    return result;
  }
  // The size is a first guess: the file may grow while it is read.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > limit) {
        result.error = tooLong;
        return result;
      }
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
    }
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = ErrorText(errno);
      return result;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > limit) {
    result.error = tooLong;
    return result;
  }
  bytes.resize(filled);
  result.status = TextFileRead::Status::kRead;
  result.bytes = std::move(bytes);
  return result;
}

std::string ReplaceTextFile(const std::string& path, std::span<const std::string_view> pieces) {
  std::string target = path;
  struct stat old;
  bool exists = false;
  if (::lstat(path.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode)) {
      // Keep the link: replace the file it names.
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
      if (!real) return ErrorText(errno);
      target = real.get();
      if (::stat(target.c_str(), &old) != 0) return ErrorText(errno);
    }
    if (!S_ISREG(old.st_mode)) return KindError(old.st_mode);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return ErrorText(errno);
    exists = true;
  } else if (errno != ENOENT) {
    return ErrorText(errno);
  }
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash == 0 ? 1 : slash);
  if (!exists && !MakeFolders(folder)) return ErrorText(errno);

  std::string temporary;
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    temporary = target + TemporarySuffix();
    // 0666 less the umask, as any new file of the user's.
    created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (created < 0 && errno != EEXIST) return ErrorText(errno);
  }
  if (created < 0) return ErrorText(EEXIST);
  Descriptor fd(created);
  const auto fail = [&temporary]() {
    const std::string error = ErrorText(errno);
    ::unlink(temporary.c_str());
    return error;
  };
  if (exists) {
    // Only a process allowed to give files away can keep another owner; the
    // file is still the user's to read and write either way. The owner goes
    // first: a change of owner may clear mode bits.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail();
  }
  for (std::string_view piece : pieces)
    if (!WriteAll(fd.get(), piece)) return fail();
  if (::fsync(fd.get()) != 0 || !fd.Close()) return fail();
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail();
  return {};
}

}  // namespace rdxc
