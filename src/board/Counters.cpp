#include "BoardOperations.h"

#include "config/CounterControl.h"

namespace board {

OutputFrequency StartOutputFrequency(DeviceLibrary& library, std::uint32_t block, double hz) {
    OutputFrequency outcome;
    // The library leaves in hz the frequency the board could actually set.
    outcome.code = library.CTR_StartOutputFreq(device::diOnly, block, hz);
    if (outcome.code == 0)
        outcome.actualHz = hz;
    return outcome;
}

ResultCode LoadCounter(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                       std::int32_t mode, std::uint16_t loadValue) {
    return library.CTR_8254ModeLoad(device::diOnly, block, static_cast<std::uint32_t>(counter),
                                    config::CounterControlByte(counter, mode), loadValue);
}

ResultCode SetCounterMode(DeviceLibrary& library, std::uint32_t block, std::int32_t counter,
                          std::int32_t mode) {
    return library.CTR_8254Mode(device::diOnly, block, static_cast<std::uint32_t>(counter),
                                config::CounterControlByte(counter, mode));
}

} // namespace board
