// Reading and replacing a small text file that another program owns, such as
// the host program's INI file. A read takes only a regular file, up to a size
// limit; a replacement never leaves a half-written file behind: the new text
// goes to a temporary file in the same folder, which then takes the old
// one's place in one rename, with the old file's permissions. Plain C++ over
// POSIX calls.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace rdxc {

struct TextFileRead {
  enum class Status { kRead, kMissing, kFailed };
  Status status = Status::kMissing;
  std::string bytes;
  // Why the read failed, in words for the operator.
  std::string error;
};

// Returns the bytes of the file at path; kMissing when nothing is there,
// kFailed when what is there is no regular file, cannot be read or is longer
// than limit bytes.
TextFileRead ReadTextFile(const std::string& path, std::size_t limit);

// Replaces the file at path (a link: the file it names) with the pieces
// written one after the other, making
// the missing folders of a new file. Returns an empty text on success, or
// why it failed; then the old file is as it was and no temporary file is left.
// A file that its owner made read-only, or anything but a regular file, is
// not replaced.
std::string ReplaceTextFile(const std::string& path, std::span<const std::string_view> pieces);

}  // namespace rdxc
