#pragma once

// The few file-system calls the user-file rules stand on, each relative to a folder that was
// reached without following a planted link. This is the only part that differs between
// platforms (FileSystemPosix.cpp, FileSystemWindows.cpp). On Windows a descriptor is the C
// runtime's, over a handle opened with CreateFileW, and the access lists decide who may write
// a file: owners and modes are not compared there.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace files {

// What stands at a name, as the name itself shows it (a link is not followed).
struct FileFacts {
    enum class Type { Plain, Link, Folder, Fifo, Device, Other };
    Type type = Type::Other;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0; // permission bits
    std::uint64_t links = 1;
    std::uint64_t size = 0;
};

// Why a call failed: the system's own text, and whether the name was simply not there.
struct SystemFailure {
    std::string text;
    bool missing = false;
    bool isLink = false;      // a symbolic link stood at the last name
    bool wouldBlock = false;  // a FIFO nobody reads
    bool plantedLink = false; // a link on the way to a folder that someone else could have put
};

// An open file, closed when dropped.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    std::optional<FileFacts> facts(SystemFailure& failure) const;
    // Up to buffer's size bytes; fewer only at the end of the file. Negative on failure.
    long long read(char* buffer, std::size_t size, SystemFailure& failure);
    bool writeAll(std::string_view bytes, SystemFailure& failure);
    // Cuts the file to length bytes.
    bool truncate(std::uint64_t length, SystemFailure& failure);
    bool sync(SystemFailure& failure);
    bool setMode(std::uint32_t mode, SystemFailure& failure);
    bool setOwner(std::uint32_t owner, std::uint32_t group, SystemFailure& failure);
    // Blocking I/O from now on (files are opened non-blocking so that a FIFO cannot hang).
    bool makeBlocking(SystemFailure& failure);
    // An exclusive advisory lock, not waited for.
    bool tryLock();
    bool close(SystemFailure& failure);
    // Hands the file over to a stdio stream in binary mode ("rb", "wb") that the caller
    // closes; null when the system gives none. Closed here either way.
    std::FILE* toStdio(const char* mode, SystemFailure& failure);

private:
    int descriptor_ = -1;
};

// A folder reached a name at a time. A symbolic link on the way is followed only when the
// caller or root owns it and it lies in a folder that no one else may write; otherwise the
// walk stops with a text that names the link.
class Folder {
public:
    // Nothing when the walk stops, with failure's text naming the part of the path at fault.
    static std::optional<Folder> reach(const std::filesystem::path& folder, SystemFailure& failure);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    std::optional<FileFacts> inspect(const std::string& name, SystemFailure& failure) const;
    // Never through a link at name; non-blocking.
    OpenFile openToRead(const std::string& name, SystemFailure& failure) const;
    OpenFile openToWrite(const std::string& name, SystemFailure& failure) const;
    // Only a new name: nothing that is there already is opened.
    OpenFile createNew(const std::string& name, std::uint32_t mode, SystemFailure& failure) const;
    bool rename(const std::string& from, const std::string& to, SystemFailure& failure) const;
    bool remove(const std::string& name) const;
    std::vector<std::string> names() const;

private:
#ifdef _WIN32
    Folder(std::filesystem::path path, void* handle) : path_(std::move(path)), handle_(handle) {}
    std::filesystem::path path_;
    void* handle_ = nullptr; // held open, so that the folder cannot be renamed meanwhile
#else
    explicit Folder(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
#endif
};

std::uint32_t CallerUser();
bool CallerIsAdministrator();
// Random letters for a name no one else guesses.
std::string RandomSuffix();

} // namespace files
