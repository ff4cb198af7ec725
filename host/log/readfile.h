// Reading an input file of the host (a log, the country file) as bytes, with
// a bound: only a regular file is read, never one larger than its caller
// allows, and never a FIFO or a device, which could block or never end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rdxc::host {

// The largest log file the host reads: many times the largest log of a
// contest weekend, ADIF exports with long records included.
inline constexpr std::uint64_t kMaxLogFileBytes = std::uint64_t{256} << 20;

// The largest country file: cty.dat is a few hundred kilobytes.
inline constexpr std::uint64_t kMaxCountryFileBytes = std::uint64_t{16} << 20;

// The largest oblast directory the host reads for its codes: one is a few
// kilobytes.
inline constexpr std::uint64_t kMaxDirectoryFileBytes = std::uint64_t{16} << 20;

// Returns every byte of the file at path, or nullopt with *error set to
// "PATH: cannot open: REASON" (a folder is "Is a directory", not an empty
// file), "PATH: cannot read: REASON", "PATH: cannot read: not a regular
// file" or "PATH: cannot read: larger than N MB". Memory: the file's size.
std::optional<std::string> ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string* error);

// Returns up to count bytes from the start of the regular file at path
// (fewer when the file is shorter); nullopt with *error as above.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t count, std::string* error);

}  // namespace rdxc::host
