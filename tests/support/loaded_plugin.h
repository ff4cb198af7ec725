// The built plug-in, loaded once per test program before its first test, as
// a host loads it at its start. For the programs that share one loaded
// library across their tests (RDXC_LIBRARY names it).
#pragma once

#include <gtest/gtest.h>

#include "plugin_host.h"

namespace rdxc::test {

inline Plugin plugin;

class LoadPlugin : public ::testing::Environment {
 public:
  void SetUp() override { plugin = Plugin::Load(RDXC_LIBRARY); }
};

[[maybe_unused]] inline ::testing::Environment* const kLoadPlugin =
    ::testing::AddGlobalTestEnvironment(new LoadPlugin);

}  // namespace rdxc::test
