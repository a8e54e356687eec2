#ifndef _WIN32

#include "SettingsFolder.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

namespace {

// The new file of a save is ".<name>.saving-<random>": a naming no engineer gives a file and
// that an unfinished save can be recognised by.
std::string NewFilePrefix(const char* name) {
    return std::string(".") + name + ".saving-";
}

std::string RandomSuffix() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(12, ' ');
    for (char& letter : suffix)
        letter = letters[pick(random)];
    return suffix;
}

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

SettingsFolder::SettingsFolder(FileDescriptor descriptor, std::string path, bool ofAGroup)
    : descriptor_(std::move(descriptor)), path_(std::move(path)), ofAGroup_(ofAGroup) {}

std::optional<SettingsFolder> SettingsFolder::open(const std::string& path, int* error) {
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return SettingsFolder(std::move(folder), path, (status.st_mode & S_ISGID) != 0);
}

FileContent SettingsFolder::readFile(const char* name, std::size_t cap) const {
    FileDescriptor file(
        ::openat(descriptor_.get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT)
            return {StoredFile::Missing, {}};
        if (errno == EACCES || errno == EPERM)
            return {StoredFile::NotAllowed, {}};
        return {StoredFile::Refused, {}}; // a link (ELOOP), a socket (ENXIO), ...
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > cap)
        return {StoredFile::Refused, {}};
    // The size may grow while it is read: read one byte past the cap to see it.
    std::string bytes(cap + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {StoredFile::Refused, {}};
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > cap)
        return {StoredFile::Refused, {}};
    bytes.resize(filled);
    return {StoredFile::Read, std::move(bytes)};
}

void SettingsFolder::removeUnfinishedFiles(const std::string& prefix) const {
    FileDescriptor listing(::openat(descriptor_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    DIR* entries = ::fdopendir(listing.get());
    if (!entries)
        return;
    listing.release(); // closedir closes it
    while (const dirent* entry = ::readdir(entries)) {
        // unlinkat removes a link itself, never what it points at, and no folder.
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            ::unlinkat(descriptor_.get(), entry->d_name, 0);
    }
    ::closedir(entries);
}

bool SettingsFolder::replaceFile(const char* name, std::string_view bytes) const {
    const std::string prefix = NewFilePrefix(name);
    removeUnfinishedFiles(prefix);

    std::string newName;
    FileDescriptor file;
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        newName = prefix + RandomSuffix();
        file = FileDescriptor(::openat(descriptor_.get(), newName.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST)
            return false;
    }
    if (!file)
        return false;
    // The mode is set on the descriptor, exactly: the umask plays no part, and the mode of the
    // file that stood at the name is never carried over.
    const mode_t mode = ofAGroup_ ? 0664 : 0644;
    const bool written =
        ::fchmod(file.get(), mode) == 0 && WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    file = FileDescriptor();
    if (!written || ::renameat(descriptor_.get(), newName.c_str(), descriptor_.get(), name) != 0) {
        ::unlinkat(descriptor_.get(), newName.c_str(), 0);
        return false;
    }
    ::fsync(descriptor_.get()); // the rename itself
    return true;
}

bool SettingsFolder::replaceLockFile(const char* name, mode_t mode) const {
    const std::string prefix = std::string(".") + name + ".new-";
    const std::string newName = prefix + RandomSuffix();
    FileDescriptor file(::openat(descriptor_.get(), newName.c_str(),
                                 O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file)
        return false;
    const bool made = ::fchmod(file.get(), mode) == 0;
    file = FileDescriptor();
    // rename replaces whatever stood at the name, a link or a FIFO, never what it points at.
    if (made && ::renameat(descriptor_.get(), newName.c_str(), descriptor_.get(), name) == 0)
        return true;
    ::unlinkat(descriptor_.get(), newName.c_str(), 0);
    return false;
}

FileLock SettingsFolder::lock(const char* name, std::chrono::milliseconds wait) const {
    return lock(name, wait, 0);
}

FileLock SettingsFolder::lock(const char* name, std::chrono::milliseconds wait, int retries) const {
    FileLock lock;
    if (retries > 8) {
        lock.error_ = EAGAIN;
        return lock;
    }
    const mode_t mode = ofAGroup_ ? 0660 : 0600;
    struct stat folder {};
    if (::fstat(descriptor_.get(), &folder) != 0) {
        lock.error_ = errno;
        return lock;
    }
    // O_RDONLY is enough for flock; O_NONBLOCK keeps a FIFO planted at the name from waiting.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file;
    struct stat status {};
    // A few rounds: each replaced file, and each one renamed over the name by another copy
    // meanwhile, is opened again.
    for (int round = 0;; ++round) {
        if (round == 8) {
            lock.error_ = EAGAIN;
            return lock;
        }
        file = FileDescriptor(::openat(descriptor_.get(), name, flags | O_CREAT | O_EXCL, mode));
        if (file) {
            ::fchmod(file.get(), mode);
        } else if (errno == EEXIST) {
            file = FileDescriptor(::openat(descriptor_.get(), name, flags));
        }
        if (!file && errno != ELOOP) {
            lock.error_ = errno;
            return lock;
        }
        if (file && ::fstat(file.get(), &status) != 0) {
            lock.error_ = errno;
            return lock;
        }
        if (file && S_ISDIR(status.st_mode)) {
            // A folder cannot be renamed over; it stays, and the lock is not had.
            lock.error_ = EISDIR;
            return lock;
        }
        // A link, a FIFO or a lock file that someone outside the folder's group can open (and
        // so hold) is none of the program's: one of its own takes the name.
        const bool othersCanOpen =
            file && ((status.st_mode & 0006) != 0 ||
                     (ofAGroup_ && status.st_gid != folder.st_gid && (status.st_mode & 0060) != 0));
        if (!file || !S_ISREG(status.st_mode) || othersCanOpen) {
            file = FileDescriptor();
            if (!replaceLockFile(name, mode)) {
                lock.error_ = errno;
                return lock;
            }
            continue;
        }
        break;
    }

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            // Locked, but the name may meanwhile have been given to another file by a copy that
            // replaced it: then this lock guards nothing.
            struct stat now {};
            if (::fstatat(descriptor_.get(), name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                now.st_ino != status.st_ino || now.st_dev != status.st_dev)
                return this->lock(name, wait, retries + 1);
            lock.state_ = LockState::Taken;
            lock.descriptor_ = std::move(file);
            return lock;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            lock.error_ = errno;
            return lock;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.state_ = LockState::HeldElsewhere;
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace tools

#endif
