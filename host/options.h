// The command line of rdxc-host.
#pragma once

#include <optional>
#include <string>

namespace rdxc::host {

struct Options {
  std::string command;  // "score", "replay", "gui" or "help"
  std::string log;      // LOG; may be empty for gui
  std::string library;  // --lib
  std::string cty;      // --cty
  std::string myCall;   // --my-call
  std::string db;       // --db
  std::string pngDir;   // --png
  bool json = false;    // --json
};

// Parses argv; on a usage error returns nullopt and sets error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

std::string UsageText();

}  // namespace rdxc::host
