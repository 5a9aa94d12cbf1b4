#pragma once
// Appending to a journal: one line per entry, in one write with O_APPEND, then fdatasync, so that
// a crash loses at most the line in hand and never damages the lines before it.

#include "journal/Entry.h"

#include <string>

namespace journal {

// Appends entry to the journal at path, creating the file (0640) and its missing folders
// (0700). A journal whose last line was torn by a crash gets a line end first, so that the new
// entry stands on a line of its own. false with the reason (strerror text, naming the step)
// when it cannot be written.
bool Append(const std::string& path, const Entry& entry, std::string& error);

} // namespace journal
