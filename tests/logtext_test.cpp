// The host's text helpers: what reaches a terminal from a log field.
#include <gtest/gtest.h>

#include <string>

#include "logtext.h"

namespace rdxc::host {
namespace {

struct PrintableCase {
  const char* name;
  std::string text;
  std::string printed;
};

const PrintableCase kPrintableCases[] = {
    {"plain text unchanged", "UA3ABC 599 MA", "UA3ABC 599 MA"},
    {"escape sequence written out", "\x1b[2J", "\\x1B[2J"},
    {"line breaks and tabs written out", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
    {"NUL and DEL written out", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
    {"bytes above 127 kept", "\xd0\x9c\xd0\x90", "\xd0\x9c\xd0\x90"},
};

TEST(Printable, WritesControlBytesOut) {
  for (const PrintableCase& c : kPrintableCases) EXPECT_EQ(Printable(c.text), c.printed) << c.name;
}

}  // namespace
}  // namespace rdxc::host
