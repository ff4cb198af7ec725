#include "options.h"

#include <cstring>
#include <vector>

#include "country.h"
#include "plugin_library.h"

namespace rdxc::host {

std::string UsageText() {
  return "usage: rdxc-host score LOG [--png DIR] [--json] [OPTIONS]\n"
         "       rdxc-host replay LOG [--json] [OPTIONS]\n"
         "       rdxc-host gui [LOG] [OPTIONS]\n"
         "\n"
         "  score   imports LOG into an SQLite log, lets the plug-in recount it and prints\n"
         "          the statistics window's figures (and the claimed score of a Cabrillo log)\n"
         "  replay  feeds LOG's QSOs one by one as a logger does during the contest, reports\n"
         "          duplicates and exchanges the plug-in would have pre-filled otherwise, and\n"
         "          compares the result with a recount\n"
         "  gui     a small interactive logger window in front of the plug-in\n"
         "\n"
         "LOG is a Cabrillo (.cbr, .log), ADIF (.adi, .adif) or SQLite log of rdxc-host's schema.\n"
         "\n"
         "  --png DIR      also write statistics.png and oblasts.png into DIR (score)\n"
         "  --json         print the figures as JSON\n"
         "  --lib PATH     the plug-in library (default " +
         DefaultLibraryPath() +
         ")\n"
         "  --cty PATH     the country file (default " +
         DefaultCtyPath() +
         ")\n"
         "  --my-call CALL the own call (default: the log's CALLSIGN header)\n"
         "  --db FILE      keep the SQLite log in FILE (default: a temporary file, removed at exit);\n"
         "                 a LOG given replaces the log in FILE, gui without LOG continues it\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
  Options options;
  std::vector<std::string> words;
  struct Valued {
    const char* name;
    std::string* target;
  } valued[] = {{"--lib", &options.library}, {"--cty", &options.cty}, {"--my-call", &options.myCall},
                {"--db", &options.db},       {"--png", &options.pngDir}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options.command = "help";
      return options;
    }
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    if (arg == "--") {
      for (++i; i < argc; ++i) words.push_back(argv[i]);
      break;
    }
    if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(0, equals);
      Valued* option = nullptr;
      for (Valued& v : valued)
        if (name == v.name) option = &v;
      if (option == nullptr) {
        *error = "unknown option " + name;
        return std::nullopt;
      }
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        *error = name + " needs a value";
        return std::nullopt;
      }
      if (value.empty()) {
        *error = name + " needs a value";
        return std::nullopt;
      }
      *option->target = value;
      continue;
    }
    words.push_back(arg);
  }
  if (words.empty()) {
    *error = "no command given";
    return std::nullopt;
  }
  options.command = words[0];
  if (options.command != "score" && options.command != "replay" && options.command != "gui") {
    *error = "unknown command '" + options.command + "'";
    return std::nullopt;
  }
  if (words.size() > 2) {
    *error = "one LOG at most, got '" + words[2] + "' too";
    return std::nullopt;
  }
  if (words.size() == 2) options.log = words[1];
  if (options.log.empty() && options.command != "gui") {
    *error = options.command + " needs a LOG";
    return std::nullopt;
  }
  if (!options.pngDir.empty() && options.command != "score") {
    *error = "--png goes with score only";
    return std::nullopt;
  }
  return options;
}

}  // namespace rdxc::host
