#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace device::sim {

// The DIO inputs of the simulated board, as a function of time: one input bit after another
// is inverted for a while, walking through every bit, and each change chatters for two
// milliseconds before it settles. The latches record every edge until they are read; the
// debounced view shows only what has been stable for the debounce time.
// Every call is given the time, so that tests can step it as they like.
class SimulatedDio {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds StepTime{250};
    static constexpr std::chrono::milliseconds ChatterTime{2};
    static constexpr std::chrono::milliseconds DebounceTime{10};

    SimulatedDio(std::size_t bytes, Clock::time_point start);

    std::size_t size() const { return base_.size(); }

    // The inputs as they are at now.
    std::vector<std::uint8_t> raw(Clock::time_point now) const;
    // The inputs as the debounce filter passes them at now.
    std::vector<std::uint8_t> debounced(Clock::time_point now) const;
    // The latched report: raw state, then the bits that fell, then the bits that rose since
    // the last report (or the start), size() bytes each. Reading clears the latches.
    std::vector<std::uint8_t> readLatched(Clock::time_point now);

    // Holds the inputs at these bytes from now on (missing ones read 0, extra ones are
    // dropped) and stops the walk. The change is an edge like any other.
    void hold(std::span<const std::uint8_t> bytes, Clock::time_point now);

private:
    using Bytes = std::vector<std::uint8_t>;

    // The walking pattern once settled in step s.
    Bytes settled(std::int64_t step) const;
    std::int64_t stepAt(Clock::time_point when) const;
    // Adds to the latches every edge after latchedUpTo_ up to now.
    void latchEdgesUpTo(Clock::time_point now);
    void latchChange(const Bytes& before, const Bytes& after);

    Clock::time_point start_;
    Bytes base_;
    bool walking_ = true;
    Bytes held_;
    Clock::time_point heldAt_;
    Bytes debouncedBeforeHold_;
    Clock::time_point latchedUpTo_;
    Bytes fell_, rose_;
};

} // namespace device::sim
