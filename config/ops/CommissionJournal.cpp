/*
 * Appends one kept entry to the journal twice under the same id; Begin is Finish with the
 * Interrupted outcome, so both share the path check and the filling of the entry.
 */
#include "config/ops/CommissionJournal.h"

#include "journal/Append.h"
#include "journal/Time.h"

namespace config::ops {

CommissionJournalStep::CommissionJournalStep(std::string path, journal::Entry entry)
    : path_(std::move(path)), entry_(std::move(entry)) {
    // Drawn once per object, which is what ties the two entries together; a second step needs its
    // own object.
    entry_.id = journal::NewWriteId();
}

bool CommissionJournalStep::Begin(std::vector<journal::Change> planned, const std::string& detail,
                                  std::string& error) {
    return Finish(journal::Outcome::Interrupted, std::move(planned), detail, error);
}

bool CommissionJournalStep::Finish(journal::Outcome outcome, std::vector<journal::Change> done,
                                   const std::string& detail, std::string& error) {
    if (path_.empty()) {
        error = "není známo kam (chybí HOME)";
        return false;
    }
    // Stamped on each call, so the opening and closing entries carry their own times.
    entry_.time = journal::NowIsoTime();
    entry_.outcome = outcome;
    entry_.changes = std::move(done);
    entry_.detail = detail;
    return journal::Append(path_, entry_, error);
}

} // namespace config::ops
