#include "TransferRecorder.h"

#include <algorithm>
#include <chrono>

#include <pthread.h>
#include <signal.h>

namespace device::trace {

namespace {

std::int64_t Nanoseconds(std::chrono::nanoseconds time) {
    return static_cast<std::int64_t>(time.count());
}

std::int64_t WallClockNs() {
    return Nanoseconds(std::chrono::system_clock::now().time_since_epoch());
}

std::int64_t SteadyNs() {
    return Nanoseconds(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

TransferRecorder::TransferRecorder(UsbTransport& transport) : transport_(transport) {}

TransferRecorder::~TransferRecorder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    flushWanted_.notify_all();
    if (flusher_.joinable()) {
        flusher_.join();
    }
    std::lock_guard lock(mutex_);
    flushLocked();
}

void TransferRecorder::keepRecent(std::size_t capacity) {
    auto ring = std::make_unique<TransferRing>(capacity);
    std::lock_guard lock(mutex_);
    ring_ = std::move(ring);
    recording_ = true;
}

std::string TransferRecorder::streamTo(const std::string& path) {
    std::string error;
    auto writer = CaptureWriter::create(path, error);
    if (!writer) {
        return error;
    }
    std::lock_guard lock(mutex_);
    flushLocked();
    stream_ = std::move(writer);
    streamProblem_.clear();
    recording_ = true;
    if (!flusher_.joinable()) {
#ifndef _WIN32 // Windows has no signal masks: a console's Ctrl+C comes on a thread of its own.
        // The thread takes no signals, so that they reach the threads that wait for them (an
        // interrupted sleep of the monitor, for one). It inherits the mask it is started with.
        struct SignalsBlocked {
            sigset_t previous;
            SignalsBlocked() {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_SETMASK, &all, &previous);
            }
            ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
        } blocked;
#endif
        flusher_ = std::thread([this] { flushLater(); });
    }
    return {};
}

void TransferRecorder::flushStream() {
    std::lock_guard lock(mutex_);
    flushLocked();
}

std::string TransferRecorder::streamProblem() {
    std::lock_guard lock(mutex_);
    flushLocked();
    return streamProblem_;
}

void TransferRecorder::flushLocked() {
    unflushed_ = false;
    if (stream_ && !stream_->flush()) {
        streamProblem_ = "the trace file could no longer be written";
        stream_.reset();
    }
}

void TransferRecorder::flushLater() {
    std::unique_lock lock(mutex_);
    for (;;) {
        flushWanted_.wait(lock, [this] { return stopping_ || unflushed_; });
        if (stopping_) {
            return;
        }
        // The transfers of the next moments go out in the same write.
        flushWanted_.wait_for(lock, FlushDelay, [this] { return stopping_; });
        flushLocked();
    }
}

std::vector<RecordedTransfer> TransferRecorder::recent() const {
    std::lock_guard lock(mutex_);
    return ring_ ? ring_->transfers() : std::vector<RecordedTransfer>{};
}

std::string TransferRecorder::saveRecent(const std::string& path) const {
    return SaveCapture(path, recent());
}

std::vector<BoardDescription> TransferRecorder::enumerate() {
    std::vector<BoardDescription> boards = transport_.enumerate();
    std::lock_guard lock(mutex_);
    places_.clear();
    for (const BoardDescription& board : boards) {
        places_.emplace_back(board.busNumber, board.address);
    }
    return boards;
}

std::uint64_t TransferRecorder::busChanges() {
    return transport_.busChanges();
}

TransferRecord TransferRecorder::started(std::size_t board, bool in, const ControlSetup& setup,
                                         std::size_t length) const {
    TransferRecord record;
    {
        std::lock_guard lock(mutex_);
        if (board < places_.size()) {
            std::tie(record.busNumber, record.address) = places_[board];
        }
    }
    record.in = in;
    record.setup = setup;
    record.length = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
    record.startNs = WallClockNs();
    // Kept as a steady start until the transfer is done, so that a clock change does not
    // disturb the duration.
    record.durationNs = SteadyNs();
    return record;
}

void TransferRecorder::finish(TransferRecord& record, std::span<const std::uint8_t> data) {
    record.durationNs = SteadyNs() - record.durationNs;
    std::lock_guard lock(mutex_);
    if (ring_) {
        ring_->push(record, data);
    }
    if (stream_) {
        stream_->write(record, data);
        if (!unflushed_) {
            unflushed_ = true;
            flushWanted_.notify_one();
        }
    }
}

ResultCode TransferRecorder::controlIn(std::size_t board, const ControlSetup& setup,
                                       std::span<std::uint8_t> data, std::uint32_t& received) {
    if (!recording_.load(std::memory_order_relaxed)) {
        return transport_.controlIn(board, setup, data, received);
    }
    TransferRecord record = started(board, true, setup, data.size());
    record.result = transport_.controlIn(board, setup, data, received);
    record.actual = record.result == 0 ? std::min<std::uint32_t>(received, record.length) : 0;
    finish(record, data.first(record.actual));
    return record.result;
}

ResultCode TransferRecorder::controlOut(std::size_t board, const ControlSetup& setup,
                                        std::span<const std::uint8_t> data) {
    if (!recording_.load(std::memory_order_relaxed)) {
        return transport_.controlOut(board, setup, data);
    }
    TransferRecord record = started(board, false, setup, data.size());
    record.result = transport_.controlOut(board, setup, data);
    record.actual = record.result == 0 ? record.length : 0;
    finish(record, data);
    return record.result;
}

std::unique_ptr<TransferRecorder>
OpenStreamingRecorder(UsbTransport& transport, const std::string& path, std::string& error) {
    auto recorder = std::make_unique<TransferRecorder>(transport);
    error = recorder->streamTo(path);
    return error.empty() ? std::move(recorder) : nullptr;
}

} // namespace device::trace
