// Whole-file reads and one-step replacement, for the small files the tool
// keeps (config.ini, logo bitmaps, the simulated board's picture).
//
// Contract: paths are bytes as the file system takes them (UTF-8 here).
// ReadSmallFile never blocks on a FIFO or device put in a file's place and
// never reads more than its limit; ReplaceFile either leaves the new contents
// in place or the old file untouched, never a half-written file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/SysError.h"

namespace velmora::platform {

struct SmallFile {
    enum class Status {
        kRead,        // bytes hold the whole file
        kMissing,     // no file at that path
        kUnreadable,  // not a regular file, over the limit, or a read error (see error)
    };
    Status status = Status::kMissing;
    std::string bytes;
    SysError error;
    bool overLimit = false;  // kUnreadable because the file is larger than the limit

    bool Read() const { return status == Status::kRead; }
};

SmallFile ReadSmallFile(const std::string& path, std::size_t maxBytes);

// The absolute form of path: relative to the current directory, with "." and
// ".." taken out by the names alone (symbolic links are not followed). An
// empty path stays empty.
std::string AbsolutePath(const std::string& path);

// Who may read a file that ReplaceFile writes.
enum class FileAccess {
    kKept,       // an existing file's permission bits; a new file 0666 less the umask
    kOwnerOnly,  // 0600, whatever the file had (Windows: the folder's inherited rules)
};

// Writes bytes to a new file in the target's directory, flushes it to disk and
// renames it over the target, then flushes the directory. A symbolic link at
// path is followed, so a linked file stays linked. The new file is never
// readable by others before it is in place when access is kOwnerOnly.
SysError ReplaceFile(const std::string& path, std::string_view bytes,
                     FileAccess access = FileAccess::kKept);

// Whether anything (a file, a directory, a dangling link) has the name path:
// an output that must not be replaced without being asked.
bool PathTaken(const std::string& path);

}  // namespace velmora::platform
