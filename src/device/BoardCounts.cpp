/*
 * Reads a board's PNP descriptor over the transport and takes the numbers of DIO bytes and counter
 * blocks from it.
 */
#include "BoardCounts.h"

#include "ResultCodes.h"
#include "VendorRequests.h"

namespace device {

ResultCode ReadBoardCounts(UsbTransport& transport, std::size_t board, std::uint32_t& dioByteCount,
                           std::uint32_t& counterBlockCount) {
    vendor::TableBuffer table{};
    const vendor::VendorRead& pnp = vendor::PnpDescriptorRead;
    const vendor::TableRead read = vendor::ReadLengthPrefixedWith(
        [&](std::span<std::uint8_t> into, std::uint32_t& received) {
            const ResultCode code =
                transport.controlIn(board, {pnp.request, pnp.value, pnp.index}, into, received);
            // A stall: the firmware has no descriptor to give, so it describes no I/O.
            if (code == result::GeneralFailure) {
                // Nothing received makes both counts 0 below, so a stall ends as success with no
                // I/O.
                received = 0;
                return result::Success;
            }
            return code;
        },
        table);
    // On any other failure the caller's two counts are left untouched.
    if (read.code != result::Success) {
        return read.code;
    }
    // A byte counts only if the reply reached it: index 5 needs at least 6 bytes received. A
    // shorter reply gives 0.
    dioByteCount = read.received > vendor::pnp::DIOBytes ? table[vendor::pnp::DIOBytes] : 0;
    counterBlockCount = read.received > vendor::pnp::CTRBlocks ? table[vendor::pnp::CTRBlocks] : 0;
    return result::Success;
}

} // namespace device
