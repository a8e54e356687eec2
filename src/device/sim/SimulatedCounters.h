#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace device::sim {

// The 8254 counters of the simulated board: three per block, counting down from their load
// value in their programmed mode. Counters 0 and 1 count the board's clock; counter 2 counts
// the output of counter 1, so that counters 1 and 2 form the two cascaded dividers of the
// block's frequency output. The gates are tied high: modes 1 and 5, which wait for a gate
// trigger, hold their load value. Counting is binary only; the BCD bit is ignored.
// Every call is given the time, so that tests can step it as they like.
class SimulatedCounters {
public:
    using Clock = std::chrono::steady_clock;

    // A crystal of its own, not a round number, so that most round frequencies asked for are
    // only approximated and the frequency set shows it.
    static constexpr double ClockHz = 11'059'200.0;
    static constexpr std::uint32_t CountersPerBlock = 3;
    static constexpr std::uint32_t MinDivider = 2;
    static constexpr std::uint32_t MaxDivider = 65536;

    // Each block starts as a slow demonstration: counter 0 a 1 kHz square wave, counters 1
    // and 2 dividing down to a 1 Hz output.
    SimulatedCounters(std::size_t blocks, Clock::time_point start);

    std::size_t blocks() const { return blocks_.size(); }

    // Three readings per block, block after block.
    std::vector<std::uint16_t> readAll(Clock::time_point now) const;

    // A control word written to a counter, with a load value after it or without. A control word
    // alone stops the counter until a count is loaded. A counter latch command (bits 5-4 = 00)
    // changes nothing. The counter is the one given by its index; the select bits of the control
    // word are not looked at.
    void setModeAndLoad(std::size_t block, std::size_t counter, std::uint8_t controlWord,
                        std::uint16_t loadValue, Clock::time_point now);
    void setMode(std::size_t block, std::size_t counter, std::uint8_t controlWord,
                 Clock::time_point now);

    // The two dividers whose output frequency lies nearest to hz; ties go to the first found.
    struct Dividers {
        std::uint32_t first = 0, second = 0;
    };
    static Dividers NearestDividers(double hz);
    static std::uint64_t MillihertzOf(Dividers dividers);

    // Starts the block's frequency output nearest to millihertz (0 stops it): counter 1 in
    // mode 2 and counter 2 in mode 3.
    void startOutputFrequency(std::size_t block, std::uint64_t millihertz, Clock::time_point now);
    // The frequency at the block's output, in millihertz; 0 while counters 1 and 2 do not both
    // run periodically.
    std::uint64_t outputMillihertz(std::size_t block) const;

    enum class State { WaitingForCount, Counting, WaitingForTrigger };
    // What a counter has been programmed to: enough to take it up again later. A counter that
    // counts starts again from its count.
    struct Setting {
        int mode = 0;                     // 0 to 5
        std::uint32_t count = MaxDivider; // 1 to 65536
        State state = State::WaitingForCount;
        std::uint16_t heldReading = 0; // what a counter waiting for a count shows
        bool operator==(const Setting&) const = default;
    };
    // Three per block, block after block.
    std::vector<Setting> settings() const;
    // Exactly three settings per block, each in range; throws std::invalid_argument otherwise
    // and changes nothing.
    void restore(std::span<const Setting> settings, Clock::time_point now);

private:
    struct Counter {
        State state = State::WaitingForCount;
        int mode = 0;
        std::uint32_t count = MaxDivider; // 1 to 65536; a load of 0 counts 65536
        // Input clocks counted up to since, and from there at the counter's input rate.
        double ticksAtSince = 0;
        Clock::time_point since;
        std::uint16_t heldReading = 0;
    };
    using Block = std::array<Counter, CountersPerBlock>;

    static bool periodic(const Counter& counter);
    double inputHz(const Block& block, std::size_t counter) const;
    double ticks(const Block& block, std::size_t counter, Clock::time_point now) const;
    std::uint16_t reading(const Block& block, std::size_t counter, Clock::time_point now) const;
    // Before counter 1 changes, counter 2's count so far is fixed at its old rate.
    void rebaseCascade(Block& block, Clock::time_point now);
    // A control word alone: the counter keeps its reading until a count is loaded.
    void stopCounting(Block& block, std::size_t counter, Clock::time_point now);
    void load(Block& block, std::size_t counter, int mode, std::uint32_t count,
              Clock::time_point now);

    std::vector<Block> blocks_;
};

} // namespace device::sim
