#pragma once
// Runs a piece of work in a child process under a restriction the test process must not carry:
// a cap on the size of files it may write (a disk that fills up), or the rights of an
// unprivileged user (tests usually run as root, whom no file mode stops).

#include <functional>
#include <optional>
#include <sys/types.h>

namespace testsupport {

// The work's result, or nothing when the child could not be set up or did not finish.
std::optional<bool> RunWithFileSizeLimit(off_t maxBytes, const std::function<bool()>& work);

// The work run as user and group "nobody" (65534) when the process is root, else as it is.
std::optional<bool> RunUnprivileged(const std::function<bool()>& work);

// The id the work of RunUnprivileged runs under.
uid_t UnprivilegedUid();

} // namespace testsupport
