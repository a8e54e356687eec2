/*
 * Overwrites a file under one descriptor, keeping one error text beside it. On POSIX, open() tries
 * to create the file and only when the name is taken opens what is there, checks it and empties
 * it. A failure in open() or write() ends in fail(), which closes the descriptor, so later writes
 * return false and close() still reports the failure.
 */
#include "config/OutputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include "device/windows/CheckedFile.h"
#endif

namespace config {

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

// The reason arrives as a string of its own, so the ::close below cannot change it through errno.
bool OutputFile::fail(const std::string& why) {
    error_ = "Cannot write " + path_ + ": " + why;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    return false;
}

bool OutputFile::open(const std::string& path) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_ = path;
    error_.clear();
#ifdef _WIN32
    device::windows::OpenResult opened =
        device::windows::OpenCheckedFile(path, device::windows::Access::Write);
    fd_ = opened.descriptor;
    return fd_ >= 0 || fail(opened.why);
#else
    // O_EXCL creates only a new file and, like O_NOFOLLOW, never goes through a link.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return true;
    // Only a taken name goes on to the second open; a symbolic link also gives EEXIST here and is
    // then refused there with ELOOP.
    if (errno != EEXIST)
        return fail(std::strerror(errno));
    // Not blocking: a FIFO planted there must not hang the program until someone reads it.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail(errno == ELOOP   ? "it is a symbolic link"
                    : errno == ENXIO ? "it is not a plain file" // a FIFO nobody reads
                                     : std::strerror(errno));
    // The checks ask the open descriptor, not the path, so they describe the very file that is
    // emptied below even if the name is changed meanwhile.
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return fail("it is not a plain file");
    if (status.st_uid != ::geteuid())
        return fail("it belongs to another user");
    if (status.st_nlink != 1)
        return fail("it has another name (a hard link)");
    const int flags = ::fcntl(fd_, F_GETFL);
    // Emptying comes last, and the open above has no O_TRUNC, so a refused file keeps its
    // contents.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd_, 0) != 0)
        return fail(std::strerror(errno));
    return true;
#endif
}

bool OutputFile::write(std::string_view text) {
    if (fd_ < 0)
        return false;
    // A write may take only part of the text: if 4 of 10 bytes go out, the next round offers the
    // other 6.
    while (!text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since trying again could loop forever.
        if (written <= 0)
            return fail(written < 0 ? std::strerror(errno) : "nothing was written");
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputFile::close() {
    if (fd_ < 0)
        return error_.empty();
    const int fd = fd_;
    // Cleared before the result is known, so the destructor never closes the same number a second
    // time.
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = "Cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace config
