/*
 * Runs rt417ctl for the tests with a settings file of their own, so that a run does not depend on
 * the settings of whoever starts the tests.
 */
#include "tests/cli/RunCtl.h"

#include "data/ProgramData.h"
#include "data/SettingsFile.h"
#include "tests/support/ScratchDirectory.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

std::string CtlProgram() {
    return std::string(RT417_BIN_DIR) + "/rt417ctl";
}

const std::string& OwnSettingsFile() {
    // Held for the program's life: every run of every test takes the same file.
    static const auto scratch = std::make_unique<testsupport::ScratchDirectory>();
    // Runs once, at the first call. If saving fails, the exception leaves path uninitialized and
    // the next call tries again.
    static const std::string path = [] {
        data::TData record;
        data::SetDefaults(&record);
        record.LinkKind = data::kLinkLan;
        record.IpAddress = "127.0.0.1";
        record.ModuleAddress = data::DefaultImage().Address;
        const std::string file = scratch->PathOf(data::kSettingsFileName);
        if (!data::SaveSettings(&record, file)) {
            throw std::runtime_error("cannot write " + file);
        }
        return file;
    }();
    return path;
}

ProgramRun RunCtl(std::vector<std::string> args, const std::vector<std::string>& environment,
                  std::chrono::milliseconds limit) {
    // A test that passes its own --settings keeps it; otherwise the shared file goes in front,
    // ahead of any subcommand.
    if (std::find(args.begin(), args.end(), "--settings") == args.end()) {
        args.insert(args.begin(), {"--settings", OwnSettingsFile()});
    }
    return RunProgram(CtlProgram(), args, environment, limit);
}
