// The oblast directory: the text file "Plugins/Russia.DOM" beside the host
// program, one "PREFIX=CODE" line per station prefix, read once when the
// statistics window is created. The lines are kept exactly as the file holds
// them; the prefix lookup and the oblast window's captions are both worked out
// from those lines. Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rdxc {

// Returns the lines of a directory text: CR, LF and NUL each end a line, one CR
// and then one LF after a line are skipped, and a NUL byte ends the text.
std::vector<std::string> SplitDirectoryLines(std::string_view bytes);

// Returns the directory's path: the running executable's folder (the host's,
// not this library's) followed by "Plugins/Russia.DOM".
std::string HostDirectoryPath();

// Returns the lines of the file at path, or an empty list when there is no
// regular file there or it cannot be read; never reports a failure.
std::vector<std::string> LoadDirectoryLines(const std::string& path);

// The lines of one directory with an index over their names, so that a lookup
// is one hash probe instead of a scan, with the same answer as the scan.
class OblastDirectory {
 public:
  explicit OblastDirectory(std::vector<std::string> lines = {});

  // Returns the lines in file order, unchanged, blank and "="-less ones too.
  const std::vector<std::string>& lines() const { return lines_; }

  // Returns the value (all after the first "=", untrimmed) of the first line
  // whose name (all before it, untrimmed) equals mainPrefix with ASCII letters
  // folded, or an empty text when no line matches. The view lives as long as
  // this directory.
  std::string_view LookupOblast(std::string_view mainPrefix) const;

 private:
  // Names fold only ASCII a-z/A-Z; every other byte compares exactly.
  struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
  };
  struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::vector<std::string> lines_;
  // Name -> index of the first line with that name; later lines never enter.
  std::unordered_map<std::string, std::size_t, FoldedHash, FoldedEqual> firstLine_;
};

// Returns one caption per line holding "=", in file order: the first four bytes
// after the first "=", fewer when the line ends sooner, without bytes of code
// 0 to 32 at either end.
std::vector<std::string> OblastCaptions(const std::vector<std::string>& lines);

}  // namespace rdxc
