/*
 * Lets the first copy of the program hold a named system object, a mutex on Windows and a bound
 * socket elsewhere; a later copy fails to get it and reports that through heldElsewhere_.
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

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    handle_ = CreateMutexA(nullptr, TRUE, name.c_str());
    // A zero wait only asks who owns the mutex. One abandoned by a dead process does not time out,
    // so it counts as free.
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

// An abstract socket name: no file to clean up, gone with the last descriptor of the
// process, and visible to every user of the machine.
SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t room = sizeof(address.sun_path) - 1;
    const std::size_t length = name.size() < room ? name.size() : room;
    // Byte 0 of sun_path stays zero, which makes the name abstract; longer names are cut to fit.
    std::memcpy(address.sun_path + 1, name.data(), length);
    // The size ends at the name's last byte, since trailing zeros would be part of an abstract
    // name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        heldElsewhere_ = (errno == EADDRINUSE);
        ::close(socket_);
        socket_ = -1;
    }
}

void SingleInstanceLock::release() {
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
