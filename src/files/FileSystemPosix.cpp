/*
 * Does file work on POSIX systems relative to an open folder descriptor, so that a path is
 * resolved once and later calls need just a name inside the folder. Folder::reach walks the path
 * part by part and checks who could have placed each symbolic link it goes through; the Folder it
 * returns then opens, creates, renames, lists and removes names with the *at calls. Descriptors
 * are owned by Folder or OpenFile, and a move leaves -1 behind so that one object closes each.
 * Failures are built from errno, which has to be read before another system call changes it.
 */
#include "files/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// The flags let a caller tell cases apart without parsing the text. ELOOP is what O_NOFOLLOW
// yields for a link at the last name, ENXIO what a non-blocking open for writing yields on a FIFO
// without a reader. plantedLink stays false here; reach sets it.
SystemFailure FailureOf(int error) {
    SystemFailure failure;
    failure.text = std::strerror(error);
    failure.missing = error == ENOENT;
    failure.isLink = error == ELOOP;
    failure.wouldBlock = error == ENXIO;
    return failure;
}

FileFacts FactsOf(const struct stat& status) {
    FileFacts facts;
    const mode_t type = status.st_mode & S_IFMT;
    facts.type = type == S_IFREG                        ? FileFacts::Type::Plain
                 : type == S_IFLNK                      ? FileFacts::Type::Link
                 : type == S_IFDIR                      ? FileFacts::Type::Folder
                 : type == S_IFIFO                      ? FileFacts::Type::Fifo
                 : (type == S_IFCHR || type == S_IFBLK) ? FileFacts::Type::Device
                                                        : FileFacts::Type::Other;
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    // Keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission bits:
    // st_mode 0100644 gives 0644, and 0041777 gives 01777.
    facts.mode = status.st_mode & 07777;
    facts.links = status.st_nlink;
    facts.size = static_cast<std::uint64_t>(status.st_size);
    return facts;
}

// Root or the effective user: the owners whose links, and whose folders holding links, reach
// accepts.
bool TrustedOwner(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Components of a path, "." and empty ones dropped; ".." kept, the walk resolves it.
std::deque<std::string> PartsOf(const std::filesystem::path& path) {
    std::deque<std::string> parts;
    // relative_path leaves the root out, since reach opens that separately: "/a/./b/../c/" gives
    // a, b, "..", c.
    for (const auto& part : path.relative_path()) {
        const std::string text = part.string();
        if (!text.empty() && text != ".")
            parts.push_back(text);
    }
    return parts;
}

// A dirfd-relative walk keeps up to 40 links, as the kernel does.
constexpr int kMaxLinks = 40;

} // namespace

// ---- OpenFile ----

OpenFile::OpenFile(OpenFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// A close error is lost here. A writer that must learn of one calls close() before the object
// goes.
OpenFile::~OpenFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<FileFacts> OpenFile::facts(SystemFailure& failure) const {
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        failure = FailureOf(errno);
        return std::nullopt;
    }
    return FactsOf(status);
}

// One ::read may deliver less than asked, so this loops until size bytes are in or a read gives 0
// at the end. With size 100 and reads of 60, 30 and 0 the result is 90. An error after some bytes
// still returns -1, whatever has reached buffer.
long long OpenFile::read(char* buffer, std::size_t size, SystemFailure& failure) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(descriptor_, buffer + filled, size - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = FailureOf(errno);
            return -1;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(filled);
}

