#pragma once

#include "device/UsbTransport.h"
#include "device/trace/CaptureFile.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace device::replay {

// The time a replayed board's pauses run on: it stands still until advanced, so that a recorded
// time-out leaves the board alone for as long as the one driving the replay says, never for
// wall-clock time. Safe to read from any thread.
class ReplayClock {
public:
    std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(ticks_.load()));
    }
    void advance(std::chrono::steady_clock::duration by) { ticks_ += by.count(); }

private:
    std::atomic<std::chrono::steady_clock::duration::rep> ticks_{0};
};

// The boards of a capture, answering each request from it: the next record of the capture
// must be the same request (direction, request, value, index, length), in the capture's order,
// and it answers with the recorded data and result code at once, a time-out included. Data
// sent that differs from the recorded data is reported, and the recorded result still given.
// A request the capture does not hold next ends the replay: it and every later request fail
// with NotFound, and problem() names it and the record it came after. The boards are those of
// the capture's transfers (by bus and address), with their product ids unknown (0): a capture
// holds no device descriptor.
//
// In poll mode, for a program that polls (a monitor) on a short capture, each request is looked
// for from after its own last answer on, whatever else the capture holds between, and a request
// asked more often than the capture holds it gets its last recorded answer again.
class ReplayTransport final : public UsbTransport {
public:
    enum class Mode { InOrder, Poll };

    // Null with the reason when the capture cannot be read.
    static std::unique_ptr<ReplayTransport> open(const std::string& path, std::string& error,
                                                 Mode mode = Mode::InOrder);

    std::vector<BoardDescription> findBoards() override;
    // A recorded time-out is answered at once too.
    bool transfersNeverWait() const override { return true; }
    std::uint64_t busChanges() override { return 0; }
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;

    // Called with each difference and with the problem that ends the replay, as they are found,
    // on the thread of the transfer (enumeration has a thread of its own). It must not call the
    // transport. Empty removes it.
    void onFinding(std::function<void(const std::string&)> notice);
    // The clock for the library on this transport: it moves only by advance().
    ReplayClock& clock() { return clock_; }

    // Why the replay ended early, or empty.
    std::string problem() const;
    // The differences of data sent, one line each.
    std::vector<std::string> differences() const;
    // The records not asked for, one line each, as `trace show` writes them.
    std::vector<std::string> unused() const;

private:
    ReplayTransport() = default;
    // The next record when it is this request; null (and the replay ended) when not.
    const trace::CapturedTransfer* next(std::size_t board, bool in, const ControlSetup& setup,
                                        std::size_t length);

    std::string path_;
    Mode mode_ = Mode::InOrder;
    std::vector<trace::CapturedTransfer> records_;
    std::vector<bool> used_;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> boards_;
    mutable std::mutex mutex_;
    std::size_t next_ = 0; // in order: the next record; polling: after the last one used
    std::size_t last_ = 0; // the last record used, when one was
    std::string problem_;
    std::vector<std::string> differences_;
    std::function<void(const std::string&)> notice_;
    ReplayClock clock_;
};

} // namespace device::replay
