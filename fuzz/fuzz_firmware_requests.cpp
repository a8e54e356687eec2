// The simulated board's firmware, fed any sequence of vendor requests, as the generic
// request tool can send them.
// Input: requests one after another, each a direction byte (bit 0: device to host), bRequest,
// wValue and wIndex low byte first, a length byte n, then n data bytes for a write (fewer when
// the input ends); a read asks for n bytes.
//
// Besides neither crashing nor reading outside a buffer, a read must never report more bytes
// than it asked for, and the board must keep the sizes of its records.

#include "device/sim/FirmwareModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    device::sim::FirmwareModel board;
    const std::size_t imageSize = board.defImage().size();
    std::span<const std::uint8_t> input(data, size);
    while (input.size() >= 7) {
        const bool in = (input[0] & 1) != 0;
        const device::ControlSetup setup{input[1],
                                         static_cast<std::uint16_t>(input[2] | input[3] << 8),
                                         static_cast<std::uint16_t>(input[4] | input[5] << 8)};
        const std::size_t length = input[6];
        input = input.subspan(7);
        if (in) {
            std::vector<std::uint8_t> reply(length);
            std::uint32_t received = 0;
            board.controlIn(setup, reply, received);
            if (received > length)
                std::abort();
        } else {
            const std::size_t sent = std::min(length, input.size());
            board.controlOut(setup, input.first(sent));
            input = input.subspan(sent);
        }
    }
    if (board.defImage().size() != imageSize || board.state().eeprom.size() != 0x2000)
        std::abort();
    return 0;
}
