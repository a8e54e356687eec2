#include "device/windows/CheckedFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace device::windows {

std::wstring Widened(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    // The system's messages end with CR LF (and some with a full stop before it).
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    if (wide.empty())
        return "error " + std::to_string(error);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

namespace {

OpenResult Refused(HANDLE file, std::string why) {
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    OpenResult result;
    result.why = std::move(why);
    return result;
}

} // namespace

OpenResult OpenCheckedFile(const std::string& path, Access access) {
    const DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_WRITE;
    const DWORD disposition = access == Access::Read        ? OPEN_EXISTING
                              : access == Access::CreateNew ? CREATE_NEW
                                                            : OPEN_ALWAYS;
    // The reparse point itself is opened, never what it points to.
    HANDLE file = ::CreateFileW(
        Widened(path).c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        OpenResult result = Refused(file, SystemMessage(error));
        result.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return result;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return Refused(file, "it is not a plain file");
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!::GetFileInformationByHandle(file, &facts))
        return Refused(file, SystemMessage(::GetLastError()));
    if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        OpenResult result = Refused(file, "it is a symbolic link");
        result.isLink = true;
        return result;
    }
    if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Refused(file, "it is not a plain file");
    if (access != Access::Read && facts.nNumberOfLinks != 1)
        return Refused(file, "it has other names (hard links)");
    if (access == Access::Write && !::SetEndOfFile(file))
        return Refused(file, SystemMessage(::GetLastError()));
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file),
                                             _O_BINARY | (access == Access::Read ? _O_RDONLY : 0));
    if (descriptor < 0)
        return Refused(file, "no descriptor is left for it");
    OpenResult result;
    result.descriptor = descriptor;
    return result;
}

std::string ReplaceName(const std::string& from, const std::string& to) {
    if (::MoveFileExW(Widened(from).c_str(), Widened(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return SystemMessage(::GetLastError());
}

bool SyncFile(int descriptor) {
    return ::_commit(descriptor) == 0;
}

} // namespace device::windows
