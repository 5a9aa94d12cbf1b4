/*
 * Hands the parsed options to the function that runs the chosen command and returns its exit
 * status.
 */
#include "cli/Commands.h"

namespace cli {

int RunCommand(const Options& options, const data::TData& record, std::ostream& out,
               std::ostream& err) {
    switch (options.command) {
    case Command::Ident:
        return RunIdent(options, record, out, err);
    case Command::ConfigShow:
    case Command::ConfigSave:
    case Command::ConfigLoad:
    case Command::ConfigDiff:
    case Command::ConfigSet:
        // The five configuration commands share one function, which receives the whole options and
        // so the command too.
        return RunConfig(options, record, out, err);
    case Command::Inputs:
        return RunInputs(options, record, out, err);
    case Command::Outputs:
        return RunOutputs(options, record, out, err);
    case Command::Freq:
        return RunFreq(options, record, out, err);
    case Command::Status:
        return RunStatus(options, record, out, err);
    case Command::Scan:
        return RunScan(options, record, out, err);
    case Command::RegisterRead:
        return RunRegisterRead(options, record, out, err);
    case Command::RegisterWrite:
        return RunRegisterWrite(options, record, out, err);
    case Command::History:
        // The history takes no link record, unlike the other commands.
        return RunHistory(options, out, err);
    case Command::Commission:
        return RunCommission(options, record, out, err);
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return kExitUsage;
}

} // namespace cli
