#include "inivalue.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>
#include <cstring>
#include <utility>

namespace rdxc {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsHexDigit(char16_t c) { return c < 128 && HexValue(static_cast<char>(c)) >= 0; }

void ChopTrailingBlanks(QString& text, qsizetype limit) {
  qsizetype n = text.size();
  while (n > limit && (text.at(n - 1) == u' ' || text.at(n - 1) == u'\t')) --n;
  text.truncate(n);
}

// The string, or the list, that QSettings makes of raw before it looks for
// an "@" form: quotes removed, escapes resolved, unquoted blanks at both
// ends dropped, split at commas outside quotes.
struct Unescaped {
  QString text;
  bool isList = false;
};

Unescaped Unescape(std::string_view raw) {
  static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                         {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
  Unescaped out;
  QString& text = out.text;
  QStringDecoder fromUtf8(QStringDecoder::Utf8);
  bool inQuotes = false;
  bool quoted = false;
  // An input that ends inside an escape keeps its trailing blanks.
  bool cutShort = false;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
  };
  skipBlanks();
  qsizetype chopLimit = 0;
  while (i < raw.size() && !cutShort) {
    const char c = raw[i];
    if (c == '\\') {
      if (++i >= raw.size()) {
        cutShort = true;
        break;
      }
      const char e = raw[i++];
      bool simple = false;
      for (const auto& escape : kEscapes) {
        if (e == escape[0]) {
          text += QLatin1Char(escape[1]);
          simple = true;
          break;
        }
      }
      if (!simple && (e == 'x' || (e >= '0' && e <= '7'))) {
        const bool hex = e == 'x';
        char16_t value = hex ? 0 : static_cast<char16_t>(e - '0');
        if (hex && (i >= raw.size() || HexValue(raw[i]) < 0)) {
          // "\x" without a digit stands for nothing.
          cutShort = i >= raw.size();
          chopLimit = text.size();
          continue;
        }
        for (;;) {
          if (i >= raw.size()) {
            text += QChar(value);
            cutShort = true;
            break;
          }
          const int digit = hex ? HexValue(raw[i]) : (raw[i] >= '0' && raw[i] <= '7' ? raw[i] - '0' : -1);
          if (digit < 0) {
            text += QChar(value);
            break;
          }
          value = static_cast<char16_t>((value << (hex ? 4 : 3)) + digit);
          ++i;
        }
      }
      // Any other escaped byte is dropped.
      chopLimit = text.size();
    } else if (c == '"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) {
        skipBlanks();
        chopLimit = text.size();
      }
    } else if (c == ',' && !inQuotes) {
      if (!quoted) ChopTrailingBlanks(text, chopLimit);
      out.isList = true;
      text.clear();
      quoted = false;
      ++i;
      skipBlanks();
      chopLimit = 0;
    } else {
      std::size_t j = i + 1;
      while (j < raw.size() && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',') ++j;
      text += fromUtf8(QByteArrayView(raw.data() + i, static_cast<qsizetype>(j - i)));
      i = j;
    }
  }
  if (!quoted && !cutShort) ChopTrailingBlanks(text, chopLimit);
  return out;
}

// A variant that QSettings wrote as a data stream. Only numbers, texts and
// dates are read: a stream may claim a list or map of any size, and Qt asks
// for the memory before it finds the stream too short. Others read as the
// empty text.
QString StreamedVariant(QStringView inner, QDataStream::Version version) {
  QByteArray bytes = inner.toLatin1();
  if (bytes.size() < 4) return {};
  quint32 type = (static_cast<quint32>(static_cast<uchar>(bytes[0])) << 24) |
                 (static_cast<quint32>(static_cast<uchar>(bytes[1])) << 16) |
                 (static_cast<quint32>(static_cast<uchar>(bytes[2])) << 8) | static_cast<uchar>(bytes[3]);
  // Qt 4 numbered its further core types from 128 on.
  if (version < QDataStream::Qt_5_0 && type >= 128) type -= 97;
  switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::SChar:
      break;
    default:
      return {};
  }
  QDataStream stream(&bytes, QIODevice::ReadOnly);
  stream.setVersion(version);
  QVariant value;
  stream >> value;
  return value.toString();
}

// How many parts QSettings splits "@Form(a b c)" into: one more than the
// blanks, and one more for every ")" before the last.
qsizetype ArgumentCount(const QString& s, qsizetype from) {
  qsizetype count = 0;
  for (qsizetype at = from; at < s.size(); ++at)
    if (s.at(at) == u' ' || s.at(at) == u')') ++count;
  return count;
}

}  // namespace

QString DecodeIniValue(std::string_view raw) {
  const Unescaped value = Unescape(raw);
  if (value.isList) return {};
  const QString& s = value.text;
  if (!s.startsWith(u'@')) return s;
  if (s.endsWith(u')')) {
    if (s.startsWith(QLatin1String("@ByteArray(")))
      return QString::fromUtf8(QStringView(s).sliced(11).chopped(1).toLatin1());
    if (s.startsWith(QLatin1String("@String("))) return QStringView(s).sliced(8).chopped(1).toString();
    if (s.startsWith(QLatin1String("@Variant("))) return StreamedVariant(QStringView(s).sliced(9), QDataStream::Qt_4_0);
    if (s.startsWith(QLatin1String("@DateTime(")))
      return StreamedVariant(QStringView(s).sliced(10), QDataStream::Qt_5_6);
    // A rectangle, size or point with the right number of parts has no text.
    for (const auto& [form, parts] : {std::pair{"@Rect(", 4}, std::pair{"@Size(", 2}, std::pair{"@Point(", 2}})
      if (s.startsWith(QLatin1String(form)) && ArgumentCount(s, std::strlen(form)) == parts) return {};
    if (s == QLatin1String("@Invalid()")) return {};
  }
  if (s.startsWith(QLatin1String("@@"))) return s.sliced(1);
  return s;
}

std::string EncodeIniValue(const QString& text) {
  QString s = text;
  if (s.contains(QChar::Null))
    s = QStringLiteral("@String(") + s + u')';
  else if (s.startsWith(u'@'))
    s.prepend(u'@');

  std::string out;
  bool needsQuotes = false;
  bool escapeNextIfDigit = false;
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  const auto hex = [&out](char16_t c) { out += "\\x" + QByteArray::number(c, 16).toStdString(); };
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
    // A digit right after a numeric escape would be read as part of it.
    if (escapeNextIfDigit && IsHexDigit(c)) {
      hex(c);
      continue;
    }
    escapeNextIfDigit = false;
    switch (c) {
      case u'\0':
        out += "\\0";
        escapeNextIfDigit = true;
        break;
      case u'\a':
        out += "\\a";
        break;
      case u'\b':
        out += "\\b";
        break;
      case u'\f':
        out += "\\f";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      case u'\v':
        out += "\\v";
        break;
      case u'"':
      case u'\\':
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        // QSettings drops a byte-order mark where its UTF-8 reading starts.
        if (c <= 0x1F || c == 0xFEFF) {
          hex(c);
          escapeNextIfDigit = true;
        } else if (c >= 0x80) {
          const QByteArray utf8 = toUtf8(QStringView(&qc, 1));
          out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = '"' + out + '"';
  return out;
}

}  // namespace rdxc
