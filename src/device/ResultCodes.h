#pragma once

#include "DeviceLibrary.h"

#include <string>

namespace device {

// Windows system error numbers, so that codes read the same on every platform.
namespace result {
inline constexpr ResultCode Success = 0;
inline constexpr ResultCode InvalidFunction = 1;
inline constexpr ResultCode NotEnoughMemory = 8;
inline constexpr ResultCode GeneralFailure = 31; // the board did not respond as expected
// A reply that ended before the length it announced (ERROR_HANDLE_EOF).
inline constexpr ResultCode ShortRead = 38;
inline constexpr ResultCode NotSupported = 50;
inline constexpr ResultCode InvalidParameter = 87;
inline constexpr ResultCode InsufficientBuffer = 122;
inline constexpr ResultCode Timeout = 121;
inline constexpr ResultCode MoreData = 234;
inline constexpr ResultCode OperationAborted = 995;
inline constexpr ResultCode IoDeviceError = 1117;
inline constexpr ResultCode DeviceNotConnected = 1167;
inline constexpr ResultCode NotFound = 1168;
inline constexpr ResultCode AccessDenied = 5;
inline constexpr ResultCode Busy = 170;
inline constexpr ResultCode DeviceInUse = 2404;

// Every code the program itself returns; each has a sentence of its own.
inline constexpr ResultCode ProgramCodes[] = {
    Success,      InvalidFunction,  NotEnoughMemory, GeneralFailure,     ShortRead,
    NotSupported, InvalidParameter, Timeout,         InsufficientBuffer, Busy,
    MoreData,     OperationAborted, IoDeviceError,   DeviceNotConnected, NotFound,
    AccessDenied, DeviceInUse};
} // namespace result

// The text for a system error code, in UTF-8; codes without an entry get a defined text naming
// the code.
std::string SystemErrorText(ResultCode code);

} // namespace device
