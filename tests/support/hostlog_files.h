// What the tests of the host's log reading and country resolution share: the
// fixture files and the 2026 logs inside the project, and files written for a
// test into its temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace rdxc::host {


namespace fs = std::filesystem;

inline const std::string kFixtures = std::string(RDXC_TEST_DATA) + "/hostlog/";
inline const std::string kRealLogs = RDXC_REAL_LOGS;

// Prints an optional text, "none" when empty, so a table row can expect either.
inline std::string Show(const std::optional<std::string>& text) { return text ? *text : "none"; }

// Writes text into a fresh file of this test's temporary folder and returns its path.
inline std::string WriteTempFile(const std::string& name, const std::string& text) {
  const fs::path folder = fs::path(testing::TempDir()) / "hostlog";
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return path.string();
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace rdxc::host