// Loops over short writes, dropping from the view what was taken. After a failure a first part of
// bytes may already be in the file.
bool OpenFile::writeAll(std::string_view bytes, SystemFailure& failure) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(descriptor_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            failure = put < 0 ? FailureOf(errno) : SystemFailure{"nothing was written"};
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// A length beyond the present end extends the file with zero bytes. The file position stays where
// it was.
bool OpenFile::truncate(std::uint64_t length, SystemFailure& failure) {
    if (::ftruncate(descriptor_, static_cast<off_t>(length)) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

bool OpenFile::sync(SystemFailure& failure) {
    if (::fsync(descriptor_) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

bool OpenFile::setMode(std::uint32_t mode, SystemFailure& failure) {
    if (::fchmod(descriptor_, mode & 07777) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

// A change of owner can clear the set-user-ID and set-group-ID bits, so a caller that wants those
// kept calls setMode after this.
bool OpenFile::setOwner(std::uint32_t owner, std::uint32_t group, SystemFailure& failure) {
    if (::fchown(descriptor_, owner, group) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

bool OpenFile::makeBlocking(SystemFailure& failure) {
    // The present flags are read first so that only O_NONBLOCK is dropped and the others survive.
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags >= 0 && ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

// flock ties the lock to the open file, not to the process: a second open of the same file is
// refused even within one process, and closing the descriptor gives the lock up. False covers a
// lock held elsewhere and other errors alike.
bool OpenFile::tryLock() {
    return ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

bool OpenFile::close(SystemFailure& failure) {
    // Given up before the call, so that the destructor cannot close the number again, even when
    // this close fails. Closing an object that holds nothing succeeds.
    const int descriptor = std::exchange(descriptor_, -1);
    if (descriptor < 0 || ::close(descriptor) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

std::FILE* OpenFile::toStdio(const char* mode, SystemFailure& failure) {
    std::FILE* stream = descriptor_ >= 0 ? ::fdopen(descriptor_, mode) : nullptr;
    if (stream) {
        // The stream owns the descriptor now; fclose on it closes both.
        descriptor_ = -1;
        return stream;
    }
    // Taken before close, which may change errno; close gets a failure of its own so that this one
    // is what the caller sees.
    failure = FailureOf(descriptor_ >= 0 ? errno : EBADF);
    SystemFailure ignored;
    close(ignored);
    return nullptr;
}

// ---- Folder ----

std::optional<Folder> Folder::reach(const std::filesystem::path& folder, SystemFailure& failure) {
    const auto stop = [&](const std::filesystem::path& at, int error) {
        failure = FailureOf(error);
        failure.text = at.string() + ": " + failure.text;
        return std::nullopt;
    };
    const auto refuse = [&](const std::filesystem::path& at, const char* why) {
        failure = SystemFailure{at.string() + why};
        failure.plantedLink = true;
        return std::nullopt;
    };
    const auto openRoot = [&](bool absolute) {
        // O_PATH gives a descriptor that serves as a starting point for *at calls and fstat, and
        // needs no read permission on the folder.
        return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    };
    int current = openRoot(folder.is_absolute());
    if (current < 0)
        return stop(folder, errno);
    // Owns the descriptor from here on, so each return below closes it, and assigning the next
    // folder closes the one before.
    Folder reached(current);
    std::deque<std::string> parts = PartsOf(folder);
    // What the messages call the place reached so far: the path as given, links as written.
    std::filesystem::path shown = folder.is_absolute() ? "/" : "";
    int linksFollowed = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        const std::filesystem::path here = shown / part;
        // O_NOFOLLOW with O_DIRECTORY opens real folders only. A symbolic link fails here and is
        // resolved by hand below.
        const int next = ::openat(reached.descriptor_, part.c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            reached = Folder(next);
            shown = here;
            continue;
        }
        // Saved because fstatat may overwrite errno. When the name is missing or is no link, this
        // first error is the one to report.
        const int error = errno;
        struct stat status {};
        if (::fstatat(reached.descriptor_, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode))
            return stop(here, error);
        // A link someone else could have put or swapped would take the file elsewhere.
        if (!TrustedOwner(status.st_uid))
            return refuse(here, " is a symbolic link of another user");
        struct stat holder {};
        // A link in a folder with mode 0755 passes when the owner does; 0775 is refused, and so is
        // 01777, as the sticky bit is not taken into account.
        if (::fstat(reached.descriptor_, &holder) != 0 || !TrustedOwner(holder.st_uid) ||
            (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return refuse(here, " is a symbolic link in a folder others may write");
        // The 40th link is still followed and the 41st stops the walk, which also ends links that
        // lead round in a circle.
        if (++linksFollowed > kMaxLinks)
            return stop(here, ELOOP);
        char target[PATH_MAX];
        const ssize_t length =
            ::readlinkat(reached.descriptor_, part.c_str(), target, sizeof target);
        // readlinkat cuts a long target without an error, so a result that fills the whole buffer
        // counts as too long.
        if (length <= 0 || length >= static_cast<ssize_t>(sizeof target))
            return stop(here, length < 0 ? errno : ENAMETOOLONG);
        const std::filesystem::path followed(std::string(target, static_cast<std::size_t>(length)));
        // An absolute target restarts at the root; a relative one goes on from the folder that
        // holds the link, which reached still is.
        if (followed.is_absolute()) {
            const int root = openRoot(true);
            if (root < 0)
                return stop(here, errno);
            reached = Folder(root);
        }
        std::deque<std::string> inserted = PartsOf(followed);
        // The target's parts go before those still to walk, so links inside it get the same
        // checks. With "c" left and a target of "../x/y", parts becomes "..", "x", "y", "c".
        parts.insert(parts.begin(), inserted.begin(), inserted.end());
        shown = here;
    }
    return reached;
}

Folder::Folder(Folder&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

Folder::~Folder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

// Looks at the name without opening it, so a link is reported as Type::Link and a FIFO or device
// is left untouched.
std::optional<FileFacts> Folder::inspect(const std::string& name, SystemFailure& failure) const {
    struct stat status {};
    if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        failure = FailureOf(errno);
        return std::nullopt;
    }
    return FactsOf(status);
}

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer. A FIFO, device or folder can open
// here, so a caller that wants a plain file has to check facts() on the result.
OpenFile Folder::openToRead(const std::string& name, SystemFailure& failure) const {
    const int descriptor =
        ::openat(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        failure = FailureOf(errno);
    return OpenFile(descriptor);
}

OpenFile Folder::openToWrite(const std::string& name, SystemFailure& failure) const {
    const int descriptor =
        ::openat(descriptor_, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        failure = FailureOf(errno);
    return OpenFile(descriptor);
}

// The process's umask takes bits away from mode; setMode on the open file sets them exactly.
// O_EXCL makes an existing name fail, even a dangling link.
OpenFile Folder::createNew(const std::string& name, std::uint32_t mode,
                           SystemFailure& failure) const {
    const int descriptor = ::openat(descriptor_, name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        failure = FailureOf(errno);
    return OpenFile(descriptor);
}

// Both names lie in this folder. An existing file at to is replaced in one step, so others see
// either the old file or the new one.
bool Folder::rename(const std::string& from, const std::string& to, SystemFailure& failure) const {
    if (::renameat(descriptor_, from.c_str(), descriptor_, to.c_str()) == 0)
        return true;
    failure = FailureOf(errno);
    return false;
}

// Removes a link itself rather than its target. Without AT_REMOVEDIR a folder is not removed.
bool Folder::remove(const std::string& name) const {
    return ::unlinkat(descriptor_, name.c_str(), 0) == 0;
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> found;
    // An O_PATH descriptor cannot be listed; a readable one of the same folder can.
    const int listing = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // An empty list can therefore also mean that the folder could not be read.
    if (listing < 0)
        return found;
    // On success the stream owns listing and closedir closes it; on failure it is still ours to
    // close.
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            found.push_back(name);
    }
    ::closedir(folder);
    return found;
}

std::uint32_t CallerUser() {
    return ::geteuid();
}

bool CallerIsAdministrator() {
    return ::geteuid() == 0;
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Used when the kernel gives fewer bytes than asked or an error.
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    std::string suffix;
    // sizeof counts the closing zero, hence the - 1 for 36 letters. A byte of 40 gives index 4,
    // "e"; 255 gives index 3, "d".
    for (const unsigned char byte : bytes)
        suffix += kLetters[byte % (sizeof kLetters - 1)];
    return suffix;
}

} // namespace files
