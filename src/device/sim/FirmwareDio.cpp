/*
 * Simulates the digital inputs as a function of time, without a timer or thread. Until hold()
 * fixes the inputs, one inverted bit walks across a base pattern, and raw, debounced and latched
 * readings are worked out from the time passed in. Edges are the exception: they gather in fell_
 * and rose_, brought up to date when a latched read or a hold comes. The FirmwareModel handlers at
 * the end pass the current time and deliver the result.
 */
#include "FirmwareModel.h"
#include "SimulatedDio.h"

#include "device/ResultCodes.h"

#include <algorithm>
#include <iterator>

namespace device::sim {

namespace {

// Inputs pulled high, a few tied low: something to look at before anything is wired.
constexpr std::uint8_t kDioPattern[] = {0xFF, 0xA5, 0x0F, 0x00};

// The point within ChatterTime at which a changed input falls back to its old level.
constexpr std::chrono::milliseconds kChatterFlip = SimulatedDio::ChatterTime / 2;

} // namespace

SimulatedDio::SimulatedDio(std::size_t bytes, Clock::time_point start)
    : start_(start), base_(bytes), latchedUpTo_(start), fell_(bytes), rose_(bytes) {
    for (std::size_t n = 0; n < base_.size(); ++n)
        base_[n] = kDioPattern[n % std::size(kDioPattern)];
}

// The inputs at a step, free of chatter: the base pattern with one bit inverted. With 4 bytes,
// step 9 inverts bit 1 of byte 1, turning A5 into A7, and step 32 is back at bit 0. An empty board
// skips the modulo, which would divide by zero.
SimulatedDio::Bytes SimulatedDio::settled(std::int64_t step) const {
    Bytes inputs = base_;
    if (!inputs.empty()) {
        const auto bit =
            static_cast<std::size_t>(std::max<std::int64_t>(step, 0)) % (8 * inputs.size());
        inputs[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return inputs;
}

// Times before the start count as step 0; debounced() asks for such times while the simulation is
// young.
std::int64_t SimulatedDio::stepAt(Clock::time_point when) const {
    return when <= start_ ? 0 : (when - start_) / StepTime;
}

std::vector<std::uint8_t> SimulatedDio::raw(Clock::time_point now) const {
    if (!walking_)
        return held_;
    const std::int64_t step = stepAt(now);
    const auto sinceStep = now - (start_ + step * StepTime);
    // A change reads new, then old again for a moment, then new for good.
    if (step > 0 && sinceStep >= kChatterFlip && sinceStep < ChatterTime)
        return settled(step - 1);
    return settled(step);
}

std::vector<std::uint8_t> SimulatedDio::debounced(Clock::time_point now) const {
    if (!walking_)
        return now - heldAt_ < DebounceTime ? debouncedBeforeHold_ : held_;
    // Looking back by both times shows a step only after its chatter has ended and the level has
    // then lasted for DebounceTime.
    return settled(stepAt(now - ChatterTime - DebounceTime));
}

// Adds to the latches without clearing them. Going from 0110 to 0011, bits 0 and 2 changed: bit 2
// is marked as fallen and bit 0 as risen.
void SimulatedDio::latchChange(const Bytes& before, const Bytes& after) {
    for (std::size_t n = 0; n < fell_.size(); ++n) {
        const auto changed = static_cast<std::uint8_t>(before[n] ^ after[n]);
        fell_[n] |= changed & before[n];
        rose_[n] |= changed & after[n];
    }
}

void SimulatedDio::latchEdgesUpTo(Clock::time_point now) {
    if (now <= latchedUpTo_)
        return;
    if (walking_ && !base_.empty()) {
        const std::int64_t last = stepAt(now);
        // A change chatters after its step begins; once every bit has walked, every edge
        // there is to record has been recorded.
        const auto bits = static_cast<std::int64_t>(8 * base_.size());
        // Starts at step 1, as step 0 has no predecessor, and goes back far enough to catch
        // chatter still pending at the last call. The third bound keeps a long idle time cheap:
        // with 32 bits, at most 34 steps are replayed.
        const std::int64_t first =
            std::max({std::int64_t{1}, stepAt(latchedUpTo_ - ChatterTime), last - bits - 1});
        const auto latchAt = [&](Clock::time_point at, const Bytes& from, const Bytes& to) {
            // The window excludes its start and includes its end, so an edge exactly at the time
            // of one call is not latched again by the next.
            if (at > latchedUpTo_ && at <= now)
                latchChange(from, to);
        };
        for (std::int64_t step = first; step <= last; ++step) {
            const Bytes before = settled(step - 1), after = settled(step);
            const Clock::time_point begins = start_ + step * StepTime;
            latchAt(begins, before, after);
            latchAt(begins + kChatterFlip, after, before);
            latchAt(begins + ChatterTime, before, after);
        }
    }
    latchedUpTo_ = now;
}

std::vector<std::uint8_t> SimulatedDio::readLatched(Clock::time_point now) {
    // Edges are brought up to date before the report is built, so its three equal parts, levels,
    // falls and rises, describe the same moment. Clearing afterwards makes each report cover the
    // time since the previous one.
    latchEdgesUpTo(now);
    Bytes report = raw(now);
    report.insert(report.end(), fell_.begin(), fell_.end());
    report.insert(report.end(), rose_.begin(), rose_.end());
    std::fill(fell_.begin(), fell_.end(), std::uint8_t{0});
    std::fill(rose_.begin(), rose_.end(), std::uint8_t{0});
    return report;
}

void SimulatedDio::hold(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    // The order matters: pending walk edges, the raw levels and the debounced levels must all be
    // taken while the old state still applies. Once walking_ is false, latchEdgesUpTo adds no more
    // edges, so the hold latches its own single change below.
    latchEdgesUpTo(now);
    const Bytes before = raw(now);
    debouncedBeforeHold_ = debounced(now);
    held_.assign(base_.size(), 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), held_.size()), held_.begin());
    walking_ = false;
    heldAt_ = now;
    latchChange(before, held_);
}

ResultCode FirmwareModel::readDio(const ControlSetup&, std::span<std::uint8_t> data,
                                  std::uint32_t& received) {
    received = deliver(dio_.raw(SimulatedDio::Clock::now()), data);
    return result::Success;
}

ResultCode FirmwareModel::readLatched(const ControlSetup&, std::span<std::uint8_t> data,
                                      std::uint32_t& received) {
    received = deliver(dio_.readLatched(SimulatedDio::Clock::now()), data);
    return result::Success;
}

ResultCode FirmwareModel::readDebounced(const ControlSetup&, std::span<std::uint8_t> data,
                                        std::uint32_t& received) {
    received = deliver(dio_.debounced(SimulatedDio::Clock::now()), data);
    return result::Success;
}

} // namespace device::sim
