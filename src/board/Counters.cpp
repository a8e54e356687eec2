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

OutputFrequency StartOutputFrequency(DeviceLibrary& library, std::uint32_t block, double hz) {
    const double millihertz = hz * 1000.0;
    // Written so that NaN is refused as well.
    if (!(millihertz >= 0.0) || millihertz > MaxMillihertz)
        throw Refused("The frequency " + codec::FloatToText(hz) + " Hz is out of range (0 to " +
                      codec::FloatToText(MaxMillihertz / 1000.0) + " Hz).");
    if (hz > 0 && std::llround(millihertz) == 0)
        throw Refused("The frequency " + codec::FloatToText(hz) +
                      " Hz rounds to 0 mHz, which would stop the output: the least is 0.0005 Hz.");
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
