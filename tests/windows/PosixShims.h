#pragma once

// mkdtemp and mkfifo for the tests' fixtures on Windows. Windows has no FIFOs: mkfifo fails, and
// the test cases that need one are left out of the Windows run (tests/windows/run).
#ifdef _WIN32
#ifdef __cplusplus
#include <cerrno>
#include <cstring>
#include <random>

#include <direct.h>

inline char* mkdtemp(char* name) {
    char* letters = std::strstr(name, "XXXXXX");
    if (!letters) {
        errno = EINVAL;
        return nullptr;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i)
            letters[i] = static_cast<char>('a' + random() % 26);
        if (::_mkdir(name) == 0)
            return name;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

template <typename Name> inline int mkfifo(const Name*, int) {
    errno = ENOSYS;
    return -1;
}
#endif
#endif
