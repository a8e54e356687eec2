// The simulated board's state file, fed any text.
//
// Besides neither crashing nor reading outside a buffer, a text must either be taken up
// whole or be refused with the board left exactly as it was; a state taken up must give the
// same text back. scripts/fuzz keeps the texts shorter than a whole state, whose EEPROM rows
// alone are over 25 KB: the members after the rows and the way back through the text are
// fuzz_board_state_members's, which puts the rows in itself.

#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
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
    const std::string written = device::sim::BoardStateText(board);
    // Taken up from a fresh board, a text the board writes back unchanged gives this very state
    // again: only a text written differently needs the second reading.
    if (written == text)
        return 0;
    device::sim::FirmwareModel again;
    device::sim::RestoreBoardState(again, written);
    if (!(again.state() == board.state()))
        std::abort();
    return 0;
}
