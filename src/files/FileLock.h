#pragma once

#include "files/FileSystem.h"

#include <filesystem>
#include <optional>

namespace files {

// An exclusive lock on a lock file of its own name, held until dropped and gone with the
// process however it ends. The lock file is made when missing and is never written; a name
// that is not a plain file (a link, a FIFO, a folder planted there) is refused as any file a
// user names is, with a FileError.
class FileLock {
public:
    // Nothing when another process holds the lock.
    static std::optional<FileLock> tryTake(const std::filesystem::path& path);

private:
    explicit FileLock(OpenFile file) : file_(std::move(file)) {}
    OpenFile file_;
};

} // namespace files
