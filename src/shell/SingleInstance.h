#pragma once

#include "tools/SettingsFolder.h"

#include <string>

namespace shell {

// The machine-wide lock that lets one copy of the program run. The system drops it when
// the holding process ends, however it ends.
//
// It is the lock file InstanceLockFile in the machine-wide settings folder, so that only those
// who may open that file, the engineers of the folder's group, can hold it, and it holds for
// every process of the machine whatever its namespaces. Where there is no settings folder (a
// build that was never installed) it is an abstract socket name instead.
class SingleInstanceLock {
public:
    SingleInstanceLock(const std::string& settingsFolder, const std::string& fallbackName);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True only when another running copy holds the lock. A lock that could not be made
    // at all does not stop the program.
    bool heldElsewhere() const { return heldElsewhere_; }

    // Why the lock was not taken in a settings folder that exists: empty when it was, when
    // another copy holds it, and on the fallback.
    const std::string& problem() const { return problem_; }

    void release();

private:
    void takeFallback(const std::string& name);

    bool heldElsewhere_ = false;
    std::string problem_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    tools::FileLock file_;
    int socket_ = -1;
#endif
};

// The lock's file in the settings folder, and the fallback's name, shared by every copy of
// the program.
inline constexpr const char* InstanceLockFile = "instance.lock";
inline constexpr const char* InstanceLockName = "Ostravel/1.0b";

} // namespace shell
