// Plain, slow restatements of the rules the fuzz targets check the library
// against. Written the obvious way on purpose, and independently of the
// library's code: where the two disagree, one of them is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rdxc::fuzz {

inline char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline std::string Upper(std::string_view text) {
  std::string out;
  for (char c : text) out += UpperByte(c);
  return out;
}

inline std::string Trim(std::string_view text) {
  std::string out(text);
  while (!out.empty() && static_cast<unsigned char>(out.back()) <= 32) out.pop_back();
  std::size_t n = 0;
  while (n < out.size() && static_cast<unsigned char>(out[n]) <= 32) ++n;
  return out.substr(n);
}

inline bool SameFolded(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

inline bool InColonList(std::string_view list, std::string_view value) {
  return std::string(list).find(":" + std::string(value) + ":") != std::string::npos;
}

// The points of a QSO: the first rule that holds decides.
inline int32_t Points(std::string_view dxcc, std::string_view continent, std::string_view myDxcc,
                      std::string_view myContinent) {
  const std::string w = Upper(dxcc);
  const std::string o = Upper(myDxcc);
  const std::string russia = ":UA1:UA2:UA9:";
  const std::string european = ":UA1:UA2:";
  if (InColonList(russia, Trim(w)) && !InColonList(russia, Trim(o))) return 10;
  if (InColonList(european, Trim(o)) && InColonList(european, Trim(w))) return 2;
  if (w == o) return 2;
  if (Upper(continent) == Upper(myContinent)) return 3;
  return 5;
}

// The oblast code of a received exchange, or empty.
inline std::string OblastCode(std::string_view report) {
  const std::string t = Trim(Upper(report));
  if (t.size() < 2) return {};
  const std::string code = t.substr(t.size() - 2);
  for (char c : code)
    if (c < 'A' || c > 'Z') return {};
  return code;
}

// The lines of a directory text: the text ends at its first NUL; CR LF and a
// lone CR both read as LF; a final LF ends the last line rather than opening
// an empty one.
inline std::vector<std::string> DirectoryLines(std::string_view bytes) {
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::string unified;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unified += text[i] == '\r' ? '\n' : text[i];
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : unified) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The value of the first line whose name (before the first '=') equals
// prefix with ASCII letters folded; empty without one.
inline std::string LookupOblast(const std::vector<std::string>& lines, std::string_view prefix) {
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (SameFolded(line.substr(0, equals), prefix)) return line.substr(equals + 1);
  }
  return {};
}

// One caption per line with '=': up to four bytes after it, trimmed.
inline std::vector<std::string> OblastCaptions(const std::vector<std::string>& lines) {
  std::vector<std::string> captions;
  for (const std::string& line : lines) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) captions.push_back(Trim(line.substr(equals + 1, 4)));
  }
  return captions;
}

}  // namespace rdxc::fuzz
