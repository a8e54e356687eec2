// The simulated board's state file, fed any text.
//
// Besides neither crashing nor reading outside a buffer, a text must either be taken up
// whole or be refused with the board left exactly as it was; a state taken up must give the
// same text back.

#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    device::sim::FirmwareModel board;
    const device::sim::FirmwareModel::State factory = board.state();
    try {
        device::sim::RestoreBoardState(board, text);
    } catch (const device::sim::BoardStateError&) {
        if (!(board.state() == factory))
            std::abort();
        return 0;
    }
    device::sim::FirmwareModel again;
    device::sim::RestoreBoardState(again, device::sim::BoardStateText(board));
    if (!(again.state() == board.state()))
        std::abort();
    return 0;
}
