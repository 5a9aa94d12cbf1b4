#pragma once
// The journal of writes pointed at a file of the test for its lifetime (RT417_JOURNAL), the
// previous value back afterwards; and the entries read back.

#include "journal/Read.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class JournalFile {
public:
    explicit JournalFile(std::string path) : path_(std::move(path)) {
        if (const char* old = std::getenv("RT417_JOURNAL")) {
            old_ = old;
        }
        setenv("RT417_JOURNAL", path_.c_str(), 1);
    }
    ~JournalFile() {
        if (old_) {
            setenv("RT417_JOURNAL", old_->c_str(), 1);
        } else {
            unsetenv("RT417_JOURNAL");
        }
    }
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    const std::string& Path() const { return path_; }

    // Every entry, in the order written; a damaged line fails the test.
    std::vector<journal::Entry> Entries() const {
        journal::Contents contents;
        std::string error;
        EXPECT_TRUE(journal::Read(path_, contents, error)) << error;
        EXPECT_TRUE(contents.skipped.empty());
        return contents.entries;
    }

private:
    std::string path_;
    std::optional<std::string> old_;
};

// A journal no write can reach: its folder would have to be made under a device.
inline constexpr const char* kUnwritableJournal = "/dev/null/rt417/journal.jsonl";

} // namespace testsupport
