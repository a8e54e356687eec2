#pragma once

// The files a user names (traces, recordings, board states, JSON in and out). The program is
// installed machine-wide and run by several users and by root, so a name is never taken on
// trust: the path is walked a folder at a time, a symbolic link that another user could have
// planted on the way is refused, and the file itself is opened relative to its folder.
//
// One set of refusals, for reading and for writing alike, each said as
// "Cannot read <path>: <why>" or "Cannot write <path>: <why>":
//   it is a symbolic link            (at the last name)
//   it is not a plain file           (a FIFO, a device, a folder)
//   it has other names (hard links)
//   it belongs to another user       (writing only)
//   it is larger than <what> can be  (reading, beyond the bound the caller gives)
//   <link> is a symbolic link of another user / in a folder others may write
//   it holds <kind>, not <kind>; it is kept   (writing over a file of another kind)
//
// Nothing is created, emptied or replaced until the caller says the command runs: checkOutput
// and OutputStream::check refuse early and touch nothing.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

enum class Refusal {
    Missing,      // no such file (reading), or no such folder
    SymbolicLink, // at the last name
    NotPlainFile, // a FIFO, a device, a folder
    OtherNames,   // more than one hard link
    OthersFile,   // another user's file, for writing
    TooLarge,     // beyond the caller's bound
    PlantedLink,  // a link on the way that someone else could have put there
    OtherKind,    // an existing file that holds something else than what is written
    NotJson,      // not JSON, or nested deeper than the bound
    SystemError,  // anything else the system said
};

class FileError : public std::runtime_error {
public:
    FileError(Refusal refusal, const std::string& message)
        : std::runtime_error(message), refusal_(refusal) {}
    Refusal refusal() const { return refusal_; }

private:
    Refusal refusal_;
};

// What a file holds, told by its first bytes.
enum class FileKind { Any, Capture, Vcd, Json, Csv };
// "a capture", "a VCD recording", "JSON", "CSV", "something else"; for messages.
std::string_view KindName(std::optional<FileKind> kind);
// The kind of a file that begins with head; nullopt for none of them (an empty head is Any).
std::optional<FileKind> KindOfContent(std::string_view head);

// ---- Reading ----

struct ReadLimit {
    std::size_t maxBytes;
    std::string_view what = "such a file"; // "it is larger than <what> can be"
};

// The whole file, refused as above. Throws FileError (Missing when it is not there).
std::string ReadUserFile(const std::filesystem::path& path, const ReadLimit& limit);
// As ReadUserFile, but nullopt when the file is not there.
std::optional<std::string> ReadUserFileIfPresent(const std::filesystem::path& path,
                                                 const ReadLimit& limit);
// A file read as it goes (a capture, a record at a time, by a reader that bounds each one), as
// a stdio stream in binary mode that the caller closes; refused as above. Throws FileError
// (Missing when it is not there).
std::FILE* OpenUserFileToRead(const std::filesystem::path& path);

// ---- JSON, bounded ----

// Deeper than any file of the program's; a deeper one is refused before it can exhaust a stack.
inline constexpr int MaxJsonDepth = 64;

// Parses text, refusing what is not JSON or nests deeper than maxDepth. Throws FileError
// (NotJson) whose text names no part of the value.
nlohmann::json ParseBoundedJson(std::string_view text, int maxDepth = MaxJsonDepth);
// ReadUserFile, then ParseBoundedJson; the message names the file.
nlohmann::json ReadJsonFile(const std::filesystem::path& path, const ReadLimit& limit,
                            int maxDepth = MaxJsonDepth);
// A value for a message: at most maxCharacters of its JSON text, "..." after a cut.
std::string BriefJson(const nlohmann::json& value, std::size_t maxCharacters = 40);

// ---- Writing ----

struct WriteOptions {
    FileKind kind = FileKind::Any; // an existing file of another kind is kept...
    bool force = false;            // ...unless forced
    // Root may rewrite another user's file (a board's state in the user's folder); the new
    // file keeps that user as owner and the old mode.
    bool rootMayRewriteOthersFile = false;
    // A stream's open() cuts a file already there to this many bytes, for a writer that writes
    // a header of that size over them: on ext4 a cut to nothing makes the file's close wait
    // until all that was written since is on the disk, seconds after a long trace.
    std::uint64_t keepBytes = 0;
};

// Refuses now what writing path would refuse; creates and changes nothing. Throws FileError.
void CheckOutput(const std::filesystem::path& path, const WriteOptions& options = {});

// Writes content to a new file in path's folder, syncs it and renames it over path, so that a
// failed or killed run leaves the old file or the whole new one. A replaced file's mode is
// kept. The temporary files a killed save left next to path are removed. Throws FileError.
void WriteWholeFile(const std::filesystem::path& path, std::string_view content,
                    const WriteOptions& options = {});

// A file written as it goes (a trace, a recording): created or emptied only by open(), so a
// run cut short is a readable beginning. The first write error is kept and reported by write,
// close and error().
class OutputStream {
public:
    explicit OutputStream(std::filesystem::path path, WriteOptions options = {});
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // As CheckOutput. Throws FileError.
    void check() const;
    // Creates or empties the file. Throws FileError.
    void open();
    bool isOpen() const;
    // False once any write has failed.
    bool write(std::string_view bytes);
    // Flushes to the disk; false with error() set when that or any write failed.
    bool sync();
    bool close();
    bool failed() const { return !error_.empty(); }
    // "Cannot write <path>: <why>" for the first failure, empty while all went well.
    const std::string& error() const { return error_; }
    // Hands the open file over as a stdio stream in binary mode, for a writer that buffers on
    // its own (libpcap's dump functions), and closes this stream; the caller closes the one
    // returned. Throws FileError.
    std::FILE* handOverToStdio();

private:
    struct Open;
    std::filesystem::path path_;
    WriteOptions options_;
    std::unique_ptr<Open> open_;
    std::string error_;
};

} // namespace files
