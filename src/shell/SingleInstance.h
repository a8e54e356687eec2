#pragma once

#include <string>

namespace shell {

// The machine-wide lock that lets one copy of the program run. The system drops it when
// the holding process ends, however it ends.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True only when another running copy holds the lock. A lock that could not be made
    // at all does not stop the program.
    bool heldElsewhere() const { return heldElsewhere_; }

    void release();

private:
    bool heldElsewhere_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int socket_ = -1;
#endif
};

// The lock's name, shared by every copy of the program.
inline constexpr const char* InstanceLockName = "Ostravel/1.0b";

} // namespace shell
