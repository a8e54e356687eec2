#pragma once

// Files a user names, opened on Windows with CreateFileW so that they are refused as on Linux:
// a reparse point (a symbolic link or a junction) is never gone through, a device or a pipe
// ("NUL", "COM1", "\\.\pipe\...") is not a plain file, and a file with other names (hard
// links) is never emptied. Windows only.

#include <string>

namespace device::windows {

enum class Access {
    Read,      // an existing plain file
    Write,     // created, or an existing plain file with no other name, emptied
    CreateNew, // only a name that is not there yet
};

struct OpenResult {
    int descriptor = -1; // a C runtime descriptor in binary mode; -1 when refused
    std::string why;     // the refusal or the system's message, when refused
    bool missing = false;
    bool isLink = false;
};

// path is UTF-8.
OpenResult OpenCheckedFile(const std::string& path, Access access);

// Renames from over to, replacing to itself (never what a link there points to). The system's
// message when it fails, empty when it worked.
std::string ReplaceName(const std::string& from, const std::string& to);

// Flushes a descriptor's file to the disk; false when the system could not.
bool SyncFile(int descriptor);

// The system's message for a Windows error code, without the line break it ends with.
std::string SystemMessage(unsigned long error);

std::wstring Widened(const std::string& utf8);

} // namespace device::windows
