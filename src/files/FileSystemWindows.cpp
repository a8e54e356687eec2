/*
 * Does the same file work on Windows, where names are opened by full path and a held folder handle
 * keeps that path from being renamed. Folder::reach checks the owner of each reparse point along
 * the path, then holds the folder; later calls join path_ and a name. Opens of names go through
 * OpenName, which refuses device names and does not follow links, and DescriptorOf then turns a
 * plain file's handle into a C runtime descriptor for OpenFile. Errors come from two sources,
 * GetLastError for system calls and errno for runtime calls, each with its own conversion to
 * SystemFailure.
 */
#include "files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <random>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <aclapi.h>

namespace files {

namespace {

// Every open shares reading, writing and deleting, so that a save can rename a file that a
// reader of another run holds open, as on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Converts in two passes: the first call only measures the UTF-8 length, the second fills a string
// of that size. The length is passed explicitly, so no closing zero is counted. Empty input
// returns early because WideCharToMultiByte treats a length of 0 as an error.
std::string Narrowed(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

// The system's message, without the line break (and the blank) it ends with.
std::string SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address, so the buffer
    // argument is really a pointer to a pointer, hence the cast, and LocalFree must release it.
    // IGNORE_INSERTS leaves placeholders such as %1 alone, as there are no arguments to fill them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    // Without a system text the number stands in, such as "error 5".
    return wide.empty() ? "error " + std::to_string(error) : Narrowed(wide);
}

// Takes GetLastError codes. Both a missing file and a missing folder on the way count as missing;
// isLink is set by DescriptorOf, which sees the opened object.
SystemFailure FailureOf(DWORD error) {
    SystemFailure failure;
    failure.text = SystemMessage(error);
    failure.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return failure;
}

// Takes errno codes from the C runtime, whose numbers differ in meaning from GetLastError's. Only
// the text is filled in.
SystemFailure CrtFailureOf(int error) {
    return SystemFailure{std::strerror(error)};
}

// The descriptor still owns the handle, so the result must not be closed.
HANDLE HandleOf(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// The handle's kind is asked first, because consoles and pipes have no file information to query.
// Owner and mode are fixed values, as access lists decide here: the owner equals CallerUser() and
// the mode is 0666.
std::optional<FileFacts> FactsOf(HANDLE file, SystemFailure& failure) {
    FileFacts facts;
    facts.owner = CallerUser();
    facts.mode = 0666;
    const DWORD kind = ::GetFileType(file);
    if (kind == FILE_TYPE_CHAR) {
        facts.type = FileFacts::Type::Device;
        return facts;
    }
    if (kind == FILE_TYPE_PIPE) {
        facts.type = FileFacts::Type::Fifo;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A failed query on a disk file is an error; a handle of unknown kind is reported as Other
    // instead.
    if (kind != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &information)) {
        if (kind == FILE_TYPE_DISK) {
            failure = FailureOf(::GetLastError());
            return std::nullopt;
        }
        return facts; // Other
    }
    const DWORD attributes = information.dwFileAttributes;
    // The reparse bit is tested before the folder bit, because a junction or a link to a folder
    // carries both and must count as a link.
    facts.type = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FileFacts::Type::Link
                 : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? FileFacts::Type::Folder
                                                             : FileFacts::Type::Plain;
    facts.links = information.nNumberOfLinks;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
    facts.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return facts;
}

// A name the system takes for a device in every folder: "CON", "nul", "COM1", also with an
// extension or blanks after it ("NUL.txt"). Told by the name alone, since even an open for the
// attributes reaches the device (and fails on "CON" without a console).
bool IsDeviceName(const std::filesystem::path& path) {
    std::wstring base = path.filename().wstring();
    // Cuts at the first dot or colon, then drops blanks: "nul .txt" becomes "nul " and then "nul",
    // which matches once in capitals. Without a dot or colon the whole name is kept.
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    static const std::wstring kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices))
        return true;
    // Exactly one digit from 1 to 9 may follow: "COM1" matches, while "COM0" and "COM10" do not.
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           base[3] >= L'1' && base[3] <= L'9';
}

// The name itself, a reparse point (a symbolic link, a junction) never gone through, and never
// a device's name.
HANDLE OpenName(const std::filesystem::path& path, DWORD rights, DWORD disposition,
                SystemFailure& failure) {
    if (IsDeviceName(path)) {
        failure = SystemFailure{"it is not a plain file"};
        return INVALID_HANDLE_VALUE;
    }
    // OPEN_REPARSE_POINT opens a link itself instead of its target, and BACKUP_SEMANTICS is what
    // lets a folder be opened at all. The caller closes the handle.
    const HANDLE file = ::CreateFileW(
        path.c_str(), rights, kShareAll, nullptr, disposition,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        failure = FailureOf(::GetLastError());
    return file;
}

// A descriptor in binary mode over a handle to a plain file; refused (and closed) otherwise.
OpenFile DescriptorOf(HANDLE file, int flags, SystemFailure& failure) {
    // OpenName has already filled in failure in this case.
    if (file == INVALID_HANDLE_VALUE)
        return OpenFile();
    // Checked on the open handle rather than on the name, so the answer holds for the very object
    // that will be read or written.
    const std::optional<FileFacts> facts = FactsOf(file, failure);
    if (!facts || facts->type != FileFacts::Type::Plain) {
        if (facts) {
            failure =
                SystemFailure{facts->type == FileFacts::Type::Link ? "it is a symbolic link"
                                                                   : "it is not a plain file"};
            failure.isLink = facts->type == FileFacts::Type::Link;
        }
        ::CloseHandle(file);
        return OpenFile();
    }
    // On success the descriptor owns the handle and _close releases both. On failure the handle is
    // still ours, hence the CloseHandle below. _O_BINARY stops the runtime from translating line
    // ends.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(file);
        failure = SystemFailure{"no descriptor is left for it"};
    }
    return OpenFile(descriptor);
}

// Whether the account that owns what is open is the caller's, an administrator's or the
// system's: only those may have put a link that is then gone through.
bool TrustedOwner(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner points into descriptor, so descriptor may be freed only after the last comparison. An
    // owner that cannot be read counts as a stranger.
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool trusted = ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                   ::IsWellKnownSid(owner, WinLocalSystemSid);
    HANDLE token = nullptr;
    if (!trusted && ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // TOKEN_USER is followed in the buffer by the SID it points to. A SID takes at most 68
        // bytes, so 256 bytes hold both.
        alignas(TOKEN_USER) unsigned char buffer[256];
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size))
            trusted = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
        ::CloseHandle(token);
    }
    ::LocalFree(descriptor);
    return trusted;
}

} // namespace

