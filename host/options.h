// The command line of rdxc-host: a command, its LOG and its options, read
// with QCommandLineParser; each command has a help text of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rdxc::host {

struct Options {
  std::string command;  // "score", "check", "replay", "cabrillo", "gui"; "help" or "version" to print text
  std::string text;     // what "help" prints: the help of a command or the whole program
  std::string log;      // LOG; may be empty for gui
  std::string library;  // --lib
  std::string cty;      // --cty
  std::string myCall;   // --my-call
  std::string db;       // --db
  std::string pngDir;   // --png
  std::string qsos;     // --qsos: "csv", "json" or empty
  std::string output;   // -o, --output
  std::vector<std::string> headers;  // --header, "TAG: VALUE" each, TAG in capitals
  bool json = false;    // --json
};

// Parses argv; on a usage error returns nullopt and sets error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

// The help of the whole program: the commands, the options, the exit codes.
std::string UsageText();

// "rdxc-host 1.0".
std::string VersionText();

}  // namespace rdxc::host
