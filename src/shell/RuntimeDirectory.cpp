#include "RuntimeDirectory.h"

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace shell {

#ifdef _WIN32

void ProvideRuntimeDirectory() {}

std::string PrivateRuntimeDirectory(const std::string&, const std::string&) {
    return {};
}

#else

std::string PrivateRuntimeDirectory(const std::string& base, const std::string& user) {
    const std::string path = base + "/runtime-" + user;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Opened without following a link, then checked and changed through the descriptor, so
    // that a link planted in a shared temporary folder, even one swapped in meanwhile, is
    // refused, never followed.
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return {};
    struct stat status {};
    const bool ours = ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
                      status.st_uid == ::geteuid() &&
                      ((status.st_mode & 07777) == 0700 || ::fchmod(folder, 0700) == 0);
    ::close(folder);
    return ours ? path : std::string();
}

void ProvideRuntimeDirectory() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given && *given)
        return;
    // The same place as Qt's fallback: the temporary folder, then runtime-<user name>.
    const char* temporary = std::getenv("TMPDIR");
    std::string base = temporary && *temporary ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const passwd* account = ::getpwuid(::geteuid());
    const std::string user = account ? account->pw_name : std::to_string(::geteuid());
    const std::string folder = PrivateRuntimeDirectory(base, user);
    if (!folder.empty())
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

#endif

} // namespace shell
