#include "ResultCodes.h"

#include <string_view>
#include <utility>

namespace device {

namespace {

constexpr std::pair<ResultCode, std::string_view> kTexts[] = {
    {result::Success, "The operation completed successfully."},
    {result::InvalidFunction, "The function is not valid for this device."},
    {result::AccessDenied, "Access to the device was denied."},
    {result::NotEnoughMemory, "There is not enough memory to complete the operation."},
    {result::GeneralFailure, "The device did not respond as expected."},
    {result::NotSupported, "The request is not supported."},
    {result::InvalidParameter, "A parameter is not valid."},
    {result::Timeout, "The device did not answer in time."},
    {result::InsufficientBuffer, "The buffer is too small for the data."},
    {result::Busy, "The device is busy, or more than one device answers."},
    {result::MoreData, "More data is available than was asked for."},
    {result::IoDeviceError, "The request could not be completed because of a device I/O error."},
    {result::DeviceNotConnected, "The device is not connected."},
    {result::NotFound, "The requested item was not found."},
    {result::DeviceInUse, "The device is in use by another program."},
};

} // namespace

std::string SystemErrorText(ResultCode code) {
    for (const auto& [known, text] : kTexts) {
        if (known == code) {
            return std::string(text);
        }
    }
    return "Unknown error (code " + std::to_string(code) + ").";
}

} // namespace device
