// The oblast directory: the text file "Plugins/Russia.DOM" beside the host
// program, one "PREFIX=CODE" line per station prefix, read once when the
// statistics window is created. The file's text is kept in one buffer and its
// lines as views of it, exactly as the file holds them; the prefix lookup and
// the oblast window's captions are both worked out from those lines. Reading
// is bounded: another program can put anything at that path. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rdxc {

// The longest directory text read, in bytes before the first NUL. A real
// directory is a few kilobytes; a longer text counts as an unreadable file.
inline constexpr std::size_t kLargestDirectory = 1024 * 1024;

// Returns the lines of a directory text as views of it: CR, LF and NUL each
// end a line, one CR and then one LF after a line are skipped, and a NUL byte
// ends the text.
std::vector<std::string_view> SplitDirectoryLines(std::string_view bytes);

// Returns the directory's path: the running executable's folder (the host's,
// not this library's) followed by "Plugins/Russia.DOM".
std::string HostDirectoryPath();

// Returns the bytes of the file at path up to its first NUL, reading at most
// kLargestDirectory + 1 bytes whatever the file's size. Empty when there is no
// regular file there (a folder, a pipe or a device is none), when it cannot
// be read, or when that text is longer than kLargestDirectory; never blocks
// and never reports a failure.
std::string ReadDirectoryText(const std::string& path);

// The lines of one directory with an index over their names, so that a lookup
// is one hash probe instead of a scan, with the same answer as the scan.
// Copies share the text, which never changes.
class OblastDirectory {
 public:
  // text: the directory text; a NUL in it ends it.
  explicit OblastDirectory(std::string text = {});

  // Returns the lines in file order, unchanged, blank and "="-less ones too.
  // The views live as long as this directory or a copy of it.
  const std::vector<std::string_view>& lines() const { return lines_; }

  // Returns the value (all after the first "=", untrimmed) of the first line
  // whose name (all before it, untrimmed) equals mainPrefix with ASCII letters
  // folded, or an empty text when no line matches. The view lives as long as
  // this directory.
  std::string_view LookupOblast(std::string_view mainPrefix) const;

 private:
  // Names fold only ASCII a-z/A-Z; every other byte compares exactly.
  struct FoldedHash {
    std::size_t operator()(std::string_view text) const;
  };
  struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::shared_ptr<const std::string> text_;
  std::vector<std::string_view> lines_;
  // Name -> index of the first line with that name; later lines never enter.
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> firstLine_;
};

// Returns the directory of the file at path (ReadDirectoryText's text).
OblastDirectory LoadDirectory(const std::string& path);

// Returns one caption per line holding "=", in file order: the first four bytes
// after the first "=", fewer when the line ends sooner, without bytes of code
// 0 to 32 at either end.
std::vector<std::string> OblastCaptions(const std::vector<std::string_view>& lines);

}  // namespace rdxc
