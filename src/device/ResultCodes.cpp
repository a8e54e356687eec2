/*
 * Turns a result code into one line of text to show. On Windows the system is asked first and
 * kTexts steps in when it has no message; elsewhere kTexts is the only source. A code found in
 * neither gets a sentence with its number, so the text is never empty.
 */
#include "ResultCodes.h"

#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace device {

namespace {

// Searched by code from the top, so the order of rows is free but a second row for a code would
// never be reached. A code added to result::ProgramCodes needs a row here.
constexpr std::pair<ResultCode, std::string_view> kTexts[] = {
    {result::Success, "The operation completed successfully."},
    {result::InvalidFunction, "The function is not valid for this device."},
    {result::AccessDenied, "Access to the device was denied."},
    {result::NotEnoughMemory, "There is not enough memory to complete the operation."},
    {result::WriteFault, "A file could not be written."},
    {result::GeneralFailure, "The device did not respond as expected."},
    {result::ShortRead, "The device sent fewer bytes than it announced."},
    {result::NotSupported, "The request is not supported."},
    {result::InvalidParameter, "A parameter is not valid."},
    {result::Timeout, "The device did not answer in time."},
    {result::InsufficientBuffer, "The buffer is too small for the data."},
    {result::Busy, "The device is busy, or more than one device answers."},
    {result::MoreData, "More data is available than was asked for."},
    {result::OperationAborted, "The request was aborted before the device answered."},
    {result::IoDeviceError, "The request could not be completed because of a device I/O error."},
    {result::DeviceNotConnected, "The device is not connected."},
    {result::NotFound, "The requested item was not found."},
    {result::DeviceInUse, "The device is in use by another program."},
};

#ifdef _WIN32
// The system's own message, in the language it picks; insert markers stay as they are.
// Asked for in UTF-16, the one encoding every language's table has, and turned into UTF-8.
bool systemMessage(ResultCode code, std::string& text) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through this argument, hence the cast of a pointer to the pointer.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || !buffer)
        return false;
    // The first call only measures. As length is passed instead of -1, neither call counts a
    // terminator, and text becomes exactly as long as the message.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    if (bytes > 0) {
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes,
                            nullptr, nullptr);
    }
    // Outside the block above, so that the buffer is also freed when the conversion yields
    // nothing.
    LocalFree(buffer);
    // The system ends its messages with CR LF, which would break the line they are shown in.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // A message made only of line ends and spaces counts as none, which gives kTexts its turn.
    return !text.empty();
}
#endif

} // namespace

std::string SystemErrorText(ResultCode code) {
#ifdef _WIN32
    if (std::string text; systemMessage(code, text))
        return text;
#endif
    for (const auto& [known, text] : kTexts) {
        if (known == code) {
            return std::string(text);
        }
    }
    return "Unknown error (code " + std::to_string(code) + ").";
}

} // namespace device
