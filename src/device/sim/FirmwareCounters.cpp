/*
 * Simulates counters in blocks of three and answers the requests that read and set them. Nothing
 * ticks in the background: a counter keeps a starting time and the ticks it had then, and a
 * reading is worked out from the time passed. The third counter of a block is clocked by the
 * second, so a change to the second must first settle the third's ticks at the old rate. The
 * request handlers at the end check block, counter and data length, then pass the current time to
 * the counters.
 */
#include "FirmwareModel.h"
#include "SimulatedCounters.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace device::sim {

namespace {

// Bits 3-1 of a control word; 6 and 7 are modes 2 and 3 again.
int modeOf(std::uint8_t controlWord) {
    // Control word 36 hex gives mode 3, and 3E hex gives 7, which becomes 3 as well.
    const int mode = (controlWord >> 1) & 7;
    return mode >= 6 ? mode - 4 : mode;
}

// Bits 5-4: 00 latches the count, 01 loads the low byte only, 10 the high byte only, 11 both.
int accessOf(std::uint8_t controlWord) {
    return (controlWord >> 4) & 3;
}

constexpr int kLatchCommand = 0;
// How many values 16 bits can take. A loaded 0 stands for this many, so a count is 1 to 65536 and
// needs more than 16 bits.
constexpr std::uint32_t kCountRange = 0x10000;

} // namespace

