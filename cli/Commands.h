#pragma once
// rt417ctl's commands. Each takes its options and output streams and gives the exit status.

#include "cli/Options.h"
#include "cli/Session.h"
#include "config/model/Profile.h"
#include "data/ProgramData.h"

#include <ostream>

namespace cli {

// Runs the command of options over the link of record.
int RunCommand(const Options& options, const data::TData& record, std::ostream& out,
               std::ostream& err);

int RunIdent(const Options& options, const data::TData& record, std::ostream& out,
             std::ostream& err);
int RunConfig(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err);
int RunInputs(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err);
int RunOutputs(const Options& options, const data::TData& record, std::ostream& out,
               std::ostream& err);
int RunFreq(const Options& options, const data::TData& record, std::ostream& out,
            std::ostream& err);
int RunStatus(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err);
int RunRegisterRead(const Options& options, const data::TData& record, std::ostream& out,
                    std::ostream& err);
int RunRegisterWrite(const Options& options, const data::TData& record, std::ostream& out,
                     std::ostream& err);
// config diff --all: every module with a profile in the folder.
int RunFleetDiff(const Options& options, const data::TData& record, std::ostream& out,
                 std::ostream& err);
// config diff of one module against profile, options.file naming it.
int Diff(const Options& options, const config::model::ProfileValues& profile, Session& session,
         std::ostream& out, std::ostream& err);

// The journal of writes; no link.
int RunHistory(const Options& options, std::ostream& out, std::ostream& err);
// commission DIR: new modules of a line given their planned address and profile.
int RunCommission(const Options& options, const data::TData& record, std::ostream& out,
                  std::ostream& err);
int RunScan(const Options& options, const data::TData& record, std::ostream& out,
            std::ostream& err);

} // namespace cli
