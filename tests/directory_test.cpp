// The oblast directory: splitting the file into lines, reading it from disk
// within its bounds, the prefix lookup and the oblast window's captions, plus
// the sample file shipped in data/.
#include "directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace rdxc {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines Strings(const std::vector<std::string_view>& views) { return Lines(views.begin(), views.end()); }
std::vector<std::string_view> Views(const Lines& lines) { return {lines.begin(), lines.end()}; }

// A directory text holding exactly lines.
std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rdxc-directory-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes bytes, exactly, into a file of the folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (path_ / name).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// --- Splitting -------------------------------------------------------------

struct SplitCase {
  const char* name;
  std::string bytes;
  Lines expected;
};

TEST(SplitDirectoryLines, FollowsTheLineRules) {
  const Lines three = {"UA3A=MA", "UA3D=MO", "UA1A=SP"};
  const SplitCase cases[] = {
      {"CR LF endings", "UA3A=MA\r\nUA3D=MO\r\nUA1A=SP\r\n", three},
      {"LF endings", "UA3A=MA\nUA3D=MO\nUA1A=SP\n", three},
      {"CR endings", "UA3A=MA\rUA3D=MO\rUA1A=SP\r", three},
      {"mixed endings", "UA3A=MA\rUA3D=MO\nUA1A=SP\r\n", three},
      {"last line without a break is kept", "UA3A=MA\r\nUA3D=MO\r\nUA1A=SP", three},
      {"one trailing break adds no empty line", "UA3A=MA\n", {"UA3A=MA"}},
      {"two trailing breaks add one empty line", "UA3A=MA\r\n\r\n", {"UA3A=MA", ""}},
      {"blank line in the middle stays", "UA3A=MA\r\n\r\nUA3D=MO\r\n", {"UA3A=MA", "", "UA3D=MO"}},
      {"LF then CR makes an empty line", "UA3A=MA\n\rUA3D=MO", {"UA3A=MA", "", "UA3D=MO"}},
      {"CR CR makes an empty line", "UA3A=MA\r\rUA3D=MO", {"UA3A=MA", "", "UA3D=MO"}},
      {"NUL ends the text", "UA3A=MA\r\nUA3D\0=MO\r\nUA1A=SP\r\n"s, {"UA3A=MA", "UA3D"}},
      {"NUL after a break ends the text", "UA3A=MA\r\n\0UA3D=MO"s, {"UA3A=MA"}},
      {"NUL first gives nothing", "\0UA3A=MA"s, {}},
      {"empty text gives nothing", "", {}},
      {"a lone break gives one empty line", "\r\n", {""}},
      {"byte-order mark belongs to the first line", "\xEF\xBB\xBFUA3A=MA\r\n", {"\xEF\xBB\xBFUA3A=MA"}},
      {"other control bytes stay in the line", "UA3A=\tMA \x1A\r\n", {"UA3A=\tMA \x1A"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(Strings(SplitDirectoryLines(c.bytes)), c.expected) << c.name;
}

// --- Loading ---------------------------------------------------------------

TEST(LoadDirectory, ReadsTheFileBytesUnchanged) {
  TempFolder folder;
  const std::string path = folder.Write("Russia.DOM", "UA3A=MA\r\nua3d = MO \r\n\xC0\xE0=\xFF\r\nno equals");
  EXPECT_EQ(Strings(LoadDirectory(path).lines()), (Lines{"UA3A=MA", "ua3d = MO ", "\xC0\xE0=\xFF", "no equals"}));
}

TEST(LoadDirectory, AnythingButAReadableFileIsAnEmptyDirectory) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path("folder"));
  ASSERT_EQ(::mkfifo(folder.Path("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.Path("zeros.DOM"));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"nothing at the path", folder.Path("missing.DOM")},
      {"empty file", folder.Write("empty.DOM", "")},
      {"a folder at the path", folder.Path("folder")},
      {"a pipe at the path, which must not block", folder.Path("pipe")},
      {"a link to a device that never ends", folder.Path("zeros.DOM")},
      {"empty path", ""},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LoadDirectory(c.path).lines().empty()) << c.name;
    EXPECT_EQ(ReadDirectoryText(c.path), "") << c.name;
  }
}

TEST(LoadDirectory, UnreadableFileIsAnEmptyDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  TempFolder folder;
  const std::string path = folder.Write("locked.DOM", "UA3A=MA\r\n");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_TRUE(LoadDirectory(path).lines().empty());
}

TEST(LoadDirectory, FileWithoutEqualsSignsGivesLinesButNoAnswers) {
  TempFolder folder;
  const OblastDirectory directory = LoadDirectory(folder.Write("plain.DOM", "UA3A MA\r\nUA3D MO\r\n"));
  EXPECT_EQ(directory.lines().size(), 2u);
  EXPECT_EQ(directory.LookupOblast("UA3A"), "");
  EXPECT_EQ(directory.LookupOblast("UA3A MA"), "");
  EXPECT_TRUE(OblastCaptions(directory.lines()).empty());
}

TEST(LoadDirectory, HandlesALargeFileWithANulNearItsEnd) {
  TempFolder folder;
  std::string bytes;
  constexpr int kLines = 54000;  // as large as a directory may be
  for (int i = 0; i < kLines; ++i) bytes += "PREFIX" + std::to_string(i) + "=VALUE\r\n";
  bytes += "LAST=XX\r\n"s + '\0' + "AFTER=YY\r\n";
  ASSERT_GT(bytes.size(), kLargestDirectory * 9 / 10);
  ASSERT_LT(bytes.find('\0'), kLargestDirectory);
  const OblastDirectory directory = LoadDirectory(folder.Write("big.DOM", bytes));
  EXPECT_EQ(directory.lines().size(), static_cast<std::size_t>(kLines) + 1);
  EXPECT_EQ(directory.LookupOblast("prefix0"), "VALUE");
  EXPECT_EQ(directory.LookupOblast("LAST"), "XX");
  EXPECT_EQ(directory.LookupOblast("AFTER"), "");
}

// Lines of "=" and a serial up to size bytes, then "LAST=XX" ending exactly
// at size.
std::string TextOfSize(std::size_t size) {
  const std::string last = "LAST=XX";
  std::string text;
  text.reserve(size);
  for (int i = 0; text.size() + 16 + last.size() < size; ++i) text += "P" + std::to_string(i) + "=C\n";
  text.append(size - text.size() - last.size() - 1, '#');
  return text + "\n" + last;
}

TEST(LoadDirectory, TheTextBeforeTheFirstNulIsReadUpToTheLimitAndNoFurther) {
  struct Case {
    const char* name;
    std::string bytes;
    bool read;  // the directory holds the text before the NUL; else it is empty
  };
  const std::string atTheLimit = TextOfSize(kLargestDirectory);
  ASSERT_EQ(atTheLimit.size(), kLargestDirectory);
  const Case cases[] = {
      {"a text of exactly the limit", atTheLimit, true},
      {"a NUL right after the limit", atTheLimit + '\0' + "MORE=YY", true},
      {"one byte beyond the limit", TextOfSize(kLargestDirectory + 1), false},
      {"far beyond the limit", TextOfSize(3 * kLargestDirectory), false},
      {"a text of 50 MB of line breaks", std::string(50u * 1000 * 1000, '\n'), false},
      {"far beyond the limit after a NUL within it", "LAST=XX\r\n"s + '\0' + std::string(3 * kLargestDirectory, 'Z'),
       true},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.Write("Russia.DOM", c.bytes);
    const OblastDirectory directory = LoadDirectory(path);
    if (c.read) {
      EXPECT_EQ(directory.LookupOblast("LAST"), "XX") << c.name;
      EXPECT_EQ(directory.LookupOblast("MORE"), "") << c.name;
      // Not EXPECT_EQ: a failure would print, and diff, megabytes.
      EXPECT_TRUE(ReadDirectoryText(path) == c.bytes.substr(0, c.bytes.find('\0'))) << c.name;
    } else {
      EXPECT_TRUE(directory.lines().empty()) << c.name;
      EXPECT_EQ(directory.LookupOblast("LAST"), "") << c.name;
    }
  }
}

// A file of size bytes that holds text at its start and a hole after it,
// which reads as NUL bytes and takes no room on disk.
void WriteSparse(const std::string& path, const std::string& text, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// Reading such a file whole would take its size in memory: the reading runs
// in a child process with a cap on its memory (where the sanitizer's own
// reservations allow one), and must stop at the first NUL.
TEST(LoadDirectory, AHugeSparseFileIsReadOnlyToItsFirstNul) {
  constexpr off_t kHuge = 20LL * 1000 * 1000 * 1000;
  TempFolder folder;
  const std::string empty = folder.Path("empty.DOM");
  const std::string lines = folder.Path("lines.DOM");
  WriteSparse(empty, "", kHuge);
  WriteSparse(lines, "UA3A=MA\r\nUA9C=SV\r\n", kHuge);
  const auto read = [&] {
#ifndef __SANITIZE_ADDRESS__
    const rlimit cap{512u << 20, 512u << 20};
    ::setrlimit(RLIMIT_AS, &cap);
#endif
    const bool right = LoadDirectory(empty).lines().empty() &&
                       Strings(LoadDirectory(lines).lines()) == Lines{"UA3A=MA", "UA9C=SV"};
    std::_Exit(right ? 0 : 1);
  };
  EXPECT_EXIT(read(), ::testing::ExitedWithCode(0), "");
}

TEST(HostDirectoryPath, IsPluginsRussiaDomBesideTheRunningProgram) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(HostDirectoryPath(), exe.parent_path().string() + "/Plugins/Russia.DOM");
}

// --- Lookup ----------------------------------------------------------------

struct LookupCase {
  const char* name;
  Lines lines;
  std::string mainPrefix;
  std::string expected;
};

TEST(OblastDirectory, LooksUpTheFirstMatchingName) {
  const LookupCase cases[] = {
      {"exact name", {"UA3A=MA", "UA3D=MO"}, "UA3D", "MO"},
      {"letter case of the prefix is ignored", {"UA3A=MA"}, "ua3a", "MA"},
      {"letter case of the name is ignored", {"ua3a=MA"}, "UA3A", "MA"},
      {"of two names equal but for case, the first wins", {"ua3a=MA", "UA3A=MO"}, "UA3A", "MA"},
      {"of two equal names, the first wins", {"UA3A=MA", "UA3A=MO"}, "UA3A", "MA"},
      {"a space before = belongs to the name", {"UA3A =MA"}, "UA3A", ""},
      {"the name with its space matches", {"UA3A =MA"}, "UA3A ", "MA"},
      {"a prefix is not trimmed", {"UA3A=MA"}, " UA3A", ""},
      {"spaces after = are returned", {"UA3A=  MA "}, "UA3A", "  MA "},
      {"the name ends at the first of two =", {"UA3A=MA=MO"}, "UA3A", "MA=MO"},
      {"a name is not matched inside a longer one", {"UA3AB=MA"}, "UA3A", ""},
      {"a prefix longer than the name does not match", {"UA3=MA"}, "UA3A", ""},
      {"empty prefix matches a line beginning with =", {"UA3A=MA", "=XX", "=YY"}, "", "XX"},
      {"empty prefix without such a line matches nothing", {"UA3A=MA", ""}, "", ""},
      {"lines without = are passed over", {"UA3A", "", "UA3A=MA"}, "UA3A", "MA"},
      {"blank line matches nothing", {"", "UA3A=MA"}, "", ""},
      {"an empty value is an empty answer", {"UA3A=", "UA3A=MA"}, "UA3A", ""},
      {"unknown prefix", {"UA3A=MA"}, "UA9A", ""},
      {"empty directory", {}, "UA3A", ""},
      {"bytes above 127 do not fold", {"\xE0\xE1=MA"}, "\xC0\xC1", ""},
      {"bytes above 127 match exactly", {"\xE0\xE1=MA"}, "\xE0\xE1", "MA"},
      {"only letters fold, not @ and `", {"@=MA"}, "`", ""},
      {"only letters fold, not [ and {", {"[=MA"}, "{", ""},
      {"digits and / compare exactly", {"R3A/1=MA"}, "r3a/1", "MA"},
  };
  for (const LookupCase& c : cases) {
    const OblastDirectory directory(Text(c.lines));
    EXPECT_EQ(directory.LookupOblast(c.mainPrefix), c.expected) << c.name;
  }
}

TEST(OblastDirectory, KeepsEveryLineUnchanged) {
  const Lines lines = {"UA3A=MA", "", "; note", "UA3A=MO", " R3A = MA "};
  EXPECT_EQ(Strings(OblastDirectory(Text(lines)).lines()), lines);
  EXPECT_TRUE(OblastDirectory().lines().empty());
  EXPECT_EQ(OblastDirectory().LookupOblast(""), "");
}

TEST(OblastDirectory, AnswersStayValidWhenTheDirectoryIsCopiedOrMoved) {
  // The short text fits inside a string object; the answers must not point there.
  for (const std::string& text : {Text({"UA3A=MA", "ua3a=MO"}), "ua3a=MA"s}) {
    OblastDirectory original(text);
    const OblastDirectory copy = original;
    const OblastDirectory moved = std::move(original);
    EXPECT_EQ(copy.LookupOblast("Ua3A"), "MA");
    EXPECT_EQ(moved.LookupOblast("uA3a"), "MA");
    EXPECT_EQ(Strings(copy.lines()), Strings(moved.lines()));
  }
}

// --- Captions --------------------------------------------------------------

struct CaptionCase {
  const char* name;
  Lines lines;
  Lines expected;
};

TEST(OblastCaptions, AreTheFirstFourValueBytesTrimmed) {
  const CaptionCase cases[] = {
      {"two-letter code", {"UA3A=MA"}, {"MA"}},
      {"short value", {"UA3A=M"}, {"M"}},
      {"long value is cut at four", {"UA3A=MOSCOW"}, {"MOSC"}},
      {"code, space and a word", {"UA3A=MA extra"}, {"MA e"}},
      {"value of four spaces", {"UA3A=    "}, {""}},
      {"empty value", {"UA3A="}, {""}},
      {"spaces and controls around the code", {"UA3A= MA\t", "UA3D=\x01MO "}, {"MA", "MO"}},
      {"cut first, then trimmed", {"UA3A=   MA"}, {"M"}},
      {"a second = is part of the value", {"UA3A==MA"}, {"=MA"}},
      {"a line beginning with =", {"=KA"}, {"KA"}},
      {"duplicates are all kept, in file order", {"UA3A=MA", "UA3D=MO", "RA3A=MA"}, {"MA", "MO", "MA"}},
      {"lines without = give no caption", {"", "no code", "UA3A=MA"}, {"MA"}},
      {"no lines", {}, {}},
  };
  for (const CaptionCase& c : cases) EXPECT_EQ(OblastCaptions(Views(c.lines)), c.expected) << c.name;
}

// --- The sample directory --------------------------------------------------

std::string SampleDirectoryPath() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "Russia.DOM").string();
}

