// The DIO configuration request: which DIO bytes drive outputs, and what they drive.
//   DioConfigRequest, write, wValue 0, wIndex 0: one output byte per DIO byte, then the
//     control byte; bit b of the control byte makes DIO byte b an output.
//   DioConfigRequest, read: the same bytes back, as much as the host asks for.
//   DioRequest, write: the output bytes alone, one per DIO byte.
//   DioRequest, read: the DIO bytes, an output byte reading what it drives.

#include "FirmwareModel.h"

#include "device/ResultCodes.h"

#include <algorithm>

namespace device::sim {

namespace {

constexpr std::size_t kControlledBytes = 8;

bool IsOutput(std::uint8_t mask, std::size_t byte) {
    return byte < kControlledBytes && (mask >> byte & 1u) != 0;
}

} // namespace

ResultCode FirmwareModel::readDioPorts(const ControlSetup& setup, std::span<std::uint8_t> data,
                                       std::uint32_t& received) {
    const ResultCode code = readDio(setup, data, received);
    for (std::size_t n = 0; n < received && n < dioOutputs_.size(); ++n) {
        if (IsOutput(dioOutputMask_, n))
            data[n] = dioOutputs_[n];
    }
    return code;
}

ResultCode FirmwareModel::writeDioOutputs(const ControlSetup&,
                                          std::span<const std::uint8_t> data) {
    if (data.size() != dioOutputs_.size())
        return result::GeneralFailure;
    std::copy(data.begin(), data.end(), dioOutputs_.begin());
    return result::Success;
}

ResultCode FirmwareModel::readDioConfig(const ControlSetup&, std::span<std::uint8_t> data,
                                        std::uint32_t& received) {
    std::vector<std::uint8_t> config = dioOutputs_;
    config.push_back(dioOutputMask_);
    received = deliver(config, data);
    return result::Success;
}

ResultCode FirmwareModel::writeDioConfig(const ControlSetup&,
                                         std::span<const std::uint8_t> data) {
    if (data.size() != dioOutputs_.size() + 1)
        return result::GeneralFailure;
    std::copy(data.begin(), data.end() - 1, dioOutputs_.begin());
    dioOutputMask_ = data.back();
    return result::Success;
}

} // namespace device::sim
