#include "readfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rdxc::host {

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  // A folder opens like a file here and then reads as empty.
  std::error_code ignored;
  const bool folder = std::filesystem::is_directory(path, ignored);
  std::ifstream in;
  if (!folder) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    if (error) *error = path + ": cannot open: " + std::strerror(folder ? EISDIR : errno);
    return std::nullopt;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    if (error) *error = path + ": cannot read: " + std::strerror(errno);
    return std::nullopt;
  }
  return buffer.str();
}

}  // namespace rdxc::host