TEST(SampleDirectory, IsOneUniquePrefixAndTwoLetterCodePerCrLfLine) {
  std::ifstream file(SampleDirectoryPath(), std::ios::binary);
  ASSERT_TRUE(file) << SampleDirectoryPath();
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_LT(bytes.size() * 100, kLargestDirectory) << "far inside the limit";

  const OblastDirectory directory = LoadDirectory(SampleDirectoryPath());
  const Lines lines = Strings(directory.lines());
  ASSERT_FALSE(lines.empty());
  std::size_t breaks = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++breaks;
  EXPECT_EQ(breaks, lines.size()) << "every line ends in CR LF, no lone CR or LF";

  std::set<std::string> names;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    const std::string name = line.substr(0, equals);
    const std::string code = line.substr(equals + 1);
    EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
    ASSERT_EQ(code.size(), 2u) << line;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code[0])) &&
                std::isupper(static_cast<unsigned char>(code[1])))
        << line;
    // Letters before the district digit, the digit, one suffix letter.
    ASSERT_GE(name.size(), 3u) << line;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[name.size() - 2]))) << line;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name.back()))) << line;
  }
}

TEST(SampleDirectory, AnswersKnownDistricts) {
  const OblastDirectory directory = LoadDirectory(SampleDirectoryPath());
  struct Case {
    const char* mainPrefix;
    const char* code;
  };
  const Case cases[] = {
      {"UA3A", "MA"}, {"UA5A", "MA"}, {"UA2R", "TB"}, {"ua3d", "MO"}, {"UA1B", "SP"}, {"UA1C", "LO"},
      {"UA9X", "KO"}, {"UA2F", "KA"}, {"UA2K", "KA"}, {"UA0Q", "YA"}, {"UA8C", "SV"}, {"UA9C", "SV"},
      {"UA6Y", "AD"}, {"UA4W", "UD"}, {"UA0A", "KK"}, {"UA9Y", "AL"}, {"UA7L", "RO"}, {"UA4P", "TA"},
  };
  for (const Case& c : cases) EXPECT_EQ(directory.LookupOblast(c.mainPrefix), c.code) << c.mainPrefix;
  // One line per district: the prefix families have no lines of their own.
  for (const char* family : {"R3A", "RA3A", "RK1A", "UB7K"}) EXPECT_EQ(directory.LookupOblast(family), "") << family;
  EXPECT_EQ(directory.LookupOblast("UA3"), "");
  EXPECT_EQ(directory.LookupOblast("UA3ABC"), "");
}

}  // namespace
}  // namespace rdxc
