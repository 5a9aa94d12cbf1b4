#pragma once
// The pieces every part of rt417ctl's command line uses: the values of options converted as the
// tool converts numbers, each refused with a Czech reason that names the option, and the table
// of commands the parts fill.

#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

// Wrong usage found while a value is converted; the text names the option.
struct UsageError {
    std::string text;
};

// Every command of the line, and the command it stands for.
using CommandTable = std::vector<std::pair<CLI::App*, Command>>;

// An option whose text goes through convert as soon as it is read. An empty or blank text is
// refused here, so that no option ever falls back to its default unseen.
CLI::Option*
AddValueOption(CLI::App& app, const std::string& names,
               std::function<void(const std::string& option, const std::string& text)> convert,
               const std::string& description, const std::string& typeName);

// A number in the tool's integer syntax within low..high.
uint32_t Number(const std::string& option, const std::string& text, uint32_t low, uint32_t high);

// The baud index of a rate of the baud table.
uint8_t BaudIndex(const std::string& option, const std::string& text);

// "A-B" or "A" (0-255, A <= B) into the scan's first and last address.
void TakeAddressRange(const std::string& option, const std::string& text, ScanOptions& scan);

// The options every command takes: where the module is, and how to talk to it.
void AddLinkOptions(CLI::App& app, Options& options);

// Commands of each part of the line.
void AddConfigCommands(CLI::App& app, Options& options, CommandTable& commands);
void AddLiveCommands(CLI::App& app, Options& options, CommandTable& commands);
void AddScanCommand(CLI::App& app, Options& options, CommandTable& commands);
void AddRegisterCommands(CLI::App& app, Options& options, CommandTable& commands);
void AddHistoryCommand(CLI::App& app, Options& options, CommandTable& commands);
void AddCommissionCommand(CLI::App& app, Options& options, CommandTable& commands);
// config diff's --all DIR, given instead of its FILE.
void AddFleetDiffOption(CLI::App& diff, Options& options, CLI::Option* file);

// --watch, --interval, --count and --csv of a command that can repeat its reading.
void AddWatchOptions(CLI::App& command, WatchOptions& watch);

// A command of the line: its options under Czech headings, and the link options listed too.
CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& description,
                     Options& options);

} // namespace cli
