// The text of a value in an INI file as QSettings writes and reads it: double
// quotes, backslash escapes, comma lists and the "@" forms of other types.
// The plug-in's settings were written by QSettings before it edited the file
// itself, so what QSettings wrote reads the same, and what the plug-in writes
// reads back the same through QSettings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace rdxc {

// Returns what QSettings answers for raw (a value's text, see initext.h)
// turned into a string. A list, "@Invalid()", and "@Rect", "@Size" or
// "@Point" forms read as the empty text; so does a streamed "@Variant" of
// anything but a number, a text or a date, where QSettings would decode a
// list or map of whatever size the stream claims.
QString DecodeIniValue(std::string_view raw);

// Returns text written as QSettings writes a string: bare when nothing in it
// needs quotes or escapes. The result holds no line end.
std::string EncodeIniValue(const QString& text);

}  // namespace rdxc
