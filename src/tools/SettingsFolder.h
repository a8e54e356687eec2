#pragma once

#ifndef _WIN32

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

// The machine-wide settings folder is shared: every engineer of a group may put any name into
// it, a link, a FIFO or a folder among them, and root saves there too. Everything done in it
// goes through one descriptor of the folder and names within it, never follows a link at that
// name, and writes only files it has just created itself.
namespace tools {

// A descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }
    int release();

private:
    int descriptor_ = -1;
};

// What stood at a name that was to be read.
enum class StoredFile {
    Missing,    // nothing at the name
    NotAllowed, // a regular file this user may not read
    Refused,    // anything but a regular file (a link, a FIFO, a folder), or a file over the cap
    Read,
};

struct FileContent {
    StoredFile state = StoredFile::Missing;
    std::string bytes;
};

// Outcome of an attempt at a lock file.
enum class LockState {
    Taken,
    HeldElsewhere, // another open lock file holds it, in this process or another
    Unavailable,   // the lock file cannot be opened or locked; see error
};

// A lock on a file of the folder, held until destroyed or released. flock: the kernel drops it
// when the last descriptor goes, however the process ends; it is the same lock for every
// process on the machine, in every namespace; a second open of the file, even in the same
// process, conflicts with it.
class FileLock {
public:
    FileLock() = default;
    LockState state() const { return state_; }
    bool held() const { return state_ == LockState::Taken; }
    int error() const { return error_; }
    void release() { descriptor_ = FileDescriptor(); }

private:
    friend class SettingsFolder;
    FileDescriptor descriptor_;
    LockState state_ = LockState::Unavailable;
    int error_ = 0;
};

class SettingsFolder {
public:
    // Opens the folder at path. A link in the path is followed: only those who may change the
    // folder's parents could have put it there. Nothing, with errno's code in error, when there
    // is no folder there or it may not be opened.
    static std::optional<SettingsFolder> open(const std::string& path, int* error = nullptr);

    // The file at name if it is a regular file of at most cap bytes; it is opened without
    // following a link and without waiting on a FIFO.
    FileContent readFile(const char* name, std::size_t cap) const;

    // Puts a new file with these bytes at name: written under a name of its own, given its
    // mode on its descriptor (0664 in a group's folder, 0644 otherwise: never the mode of what
    // was there), synced, then renamed over name. Whatever stood at name, a link or a FIFO, is
    // replaced, never written through; a folder there stays and fails the call. A new file of
    // an earlier call that was killed is removed at the next one, so call it only holding the
    // lock that guards name: another call's new file would go too.
    bool replaceFile(const char* name, std::string_view bytes) const;

    // The lock on the file at name, made when missing (0660 in a group's folder, so that only
    // its members can open it; 0600 otherwise). What is not such a file is replaced by one: a
    // link, a FIFO, or a lock file that users outside the folder's group could open and hold. A
    // folder at the name stays, and the lock is unavailable (EISDIR). Tries for at most wait
    // before giving up as held elsewhere.
    FileLock lock(const char* name,
                  std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;

    const std::string& path() const { return path_; }

private:
    SettingsFolder(FileDescriptor descriptor, std::string path, bool ofAGroup);
    void removeUnfinishedFiles(const std::string& prefix) const;
    bool replaceLockFile(const char* name, mode_t mode) const;
    FileLock lock(const char* name, std::chrono::milliseconds wait, int retries) const;

    FileDescriptor descriptor_;
    std::string path_;
    // Set-group-id, so that each new file in it belongs to the folder's group.
    bool ofAGroup_ = false;
};

} // namespace tools

#endif
