# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (posix threads, for std::thread).
# TREVALON_WINDOWS_PREFIX is the folder that scripts/windows builds libusb, libpcap and Qt into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Only the cross prefix and MinGW's own folder: the host's /usr/include must never be searched.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TREVALON_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run the tests' programs, and gtest_discover_tests, under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
