#pragma once

#include <string>
#include <string_view>

namespace config {

// A file the user named, opened for writing. The program runs as several users and as root,
// so it never writes through a name another user could have planted: a symbolic link there
// is refused, and a file that is already there is emptied only when it is a plain file of
// ours with no other name (hard link); a new file is created with the umask's rights.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with error() telling why.
    bool open(const std::string& path);
    bool isOpen() const { return fd_ >= 0; }
    bool write(std::string_view text);
    bool close();
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);

    int fd_ = -1;
    std::string path_, error_;
};

} // namespace config
