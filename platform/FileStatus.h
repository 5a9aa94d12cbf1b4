#pragma once
// What stands at a path, and whether this process may write there.

#include <string>

namespace platform {

enum class FileKind {
    Missing,   // nothing (a dangling link included)
    Regular,   // a regular file
    Directory, // a folder
    Fifo,      // a named pipe (Linux)
    Device,    // a character device: a terminal, /dev/null; a console or NUL on Windows
    Other,     // anything else (a socket, a block device)
};

// The kind of what path names, links followed. false with errno set when it cannot be told for
// another reason than its absence (a folder that may not be searched, a loop of links).
bool KindOf(const std::string& path, FileKind& kind);

// The kind, Missing also when it cannot be told.
FileKind KindOf(const std::string& path);

// Whether the file at path opens for reading and is a regular file, as a library about to read it
// (a TLS key, a certificate) needs; regular tells the second. false with errno set when it does
// not open. Never blocks on a FIFO.
bool OpensForReading(const std::string& path, bool& regular);

// Whether this process may change the existing file at path; false with errno set when not.
bool MayWriteFile(const std::string& path);

// Whether this process may make new files in the folder at path; false with errno set when not.
bool MayAddFiles(const std::string& folder);

} // namespace platform
