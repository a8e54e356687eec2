#include "BoardOperations.h"

#include <algorithm>

namespace board {

ReceivedBytes VendorRead(DeviceLibrary& library, const RequestFields& fields, std::int32_t length) {
    if (const auto refusal = config::ReadLengthRefusal(length, TransferLimit(library)))
        throw Refused(*refusal);
    ReceivedBytes reply;
    reply.bytes.resize(static_cast<std::size_t>(length));
    auto received = static_cast<std::uint32_t>(length);
    reply.code = library.GenericVendorRead(device::diOnly, fields.request, fields.value,
                                           fields.index, received, reply.bytes);
    reply.bytes.resize(reply.code == 0 ? std::min<std::size_t>(received, reply.bytes.size()) : 0);
    return reply;
}

ResultCode VendorWrite(DeviceLibrary& library, const RequestFields& fields,
                       std::span<const std::uint8_t> data) {
    if (const auto refusal = config::WriteLengthRefusal(data.size(), TransferLimit(library)))
        throw Refused(*refusal);
    return library.GenericVendorWrite(device::diOnly, fields.request, fields.value, fields.index,
                                      data);
}

config::StagedRequest WatchdogPreset(DeviceLibrary& library, bool withEeprom) {
    using namespace device::vendor;
    // The read's outcome is not shown; a failed or empty read stages no data bytes.
    std::array<std::uint8_t, 1> byteCount{};
    std::uint32_t length = byteCount.size();
    const ResultCode code = EEPROMRead(library, WatchdogLengthAddress, length, byteCount);
    const std::uint8_t count = code == 0 && length == byteCount.size() ? byteCount[0] : 0;
    const std::uint16_t valueAndIndex = withEeprom ? WatchdogWithEeprom : WatchdogWithoutEeprom;
    return config::StageRequest(WatchdogRequest, valueAndIndex, count,
                                count + WatchdogReplyExtraBytes, config::SendButton::Write);
}

config::StagedRequest DioPreset(std::uint32_t dioByteCount) {
    return config::StageRequest(device::vendor::DioRequest, 0, dioByteCount, dioByteCount,
                                config::SendButton::Read);
}

config::StagedRequest DioConfigPreset(std::uint32_t dioByteCount) {
    const std::uint32_t count = dioByteCount + device::vendor::DioConfigExtraBytes;
    return config::StageRequest(device::vendor::DioConfigRequest, 0, count, count,
                                config::SendButton::Write);
}

} // namespace board
