/*
 * Starts frequency outputs and sets or loads counters on the one attached board. Each operation
 * has two forms: one sends its request directly, the other takes a descriptor, checks the block
 * against it and then calls the first. A block or frequency out of range throws Refused before the
 * library is called, while device failures come back in the result code.
 */
#include "BoardOperations.h"

#include "codec/FloatText.h"
#include "config/CounterControl.h"

#include <cmath>
#include <string>

namespace board {

namespace {

// The request carries millihertz as a whole number; this many keep well within its bytes.
constexpr double MaxMillihertz = 1e18;

} // namespace

// The limit is the highest block index, not the count: 2 blocks give 1, and none give -1.
Limit CounterBlockLimit(const config::PnpDescriptor& board) {
    const int count = board.CTRBlocks;
    return {count - 1, "the board's " + std::to_string(count) +
                           (count == 1 ? " counter block" : " counter blocks")};
}

void CheckCounterBlock(const config::PnpDescriptor& board, std::uint32_t block) {
    const Limit blocks = CounterBlockLimit(board);
    // Handled apart because the general message would read "0 to -1".
    if (blocks.max < 0)
        throw Refused("counter block: " + std::to_string(block) +
                      " is out of range, as the board has no counter blocks");
    if (block > blocks.max)
        throw Refused("counter block: " + std::to_string(block) + " is out of range (0 to " +
                      std::to_string(blocks.max) + ", " + blocks.whose + ")");
}

// Checks in millihertz, the unit that is sent. The upper bound comes first, which keeps the value
// within what llround can return. 0.0004 Hz is 0.4 mHz, rounds to 0 and is refused, but exactly 0
// Hz passes.
void CheckOutputFrequency(double hz) {
    const double millihertz = hz * 1000.0;
    // Written so that NaN is refused as well.
    if (!(millihertz >= 0.0) || millihertz > MaxMillihertz)
        throw Refused("The frequency " + codec::FloatToText(hz) + " Hz is out of range (0 to " +
                      codec::FloatToText(MaxMillihertz / 1000.0) + " Hz).");
    if (hz > 0 && std::llround(millihertz) == 0)
        throw Refused("The frequency " + codec::FloatToText(hz) +
                      " Hz rounds to 0 mHz, which would stop the output: the least is 0.0005 Hz.");
}

OutputFrequency StartOutputFrequency(DeviceLibrary& library, std::uint32_t block, double hz) {
    CheckOutputFrequency(hz);
    OutputFrequency outcome;
    // The library leaves in hz the frequency the board could actually set.
    outcome.code = library.CTR_StartOutputFreq(device::diOnly, block, hz);
    // On failure actualHz keeps its initial value, so the requested frequency is not mistaken for
    // one that was set.
    if (outcome.code == 0)
        outcome.actualHz = hz;
    return outcome;
}

OutputFrequency StartOutputFrequency(DeviceLibrary& library, const config::PnpDescriptor& board,
                                     std::uint32_t block, double hz) {
    CheckCounterBlock(board, block);
    return StartOutputFrequency(library, block, hz);
}

// The counter travels twice, as an argument and inside the control byte, so both must come from
// the same value.
ResultCode LoadCounter(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                       std::int32_t mode, std::uint16_t loadValue) {
    return library.CTR_8254ModeLoad(device::diOnly, block, static_cast<std::uint32_t>(counter),
                                    config::CounterControlByte(counter, mode), loadValue);
}

ResultCode LoadCounter(DeviceLibrary& library, const config::PnpDescriptor& board,
                       std::uint32_t block, std::int32_t counter, std::int32_t mode,
                       std::uint16_t loadValue) {
    CheckCounterBlock(board, block);
    return LoadCounter(library, block, counter, mode, loadValue);
}

ResultCode SetCounterMode(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                          std::int32_t mode) {
    return library.CTR_8254Mode(device::diOnly, block, static_cast<std::uint32_t>(counter),
                                config::CounterControlByte(counter, mode));
}

ResultCode SetCounterMode(DeviceLibrary& library, const config::PnpDescriptor& board,
                          std::uint32_t block, std::int32_t counter, std::int32_t mode) {
    CheckCounterBlock(board, block);
    return SetCounterMode(library, block, counter, mode);
}

} // namespace board
