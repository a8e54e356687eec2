#include "BoardCounts.h"

#include "ResultCodes.h"
#include "VendorRequests.h"

namespace device {

namespace {

// Places of the PNP descriptor's counts, the length byte being byte 0.
constexpr std::size_t kPnpDioBytes = 5;
constexpr std::size_t kPnpCounterBlocks = 6;

} // namespace

ResultCode ReadBoardCounts(UsbTransport& transport, std::size_t board, std::uint32_t& dioByteCount,
                           std::uint32_t& counterBlockCount) {
    vendor::TableBuffer table{};
    const ControlSetup setup{vendor::PnpRequest, 0, 0};
    std::uint32_t received = 0;
    const auto read = [&](std::size_t length) {
        received = 0;
        const ResultCode code =
            transport.controlIn(board, setup, std::span(table).first(length), received);
        // A stall: the firmware has no descriptor to give.
        return code == result::GeneralFailure ? result::Success : code;
    };
    if (const ResultCode code = read(1); code != result::Success) {
        return code;
    }
    std::uint32_t dio = 0, counters = 0;
    const std::size_t tableLength = received == 0 || table[0] == 0xFF ? 0 : table[0];
    if (tableLength != 0) {
        if (const ResultCode code = read(tableLength + 1); code != result::Success) {
            return code;
        }
        if (received > kPnpDioBytes) {
            dio = table[kPnpDioBytes];
        }
        if (received > kPnpCounterBlocks) {
            counters = table[kPnpCounterBlocks];
        }
    }
    dioByteCount = dio;
    counterBlockCount = counters;
    return result::Success;
}

} // namespace device