SimulatedCounters::SimulatedCounters(std::size_t blocks, Clock::time_point start)
    : blocks_(blocks) {
    // Counters 1 and 2 together divide the clock by 55296 * 200 = 11,059,200.
    for (Block& block : blocks_) {
        load(block, 0, 3, 11'059, start);
        load(block, 1, 2, 55'296, start);
        load(block, 2, 3, 200, start);
    }
}

// Modes 2 and 3 start over by themselves, so these give the steady output that can clock another
// counter.
bool SimulatedCounters::periodic(const Counter& counter) {
    return counter.state == State::Counting && (counter.mode == 2 || counter.mode == 3);
}

double SimulatedCounters::inputHz(const Block& block, std::size_t counter) const {
    if (counter < 2)
        return ClockHz;
    // Counter 2 gets one tick per period of counter 1, and stands still while counter 1 is not
    // periodic. The count is never 0, as load() and restore() see to that.
    return periodic(block[1]) ? ClockHz / block[1].count : 0.0;
}

double SimulatedCounters::ticks(const Block& block, std::size_t counter,
                                Clock::time_point now) const {
    const Counter& c = block[counter];
    const double seconds = std::chrono::duration<double>(now - c.since).count();
    // Holds as long as the input rate has been the same since c.since. With 1000 ticks then and
    // half a second at 200 Hz, the result is 1100. A time before c.since counts as no time passed,
    // which keeps the value from going negative before reading() makes it unsigned.
    return c.ticksAtSince + std::max(seconds, 0.0) * inputHz(block, counter);
}

std::uint16_t SimulatedCounters::reading(const Block& block, std::size_t counter,
                                         Clock::time_point now) const {
    const Counter& c = block[counter];
    switch (c.state) {
    case State::WaitingForCount:
        return c.heldReading;
    case State::WaitingForTrigger:
        return static_cast<std::uint16_t>(c.count);
    case State::Counting:
        break;
    }
    const auto elapsed = static_cast<std::uint64_t>(ticks(block, counter, now));
    std::uint64_t value = 0;
    switch (c.mode) {
    case 2: // N, N-1 ... 1, then N again
        // With N = 5, ticks 0 to 4 read 5, 4, 3, 2, 1 and tick 5 reads 5 again.
        value = c.count - elapsed % c.count;
        break;
    case 3: { // by two from N, twice per period
        // Rounded up for odd counts: N = 5 gives 3 steps, 5, 3, 1, and N = 4 gives 2 steps, 4, 2.
        // The value therefore stays above 0.
        const std::uint64_t half = (c.count + 1) / 2;
        value = c.count - 2 * (elapsed % half);
        break;
    }
    default: // 0 and 4: down through 0 and on from FFFF
        // The range is added first so that the unsigned difference cannot go below 0. With N = 3,
        // tick 5 gives (3 + 65536 - 5) % 65536 = FFFE hex.
        value = (c.count + kCountRange - elapsed % kCountRange) % kCountRange;
        break;
    }
    // A value of 65536 reads as 0, as in a 16-bit register.
    return static_cast<std::uint16_t>(value);
}

std::vector<std::uint16_t> SimulatedCounters::readAll(Clock::time_point now) const {
    std::vector<std::uint16_t> readings;
    readings.reserve(blocks_.size() * CountersPerBlock);
    // Block after block, three counters each, the same order as in settings() and restore().
    for (const Block& block : blocks_)
        for (std::size_t counter = 0; counter < CountersPerBlock; ++counter)
            readings.push_back(reading(block, counter, now));
    return readings;
}

// Settles the ticks counter 2 has received so far and starts a new stretch at now. It must run
// before counter 1 changes, because ticks() uses counter 1's present rate for the whole stretch.
void SimulatedCounters::rebaseCascade(Block& block, Clock::time_point now) {
    Counter& cascaded = block[2];
    cascaded.ticksAtSince = ticks(block, 2, now);
    cascaded.since = now;
}

void SimulatedCounters::load(Block& block, std::size_t counter, int mode, std::uint32_t count,
                             Clock::time_point now) {
    if (counter == 1)
        rebaseCascade(block, now);
    Counter& c = block.at(counter);
    c.mode = mode;
    c.count = count == 0 ? kCountRange : count;
    c.ticksAtSince = 0;
    c.since = now;
    // Modes 1 and 5 show their count and do not run. The held reading is left as it was, since
    // reading() uses it in the WaitingForCount state alone.
    c.state = mode == 1 || mode == 5 ? State::WaitingForTrigger : State::Counting;
}

void SimulatedCounters::setModeAndLoad(std::size_t block, std::size_t counter,
                                       std::uint8_t controlWord, std::uint16_t loadValue,
                                       Clock::time_point now) {
    const int access = accessOf(controlWord);
    if (access == kLatchCommand)
        return;
    // The firmware writes the bytes of the load value that the control word asks for.
    const std::uint16_t mask = access == 1 ? 0x00FF : access == 2 ? 0xFF00 : 0xFFFF;
    // A byte that is not asked for counts as 0 and does not keep its earlier value: 1234 hex
    // loaded as low byte only gives 34 hex. If the masked value is 0, load() makes it 65536.
    load(blocks_.at(block), counter, modeOf(controlWord), loadValue & mask, now);
}

void SimulatedCounters::stopCounting(Block& block, std::size_t counter, Clock::time_point now) {
    if (counter == 1)
        rebaseCascade(block, now);
    Counter& c = block.at(counter);
    // Must come before the state changes, or reading() would return the old held value. A counter
    // that is already waiting keeps its reading.
    c.heldReading = reading(block, counter, now);
    c.state = State::WaitingForCount;
}

void SimulatedCounters::setMode(std::size_t block, std::size_t counter, std::uint8_t controlWord,
                                Clock::time_point now) {
    if (accessOf(controlWord) == kLatchCommand)
        return;
    Block& b = blocks_.at(block);
    // Stops the counter under its old mode, as the held reading depends on it. The new mode is set
    // after that, and the counter waits until a count is loaded.
    stopCounting(b, counter, now);
    b[counter].mode = modeOf(controlWord);
}

// Ticks and starting times are left out, so a restored counter that was counting begins again from
// its full count.
std::vector<SimulatedCounters::Setting> SimulatedCounters::settings() const {
    std::vector<Setting> settings;
    for (const Block& block : blocks_)
        for (const Counter& c : block)
            settings.push_back({c.mode, c.count, c.state, c.heldReading});
    return settings;
}

void SimulatedCounters::restore(std::span<const Setting> settings, Clock::time_point now) {
    if (settings.size() != blocks_.size() * CountersPerBlock)
        throw std::invalid_argument("three counters per counter block");
    // All settings are checked before the first is taken over, so a refusal leaves the counters as
    // they were.
    for (const Setting& s : settings) {
        if (s.mode < 0 || s.mode > 5 || s.count < 1 || s.count > MaxDivider)
            throw std::invalid_argument("a counter's mode or count is out of range");
    }
    for (std::size_t n = 0; n < settings.size(); ++n) {
        // Setting 4 goes to block 4 / 3 = 1, counter 4 % 3 = 1.
        Counter& c = blocks_[n / CountersPerBlock][n % CountersPerBlock];
        c = Counter{settings[n].state,      settings[n].mode, settings[n].count, 0, now,
                    settings[n].heldReading};
    }
}

SimulatedCounters::Dividers SimulatedCounters::NearestDividers(double hz) {
    // The product the two dividers should have. hz must not be 0; startOutputFrequency treats 0 as
    // a stop before it gets here.
    const double wanted = ClockHz / hz;
    Dividers best{MaxDivider, MaxDivider};
    double bestError = std::abs(ClockHz / (double(MaxDivider) * MaxDivider) - hz);
    // For each first divider the best second one is next to wanted / first, below or above.
    for (std::uint32_t first = MinDivider; first <= MaxDivider; ++first) {
        const double quotient = wanted / first;
        // For a product of 1000 and a first divider of 7, the quotient 142.86 gives 142 and 143,
        // with products 994 and 1001.
        for (const double candidate : {std::floor(quotient), std::ceil(quotient)}) {
            // Clamped while still a double, so that a quotient too large for 32 bits is not
            // converted.
            const auto second = static_cast<std::uint32_t>(
                std::clamp(candidate, double(MinDivider), double(MaxDivider)));
            const double error = std::abs(ClockHz / (double(first) * second) - hz);
            // On a tie the earlier pair stays, which is the one with the smaller first divider.
            if (error < bestError) {
                bestError = error;
                best = {first, second};
            }
        }
    }
    return best;
}

std::uint64_t SimulatedCounters::MillihertzOf(Dividers dividers) {
    // Multiplied as doubles, because 65536 * 65536 would wrap to 0 in 32 bits.
    return static_cast<std::uint64_t>(
        std::llround(ClockHz * 1000.0 / (double(dividers.first) * dividers.second)));
}

void SimulatedCounters::startOutputFrequency(std::size_t block, std::uint64_t millihertz,
                                             Clock::time_point now) {
    Block& b = blocks_.at(block);
    if (millihertz == 0) {
        stopCounting(b, 2, now);
        stopCounting(b, 1, now);
        return;
    }
    // The dividers rarely hit the wanted frequency exactly, and outputMillihertz() reports what
    // they give, not what was asked for.
    const Dividers dividers = NearestDividers(static_cast<double>(millihertz) / 1000.0);
    load(b, 1, 2, dividers.first, now);
    load(b, 2, 3, dividers.second, now);
}

std::uint64_t SimulatedCounters::outputMillihertz(std::size_t block) const {
    const Block& b = blocks_.at(block);
    // A stopped or one-shot counter in either place means no steady output, reported as the same 0
    // that stops it in startOutputFrequency.
    if (!periodic(b[1]) || !periodic(b[2]))
        return 0;
    return MillihertzOf({b[1].count, b[2].count});
}

// The requests, as VendorRequests.h documents them. A request naming a block or counter the
// board does not have, or carrying the wrong number of bytes, stalls.

namespace {

struct CounterAddress {
    std::size_t block = 0, counter = 0;
    std::uint8_t controlWord = 0;
};

// The low byte of the index is the counter, the high byte the control word: 3602 hex is counter 2
// with control word 36 hex. The address is filled in even when the result is false, so it must not
// be used then.
bool addressOf(const ControlSetup& setup, std::size_t blocks, CounterAddress& address) {
    address.block = setup.value;
    address.counter = setup.index & 0xFF;
    address.controlWord = static_cast<std::uint8_t>(setup.index >> 8);
    return address.block < blocks && address.counter < vendor::CountersPerBlock;
}

} // namespace

ResultCode FirmwareModel::readCounters(const ControlSetup&, std::span<std::uint8_t> data,
                                       std::uint32_t& received) {
    const std::vector<std::uint16_t> readings = counters_.readAll(SimulatedCounters::Clock::now());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * readings.size());
    // Low byte first: 1234 hex goes out as 34, 12. A block takes 6 bytes.
    for (const std::uint16_t reading : readings) {
        bytes.push_back(static_cast<std::uint8_t>(reading));
        bytes.push_back(static_cast<std::uint8_t>(reading >> 8));
    }
    received = deliver(bytes, data);
    return result::Success;
}

ResultCode FirmwareModel::counterModeLoad(const ControlSetup& setup,
                                          std::span<const std::uint8_t> data) {
    CounterAddress address;
    if (!addressOf(setup, counters_.blocks(), address) || data.size() != 2)
        return result::GeneralFailure;
    // A control word with the latch access changes nothing here and still reports success.
    counters_.setModeAndLoad(address.block, address.counter, address.controlWord,
                             static_cast<std::uint16_t>(data[0] | data[1] << 8),
                             SimulatedCounters::Clock::now());
    return result::Success;
}

ResultCode FirmwareModel::counterMode(const ControlSetup& setup,
                                      std::span<const std::uint8_t> data) {
    CounterAddress address;
    // This request carries no load value, so any data is refused. The counter then waits for a
    // count.
    if (!addressOf(setup, counters_.blocks(), address) || !data.empty())
        return result::GeneralFailure;
    counters_.setMode(address.block, address.counter, address.controlWord,
                      SimulatedCounters::Clock::now());
    return result::Success;
}

ResultCode FirmwareModel::readOutputFrequency(const ControlSetup& setup,
                                              std::span<std::uint8_t> data,
                                              std::uint32_t& received) {
    if (setup.value >= counters_.blocks())
        return result::GeneralFailure;
    const std::uint64_t millihertz = counters_.outputMillihertz(setup.value);
    std::array<std::uint8_t, vendor::OutputFrequencyLength> bytes{};
    // Low byte first: 1000 Hz is 1,000,000 millihertz, F4240 hex, and starts with 40, 42, 0F.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        bytes[n] = static_cast<std::uint8_t>(millihertz >> (8 * n));
    received = deliver(bytes, data);
    return result::Success;
}

ResultCode FirmwareModel::writeOutputFrequency(const ControlSetup& setup,
                                               std::span<const std::uint8_t> data) {
    if (setup.value >= counters_.blocks() || data.size() != vendor::OutputFrequencyLength)
        return result::GeneralFailure;
    std::uint64_t millihertz = 0;
    for (std::size_t n = 0; n < data.size(); ++n)
        millihertz |= static_cast<std::uint64_t>(data[n]) << (8 * n);
    counters_.startOutputFrequency(setup.value, millihertz, SimulatedCounters::Clock::now());
    return result::Success;
}

} // namespace device::sim
