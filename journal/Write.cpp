/*
 * Keeps one entry for the life of the object and appends it at Begin and again at Finish, refilled
 * in between. The id stays the same, which lets Settled keep the later line alone.
 */
#include "journal/Write.h"

#include "journal/Append.h"
#include "journal/Time.h"

namespace journal {

Write::Write(std::string path, Entry entry) : path_(std::move(path)), entry_(std::move(entry)) {
    // Replaces any id the caller's entry carried.
    entry_.id = NewWriteId();
}

bool Write::Begin(std::vector<Change> planned, std::string& error) {
    return Append(Outcome::Interrupted, std::move(planned), "", {}, error);
}

bool Write::Finish(Outcome outcome, std::vector<Change> done, const std::string& detail,
                   std::string& error, std::vector<std::string> notWritten) {
    return Append(outcome, std::move(done), detail, std::move(notWritten), error);
}

bool Write::Append(Outcome outcome, std::vector<Change> changes, const std::string& detail,
                   std::vector<std::string> notWritten, std::string& error) {
    entry_.time = NowIsoTime();
    entry_.outcome = outcome;
    entry_.changes = std::move(changes);
    entry_.detail = detail;
    entry_.notWritten = std::move(notWritten);
    // Qualified because the member of the same name hides the free function.
    return journal::Append(path_, entry_, error);
}

} // namespace journal
