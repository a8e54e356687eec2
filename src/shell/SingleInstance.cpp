/*
 * Takes the lock in the constructor and leaves the outcome in heldElsewhere_ and problem_ for the
 * caller to read. Windows uses a named mutex; other systems use a lock file, or an abstract socket
 * when the settings folder does not exist. The destructor releases whatever an earlier release()
 * has not.
 */
#include "SingleInstance.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace shell {

#ifdef _WIN32

SingleInstanceLock::SingleInstanceLock(const std::string&, const std::string& fallbackName) {
    takeFallback(fallbackName);
}

void SingleInstanceLock::takeFallback(const std::string& name) {
    handle_ = CreateMutexA(nullptr, TRUE, name.c_str());
    // The zero timeout only polls. A mutex abandoned by an ended owner does not time out, so it
    // counts as taken over.
    if (handle_ && WaitForSingleObject(static_cast<HANDLE>(handle_), 0) == WAIT_TIMEOUT)
        heldElsewhere_ = true;
}

void SingleInstanceLock::release() {
    if (!handle_)
        return;
    ReleaseMutex(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

SingleInstanceLock::SingleInstanceLock(const std::string& settingsFolder,
                                       const std::string& fallbackName) {
    int error = 0;
    const std::optional<tools::SettingsFolder> folder =
        tools::SettingsFolder::open(settingsFolder, &error);
    if (!folder) {
        // Only a missing folder leads to the fallback; any other error, such as denied access, is
        // reported through problem_ and leaves no lock held.
        if (error == ENOENT)
            takeFallback(fallbackName);
        else
            problem_ = "cannot open the settings folder " + settingsFolder + " (" +
                       std::strerror(error) + ")";
        return;
    }
    file_ = folder->lock(InstanceLockFile);
    if (file_.state() == tools::LockState::HeldElsewhere)
        heldElsewhere_ = true;
    else if (file_.state() == tools::LockState::Unavailable)
        problem_ = "cannot open the lock file " + folder->path() + "/" + InstanceLockFile + " (" +
                   std::strerror(file_.error()) + ")";
}

// An abstract socket name: no file to clean up, gone with the last descriptor of the
// process. Any user can take it, but only in a build that has no settings folder either.
void SingleInstanceLock::takeFallback(const std::string& name) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte is kept for the leading zero that marks an abstract name; a longer name is cut to
    // fit.
    const std::size_t room = sizeof(address.sun_path) - 1;
    const std::size_t length = name.size() < room ? name.size() : room;
    std::memcpy(address.sun_path + 1, name.data(), length);
    // The length must be exact, since every counted byte belongs to an abstract name. On Linux a
    // 13-character name gives 2 + 1 + 13 = 16.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        // Read errno before close() can change it. Other bind failures leave the flag false, so
        // the program runs without a lock.
        heldElsewhere_ = (errno == EADDRINUSE);
        ::close(socket_);
        socket_ = -1;
    }
}

void SingleInstanceLock::release() {
    file_.release();
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
}

#endif

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

} // namespace shell
