// The commands of rdxc-host; each returns the process's exit code.
#pragma once

#include "options.h"

namespace rdxc::host {

int RunScore(const Options& options);
int RunCheck(const Options& options);
int RunCabrillo(const Options& options);
int RunReplay(const Options& options);
int RunGui(const Options& options);

}  // namespace rdxc::host
