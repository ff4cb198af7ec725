// Reading a whole input file of the host (a log, the country file) as bytes.
#pragma once

#include <optional>
#include <string>

namespace rdxc::host {

// Returns every byte of the file at path, or nullopt with *error set to
// "PATH: cannot open: REASON" or "PATH: cannot read: REASON". A folder is an
// error, not an empty file.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error);

}  // namespace rdxc::host