// ---- OpenFile ----

OpenFile::OpenFile(OpenFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0)
            ::_close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

// A close error is lost here; close() reports it.
OpenFile::~OpenFile() {
    if (descriptor_ >= 0)
        ::_close(descriptor_);
}

std::optional<FileFacts> OpenFile::facts(SystemFailure& failure) const {
    return FactsOf(HandleOf(descriptor_), failure);
}

long long OpenFile::read(char* buffer, std::size_t size, SystemFailure& failure) {
    std::size_t filled = 0;
    while (filled < size) {
        // _read takes an unsigned count but returns an int, so a round is held to 1 GiB: a 2.5 GiB
        // request takes at least three rounds. The loop also makes up for short reads and ends at
        // a read of 0.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - filled, 1 << 30));
        const int got = ::_read(descriptor_, buffer + filled, chunk);
        if (got < 0) {
            failure = CrtFailureOf(errno);
            return -1;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(filled);
}

bool OpenFile::writeAll(std::string_view bytes, SystemFailure& failure) {
    while (!bytes.empty()) {
        // Held to 1 GiB a round for the same reason as in read. After a failure, earlier rounds
        // are already in the file.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30));
        const int put = ::_write(descriptor_, bytes.data(), chunk);
        if (put <= 0) {
            failure = put < 0 ? CrtFailureOf(errno) : SystemFailure{"nothing was written"};
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool OpenFile::truncate(std::uint64_t length, SystemFailure& failure) {
    // _chsize_s returns the error code itself, 0 for success. A greater length extends the file
    // with zero bytes.
    if (const int error = ::_chsize_s(descriptor_, static_cast<long long>(length)); error != 0) {
        failure = CrtFailureOf(error);
        return false;
    }
    return true;
}

bool OpenFile::sync(SystemFailure& failure) {
    if (::FlushFileBuffers(HandleOf(descriptor_)))
        return true;
    failure = FailureOf(::GetLastError());
    return false;
}

bool OpenFile::setMode(std::uint32_t, SystemFailure&) {
    return true; // a new file takes its folder's access list
}

// Reports success without doing anything, so that callers shared with other platforms need no case
// of their own.
bool OpenFile::setOwner(std::uint32_t, std::uint32_t, SystemFailure&) {
    return true;
}

bool OpenFile::makeBlocking(SystemFailure&) {
    return true; // only plain files are opened, and they never block
}

bool OpenFile::tryLock() {
    // The zeroed OVERLAPPED sets the start at offset 0, and the two MAXDWORD halves of the length
    // cover the whole file. FAIL_IMMEDIATELY returns at once when another handle holds a lock.
    // Closing the descriptor releases it.
    OVERLAPPED whole{};
    return ::LockFileEx(HandleOf(descriptor_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                        0, MAXDWORD, MAXDWORD, &whole) != 0;
}

bool OpenFile::close(SystemFailure& failure) {
    // Emptied first, so that the destructor cannot close the same number again after a failure.
    const int descriptor = std::exchange(descriptor_, -1);
    if (descriptor < 0 || ::_close(descriptor) == 0)
        return true;
    failure = CrtFailureOf(errno);
    return false;
}

std::FILE* OpenFile::toStdio(const char* mode, SystemFailure& failure) {
    std::FILE* stream = descriptor_ >= 0 ? ::_fdopen(descriptor_, mode) : nullptr;
    if (stream) {
        // The stream owns the descriptor from now on, and fclose closes it.
        descriptor_ = -1;
        return stream;
    }
    // Stored before close can change errno; close reports into ignored so that this error stays.
    failure = CrtFailureOf(descriptor_ >= 0 ? errno : EBADF);
    SystemFailure ignored;
    close(ignored);
    return nullptr;
}

// ---- Folder ----

std::optional<Folder> Folder::reach(const std::filesystem::path& folder, SystemFailure& failure) {
    // A name at a time: a reparse point on the way is gone through only when the caller, an
    // administrator or the system owns it.
    std::filesystem::path reached = folder.root_path();
    // Builds the path up from the root: "C:\a\b" is checked as "C:\a" and then "C:\a\b". A ".." is
    // appended without a check and left for the system to resolve.
    for (const auto& part : folder.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        reached /= part;
        if (part == "..")
            continue;
        // The right to read attributes is enough to see whether the name is a reparse point, and
        // is granted more widely than reading the contents.
        const HANDLE here = OpenName(reached, FILE_READ_ATTRIBUTES, OPEN_EXISTING, failure);
        if (here == INVALID_HANDLE_VALUE) {
            failure.text = reached.string() + ": " + failure.text;
            return std::nullopt;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool link = ::GetFileInformationByHandle(here, &information) &&
                          (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        ::CloseHandle(here);
        if (!link)
            continue;
        // Reading the owner needs READ_CONTROL, which the first handle was not opened with. If
        // this open fails, the link is refused like one of another user.
        const HANDLE owned = OpenName(reached, READ_CONTROL, OPEN_EXISTING, failure);
        const bool trusted = owned != INVALID_HANDLE_VALUE && TrustedOwner(owned);
        if (owned != INVALID_HANDLE_VALUE)
            ::CloseHandle(owned);
        if (!trusted) {
            failure = SystemFailure{reached.string() + " is a symbolic link of another user"};
            failure.plantedLink = true;
            return std::nullopt;
        }
    }
    // An empty path, or one made only of ".", means the current folder.
    if (reached.empty())
        reached = ".";
    // Held without sharing its deletion, the folder cannot be renamed or swapped meanwhile.
    const HANDLE held =
        ::CreateFileW(reached.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        failure = FailureOf(::GetLastError());
        failure.text = folder.string() + ": " + failure.text;
        return std::nullopt;
    }
    // Both are kept: the path to build names from, the handle to hold the folder in place for as
    // long as this object lives.
    return Folder(reached, held);
}

Folder::Folder(Folder&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (handle_)
            ::CloseHandle(handle_);
        // The old handle is closed before this; taking the path along with the handle keeps the
        // two describing the same folder.
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Folder::~Folder() {
    if (handle_)
        ::CloseHandle(handle_);
}

std::optional<FileFacts> Folder::inspect(const std::string& name, SystemFailure& failure) const {
    // Answered without an open, since OpenName would refuse the name with an error instead of
    // telling what it is.
    if (IsDeviceName(name)) {
        FileFacts device;
        device.type = FileFacts::Type::Device;
        return device;
    }
    // Attributes only: opening a device this way does nothing of its own.
    const HANDLE file = OpenName(path_ / name, FILE_READ_ATTRIBUTES, OPEN_EXISTING, failure);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileFacts> facts = FactsOf(file, failure);
    ::CloseHandle(file);
    return facts;
}

// Unlike an open that accepts whatever stands there, this fails for links, folders and devices,
// with isLink set for a link. The handle passes straight from OpenName to DescriptorOf, which
// closes it on refusal.
OpenFile Folder::openToRead(const std::string& name, SystemFailure& failure) const {
    return DescriptorOf(OpenName(path_ / name, GENERIC_READ, OPEN_EXISTING, failure), _O_RDONLY,
                        failure);
}

OpenFile Folder::openToWrite(const std::string& name, SystemFailure& failure) const {
    return DescriptorOf(OpenName(path_ / name, GENERIC_WRITE, OPEN_EXISTING, failure), _O_WRONLY,
                        failure);
}

// The mode is not used, because a new file takes its access from the folder. An existing name
// fails with the system's error.
OpenFile Folder::createNew(const std::string& name, std::uint32_t, SystemFailure& failure) const {
    // CREATE_NEW opens only a name that is not there, a link included.
    return DescriptorOf(OpenName(path_ / name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, failure),
                        _O_RDWR, failure);
}

bool Folder::rename(const std::string& from, const std::string& to, SystemFailure& failure) const {
    // Replaces the name itself, never what a link there points to.
    if (::MoveFileExW((path_ / from).c_str(), (path_ / to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // WRITE_THROUGH makes the call return only once the move is on disk, so success can be relied
    // on by a save.
    failure = FailureOf(::GetLastError());
    return false;
}

// A link is deleted itself, not its target. A folder is not deleted by this call.
bool Folder::remove(const std::string& name) const {
    return ::DeleteFileW((path_ / name).c_str()) != 0;
}

std::vector<std::string> Folder::names() const {
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = ::FindFirstFileW((path_ / L"*").c_str(), &entry);
    // An empty list can also mean that the listing failed.
    if (listing == INVALID_HANDLE_VALUE)
        return found;
    // FindFirstFileW has already delivered the first entry, so it is handled before the next is
    // asked for.
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            found.push_back(Narrowed(name));
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
    return found;
}

std::uint32_t CallerUser() {
    return 0; // owners are not compared on Windows: every file counts as the caller's
}

bool CallerIsAdministrator() {
    BOOL member = FALSE;
    PSID administrators = nullptr;
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    if (::AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                   DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        // A null token means the caller's own. The check looks for an enabled group, so an
        // administrator's process that runs without elevation gets false.
        if (!::CheckTokenMembership(nullptr, administrators, &member))
            member = FALSE;
        ::FreeSid(administrators);
    }
    return member != FALSE;
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // MinGW's random_device draws from the system's cryptographic source (rand_s).
    std::random_device device;
    std::string suffix;
    // Ten letters out of 36; sizeof counts the closing zero, hence the - 1. A draw of 100 gives
    // index 28, the character "2".
    for (int n = 0; n < 10; ++n)
        suffix += kLetters[device() % (sizeof kLetters - 1)];
    return suffix;
}

} // namespace files
