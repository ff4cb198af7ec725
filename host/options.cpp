#include "options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include "country.h"
#include "plugin_library.h"

#ifndef RDXC_VERSION
#define RDXC_VERSION "unknown"
#endif

namespace rdxc::host {
namespace {

struct CommandSpec {
  const char* name;
  const char* usage;  // after "rdxc-host "
  const char* summary;
  const char* exitCodes;
};

constexpr CommandSpec kCommands[] = {
    {"score", "score LOG [OPTIONS]",
     "imports LOG into an SQLite log, lets the plug-in recount it and prints the statistics\n"
     "window's figures and the claimed score, the figures per band and mode, and the\n"
     "directory's oblasts not yet worked on each band",
     "  0  done; lines that cannot be read are named on stderr and left out\n"
     "  1  no log, country file, plug-in or database\n"
     "  2  usage\n"},
    {"check", "check LOG [OPTIONS]",
     "everything that score prints, and what is wrong with the log, one finding a line:\n"
     "FILE:LINE: warning|error: text. Findings change no figure. Kinds: band, mode,\n"
     "oblast, exchange, date, mycall, claimed, dupe, unknown",
     "  0  the log is scored; it has no findings, or warnings only\n"
     "  1  the log cannot be scored: no log, country file, plug-in or database\n"
     "  2  usage\n"
     "  4  the log is scored and has findings of severity error\n"},
    {"replay", "replay LOG [OPTIONS]",
     "feeds LOG's QSOs one by one as a logger does during the contest, reports\n"
     "duplicates and the exchanges the plug-in would have pre-filled otherwise, and\n"
     "compares the result with a recount",
     "  0  replay and recount agree, or differ only by the /MM order effect\n"
     "  1  no log, country file, plug-in or database\n"
     "  2  usage\n"
     "  3  replay and recount disagree beyond the /MM order effect\n"},
    {"cabrillo", "cabrillo LOG [-o FILE] [--header 'TAG: VALUE']... [OPTIONS]",
     "writes LOG as the Cabrillo 3.0 file to send (CONTEST: RDXC), its CLAIMED-SCORE the\n"
     "plug-in's score; the log's own header lines are kept, the categories it lacks are\n"
     "filled in and named on stderr",
     "  0  written\n"
     "  1  no log, country file, plug-in or database, or the file cannot be written\n"
     "  2  usage\n"},
    {"gui", "gui [LOG] [OPTIONS]", "a small interactive logger window in front of the plug-in",
     "  0  done\n"
     "  1  no display, no log, country file, plug-in or database\n"
     "  2  usage\n"},
};

struct OptionSpec {
  QStringList names;
  const char* valueName;  // null for a switch
  std::string description;
  std::vector<std::string> commands;
};

const std::vector<std::string> kAll = {"score", "check", "replay", "cabrillo", "gui"};

std::vector<OptionSpec> OptionSpecs() {
  return {
      {{"png"}, "DIR", "also write statistics.png and oblasts.png into DIR", {"score"}},
      {{"json"}, nullptr, "print the figures as JSON", {"score", "check", "replay"}},
      {{"qsos"}, "FORMAT", "print one row per QSO instead, as csv or json", {"score", "check", "replay"}},
      {{"o", "output"}, "FILE", "write the Cabrillo file to FILE (default: stdout)", {"cabrillo"}},
      {{"header"}, "TAG: VALUE",
       "a header line for the Cabrillo file, in place of the log's lines of that TAG; may be repeated",
       {"cabrillo"}},
      {{"lib"}, "PATH", "the plug-in library (default " + DefaultLibraryPath() + ")", kAll},
      {{"cty"}, "PATH", "the country file (default " + DefaultCtyPath() + ")", kAll},
      {{"my-call"}, "CALL", "the own call (default: the log's CALLSIGN header)", kAll},
      {{"db"}, "FILE",
       "keep the SQLite log in FILE (default: a temporary file, removed at exit); a LOG given "
       "replaces the log in FILE, gui without LOG continues it; FILE must be new, empty or a "
       "log of rdxc-host, any other file is refused and left as it is",
       kAll},
      {{"h", "help"}, nullptr, "this help", kAll},
  };
}

const CommandSpec* FindCommand(const std::string& name) {
  for (const CommandSpec& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

bool GoesWith(const OptionSpec& option, const std::string& command) {
  return std::find(option.commands.begin(), option.commands.end(), command) != option.commands.end();
}

// A parser with the options of command, or of every command when it is null.
void AddOptions(QCommandLineParser& parser, const char* command) {
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const OptionSpec& option : OptionSpecs()) {
    if (command != nullptr && !GoesWith(option, command)) continue;
    const QString description = QString::fromStdString(option.description);
    if (option.valueName == nullptr)
      parser.addOption(QCommandLineOption(option.names, description));
    else
      parser.addOption(QCommandLineOption(option.names, description, QString::fromLatin1(option.valueName)));
  }
  if (command == nullptr) parser.addOption(QCommandLineOption(QStringLiteral("version"), QStringLiteral("the version")));
}

// The "Options:" block of a parser's help.
std::string OptionsBlock(QCommandLineParser& parser) {
  const QString help = parser.helpText();
  return help.mid(help.indexOf(QLatin1String("Options:"))).toStdString();
}

std::string CommandHelp(const CommandSpec& command) {
  QCommandLineParser parser;
  AddOptions(parser, command.name);
  return std::string("usage: rdxc-host ") + command.usage + "\n\n" + command.summary +
         ".\n\nLOG is a Cabrillo (.cbr, .log), ADIF (.adi, .adif) or SQLite log of rdxc-host's schema.\n\n" +
         OptionsBlock(parser) + "\nExit codes:\n" + command.exitCodes;
}

std::string OptionName(const QString& name) { return (name.size() == 1 ? "-" : "--") + name.toStdString(); }

// "--png goes with score only", "--json goes with score, check and replay only".
std::string OnlyWith(const OptionSpec& option) {
  std::string list;
  for (std::size_t i = 0; i < option.commands.size(); ++i) {
    if (i > 0) list += i + 1 == option.commands.size() ? " and " : ", ";
    list += option.commands[i];
  }
  return OptionName(option.names.back()) + " goes with " + list + " only";
}

// The lines a Cabrillo file writes itself.
constexpr const char* kOwnTags[] = {"START-OF-LOG", "END-OF-LOG", "QSO", "X-QSO", "CONTEST", "CALLSIGN", "CLAIMED-SCORE"};

bool ReadHeader(const QString& text, std::string* header, std::string* error) {
  static const QRegularExpression kHeader(QStringLiteral("^\\s*([A-Za-z0-9-]+)\\s*:\\s*(.*?)\\s*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = kHeader.match(text);
  if (!match.hasMatch()) {
    *error = "--header takes 'TAG: VALUE', not '" + text.toStdString() + "'";
    return false;
  }
  const std::string tag = match.captured(1).toUpper().toStdString();
  const QString value = match.captured(2);
  if (std::find(std::begin(kOwnTags), std::end(kOwnTags), tag) != std::end(kOwnTags)) {
    *error = "--header cannot set " + tag + (tag == "CALLSIGN" ? "; give --my-call" : "; rdxc-host writes it");
    return false;
  }
  if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
    *error = "--header " + tag + ": a value is one line";
    return false;
  }
  *header = tag + ": " + value.toStdString();
  return true;
}

}  // namespace

std::string UsageText() {
  std::string text = "usage: rdxc-host COMMAND [LOG] [OPTIONS]\n\nCommands:\n";
  for (const CommandSpec& command : kCommands) {
    std::string summary = command.summary;
    for (std::size_t at = summary.find('\n'); at != std::string::npos; at = summary.find('\n', at + 1))
      summary.insert(at + 1, 12, ' ');
    text += "  " + std::string(command.name) + std::string(10 - std::string(command.name).size(), ' ') + summary + "\n";
  }
  text += "  help      [COMMAND]: this help, or a command's own with its options and exit codes\n"
          "\nLOG is a Cabrillo (.cbr, .log), ADIF (.adi, .adif) or SQLite log of rdxc-host's schema.\n"
          "'rdxc-host COMMAND --help' tells which options a command takes and its exit codes.\n\n";
  QCommandLineParser parser;
  AddOptions(parser, nullptr);
  text += OptionsBlock(parser);
  text += "\nExit codes: 0 done, 1 no log, country file, plug-in or database, 2 usage,\n"
          "3 replay and recount disagree, 4 check found errors.\n";
  return text;
}

std::string VersionText() { return std::string("rdxc-host ") + RDXC_VERSION + "\n"; }

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Every option is known here, so that a value is never taken for a word;
  // which command takes which is checked once the command is known.
  QCommandLineParser parser;
  AddOptions(parser, nullptr);
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    static const QRegularExpression kMissing(QStringLiteral("^Missing value after '(.*)'"));
    const QRegularExpressionMatch missing = kMissing.match(parser.errorText());
    if (!unknown.isEmpty())
      *error = "unknown option " + OptionName(unknown.front());
    else if (missing.hasMatch())
      *error = missing.captured(1).toStdString() + " needs a value";
    else
      *error = parser.errorText().toStdString();
    return std::nullopt;
  }
  Options options;
  const QStringList words = parser.positionalArguments();
  const std::string first = words.isEmpty() ? std::string() : words.front().toStdString();
  if (parser.isSet(QStringLiteral("version"))) {
    options.command = "version";
    options.text = VersionText();
    return options;
  }
  if (first == "help" || parser.isSet(QStringLiteral("help"))) {
    const std::string topic = first == "help" ? (words.size() > 1 ? words[1].toStdString() : "") : first;
    const CommandSpec* command = FindCommand(topic);
    if (command == nullptr && !topic.empty()) {
      *error = "unknown command '" + topic + "'";
      return std::nullopt;
    }
    options.command = "help";
    options.text = command != nullptr ? CommandHelp(*command) : UsageText();
    return options;
  }
  if (words.isEmpty()) {
    *error = "no command given";
    return std::nullopt;
  }
  if (FindCommand(first) == nullptr) {
    *error = "unknown command '" + first + "'";
    return std::nullopt;
  }
  options.command = first;
  for (const OptionSpec& option : OptionSpecs()) {
    const QString& name = option.names.back();
    if (!parser.isSet(name)) continue;
    if (!GoesWith(option, options.command)) {
      *error = OnlyWith(option);
      return std::nullopt;
    }
    if (option.valueName == nullptr) continue;
    const QStringList values = parser.values(name);
    if (std::any_of(values.begin(), values.end(), [](const QString& v) { return v.isEmpty(); })) {
      *error = OptionName(name) + " needs a value";
      return std::nullopt;
    }
  }
  auto value = [&](const char* name) { return parser.value(QLatin1String(name)).toStdString(); };
  options.library = value("lib");
  options.cty = value("cty");
  options.myCall = value("my-call");
  options.db = value("db");
  options.pngDir = value("png");
  options.qsos = value("qsos");
  options.output = value("output");
  options.json = parser.isSet(QStringLiteral("json"));
  for (const QString& header : parser.values(QStringLiteral("header"))) {
    std::string line;
    if (!ReadHeader(header, &line, error)) return std::nullopt;
    options.headers.push_back(line);
  }
  if (!options.qsos.empty() && options.qsos != "csv" && options.qsos != "json") {
    *error = "--qsos takes csv or json, not '" + options.qsos + "'";
    return std::nullopt;
  }
  if (!options.qsos.empty() && options.json) {
    *error = "--qsos and --json: give one of them";
    return std::nullopt;
  }
  if (words.size() > 2) {
    *error = "one LOG at most, got '" + words[2].toStdString() + "' too";
    return std::nullopt;
  }
  if (words.size() == 2) options.log = words[1].toStdString();
  if (options.log.empty() && options.command != "gui") {
    *error = options.command + " needs a LOG";
    return std::nullopt;
  }
  return options;
}

}  // namespace rdxc::host
