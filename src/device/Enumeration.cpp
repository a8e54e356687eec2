/*
 * Turns the boards that the transport finds into full descriptions, one board after the other:
 * first the product name, then the two counts. A board that times out gets Timeout as its open
 * result and is asked nothing more, so that a silent board does not hold up the list once for each
 * item.
 */
#include "BoardCounts.h"
#include "ResultCodes.h"
#include "UsbTransport.h"

#include <array>

namespace device {

namespace {

constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint16_t kStringDescriptor = 0x0300;

// The product string as USB hosts read it: the first language of string 0, then the string in
// it, each UTF-16 character outside ASCII shown as '?'. A reply that is no string descriptor
// is an I/O error, as it is to libusb.
ResultCode ReadProductString(UsbTransport& transport, std::size_t board, std::uint8_t index,
                             std::string& name) {
    std::array<std::uint8_t, 255> reply{};
    std::uint32_t received = 0;
    ResultCode code = transport.controlIn(
        board, {kGetDescriptor, kStringDescriptor, 0, RequestKind::Standard}, reply, received);
    if (code != result::Success) {
        return code;
    }
    // Two header bytes and one 16-bit language are the least that is of use here.
    if (received < 4) {
        return result::IoDeviceError;
    }
    // Low byte first: 09 04 gives 0x0409.
    const auto language = static_cast<std::uint16_t>(reply[2] | reply[3] << 8);
    code =
        transport.controlIn(board,
                            {kGetDescriptor, static_cast<std::uint16_t>(kStringDescriptor | index),
                             language, RequestKind::Standard},
                            reply, received);
    if (code != result::Success) {
        return code;
    }
    // The buffer still holds string 0's bytes, so a length beyond what arrived would mix old bytes
    // into the name.
    if (received < 2 || reply[1] != (kStringDescriptor >> 8) || reply[0] > received) {
        return result::IoDeviceError;
    }
    name.clear();
    // A length of 6 gives the characters at 2 and 4; with 7, the odd last byte is dropped.
    for (std::size_t at = 2; at + 1 < reply[0]; at += 2) {
        name.push_back(reply[at + 1] != 0 ? '?' : static_cast<char>(reply[at]));
    }
    return result::Success;
}

} // namespace

std::vector<BoardDescription> Enumerate(UsbTransport& transport) {
    std::vector<BoardDescription> boards = transport.findBoards();
    for (std::size_t board = 0; board < boards.size(); ++board) {
        BoardDescription& description = boards[board];
        if (description.openResult != result::Success) {
            continue;
        }
        // Only a timeout counts against the board. Any other failure leaves the name as
        // findBoards() gave it and goes on to the counts.
        if (description.productStringIndex != 0 &&
            ReadProductString(transport, board, description.productStringIndex, description.name) ==
                result::Timeout) {
            description.openResult = result::Timeout;
            continue;
        }
        if (description.countsKnown) {
            continue;
        }
        const ResultCode counted = ReadBoardCounts(transport, board, description.dioByteCount,
                                                   description.counterBlockCount);
        if (counted == result::Timeout) {
            description.openResult = result::Timeout;
        }
        // After another failure the board stays usable, and QueryDeviceInfo() tries the counts
        // again.
        description.countsKnown = counted == result::Success;
    }
    return boards;
}

} // namespace device
