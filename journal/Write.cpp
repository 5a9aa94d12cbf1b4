#include "journal/Write.h"

#include "journal/Append.h"
#include "journal/Time.h"

namespace journal {

Write::Write(std::string path, Entry entry) : path_(std::move(path)), entry_(std::move(entry)) {
    entry_.id = NewWriteId();
}

bool Write::Begin(std::vector<Change> planned, std::string& error) {
    return Append(Outcome::Interrupted, std::move(planned), "", error);
}

bool Write::Finish(Outcome outcome, std::vector<Change> done, const std::string& detail,
                   std::string& error) {
    return Append(outcome, std::move(done), detail, error);
}

bool Write::Append(Outcome outcome, std::vector<Change> changes, const std::string& detail,
                   std::string& error) {
    entry_.time = NowIsoTime();
    entry_.outcome = outcome;
    entry_.changes = std::move(changes);
    entry_.detail = detail;
    return journal::Append(path_, entry_, error);
}

} // namespace journal
