#pragma once
// rt417ctl as the suite runs it: with a settings file the suite wrote (the tool's defaults, the
// LAN converter at 127.0.0.1), never the one a user's tool left beside the built programs,
// which may name another module, rate or time-out.

#include "tests/cli/RunProgram.h"

#include <chrono>
#include <string>
#include <vector>

// The built rt417ctl.
std::string CtlProgram();

// The suite's own settings file, written at the first call; it lives as long as the test
// program.
const std::string& OwnSettingsFile();

// RunProgram on rt417ctl with --settings OwnSettingsFile() first, unless args name a settings
// file of their own.
ProgramRun RunCtl(std::vector<std::string> args, const std::vector<std::string>& environment = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
