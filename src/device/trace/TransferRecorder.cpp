/*
 * Wraps a transport and copies what passes through it into a ring in memory, a capture file, or
 * both. A transfer is stamped before the wrapped call and completed after it; its record then goes
 * to the ring and into the stream's buffer, which a background thread flushes a little later. One
 * mutex guards the ring, the stream and the board places, and it is not held during the wrapped
 * transfer. Functions ending in Locked need it held by the caller, and a stream problem is told
 * only after it is released.
 */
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

// Number 1 turns run.pcap into run.1.pcap. A dot in a directory name or at the start of the file
// name begins no extension, so dir.d/run becomes dir.d/run.1 and .trace becomes .trace.1.
std::string NumberedTraceFile(const std::string& path, std::uint32_t number) {
    if (number == 0) {
        return path;
    }
    // The number goes before the extension, so that the files still open as captures.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool extension =
        dot != std::string::npos && dot != 0 && (slash == std::string::npos || dot > slash + 1);
    const std::string suffix = "." + std::to_string(number);
    return extension ? path.substr(0, dot) + suffix + path.substr(dot) : path + suffix;
}

TransferRecorder::TransferRecorder(UsbTransport& transport) : transport_(transport) {}

TransferRecorder::~TransferRecorder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The lock is released before the join because the flusher needs it to wake and see stopping_.
    flushWanted_.notify_all();
    if (flusher_.joinable()) {
        flusher_.join();
    }
    // The flusher returns on stopping_ without a last flush, so what is still buffered is written
    // here.
    std::lock_guard lock(mutex_);
    flushLocked();
}

void TransferRecorder::keepRecent(std::size_t capacity) {
    // Built before the lock is taken, so that allocating a large ring holds up no transfer.
    auto ring = std::make_unique<TransferRing>(capacity);
    std::lock_guard lock(mutex_);
    ring_ = std::move(ring);
    recording_ = true;
}

std::string TransferRecorder::streamTo(const std::string& path, StreamBounds bounds) {
    std::string error;
    auto writer = CaptureWriter::create(path, error);
    if (!writer) {
        return error;
    }
    std::lock_guard lock(mutex_);
    // Puts the earlier stream's buffered transfers into its own file before its writer is
    // replaced.
    flushLocked();
    stream_ = std::move(writer);
    streamPath_ = path;
    bounds_ = bounds;
    fileNumber_ = 0;
    streamProblem_.clear();
    recording_ = true;
    // One thread serves every later stream too: it survives a stopped stream and ends only with
    // the recorder.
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

void TransferRecorder::onStreamProblem(std::function<void(const std::string&)> notice) {
    std::lock_guard lock(noticeMutex_);
    notice_ = std::move(notice);
}

// Holding noticeMutex_ during the call makes onStreamProblem wait for a notice under way, so a
// removed notice cannot still be running when that returns.
void TransferRecorder::tell(const std::string& problem) {
    std::lock_guard lock(noticeMutex_);
    if (notice_) {
        notice_(problem);
    }
}

void TransferRecorder::flushStream() {
    std::unique_lock lock(mutex_);
    if (flushLocked()) {
        const std::string problem = streamProblem_;
        lock.unlock();
        tell(problem);
    }
}

std::string TransferRecorder::streamProblem() {
    flushStream();
    std::lock_guard lock(mutex_);
    return streamProblem_;
}

bool TransferRecorder::flushLocked() {
    // Cleared even without a stream; left set, it would keep the flusher's wait from ever
    // blocking.
    unflushed_ = false;
    if (!stream_) {
        return false;
    }
    if (std::string problem = stream_->flush(); !problem.empty()) {
        streamProblem_ = "the trace could no longer be written: " + problem;
        // Dropping the writer ends streaming, so later flushes return false and the problem is
        // told once.
        stream_.reset();
        return true;
    }
    return false;
}

bool TransferRecorder::nextFileLocked() {
    if (flushLocked()) {
        return true;
    }
    ++fileNumber_;
    // With a fileCount of 3 the numbers run 0, 1, 2 and then 0 again, which empties and reuses the
    // first file.
    if (bounds_.fileCount != 0 && fileNumber_ >= bounds_.fileCount) {
        fileNumber_ = 0;
    }
    std::string error;
    stream_ = CaptureWriter::create(NumberedTraceFile(streamPath_, fileNumber_), error);
    if (!stream_) {
        streamProblem_ = "the trace could not go on in its next file: " + error;
        return true;
    }
    return false;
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
        if (flushLocked()) {
            const std::string problem = streamProblem_;
            // The notice runs without mutex_, so that transfers on other threads go on meanwhile;
            // the wait above needs it locked again.
            lock.unlock();
            tell(problem);
            lock.lock();
        }
    }
}

std::vector<RecordedTransfer> TransferRecorder::recent() const {
    std::lock_guard lock(mutex_);
    return ring_ ? ring_->transfers() : std::vector<RecordedTransfer>{};
}

std::string TransferRecorder::saveRecent(const std::string& path) const {
    // recent() has released the lock by the time the file is written, so a slow disk delays no
    // transfer.
    return SaveCapture(path, recent());
}

std::vector<BoardDescription> TransferRecorder::findBoards() {
    std::vector<BoardDescription> boards = transport_.findBoards();
    std::lock_guard lock(mutex_);
    // A board is known by its position in the latest enumeration, so the old places are dropped
    // whole.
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
        // A board outside the last enumeration keeps bus 0 and address 0.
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
    // Until here durationNs holds the steady start: 5000 at the start and 7500 now leave 2500.
    record.durationNs = SteadyNs() - record.durationNs;
    std::unique_lock lock(mutex_);
    if (ring_) {
        ring_->push(record, data);
    }
    if (!stream_) {
        return;
    }
    // With fileBytes 1000 and 900 bytes used, a record of 150 moves to the next file. A file
    // holding only its header takes any transfer, or one larger than the bound would never find a
    // place.
    if (bounds_.fileBytes != 0 && stream_->size() > CaptureWriter::HeaderBytes() &&
        stream_->size() + CaptureWriter::RecordBytes(data.size()) > bounds_.fileBytes &&
        nextFileLocked()) {
        const std::string problem = streamProblem_;
        lock.unlock();
        tell(problem);
        return;
    }
    stream_->write(record, data);
    // Only the first transfer since the last flush wakes the flusher; those that follow join its
    // write.
    if (!unflushed_) {
        unflushed_ = true;
        flushWanted_.notify_one();
    }
}

ResultCode TransferRecorder::controlIn(std::size_t board, const ControlSetup& setup,
                                       std::span<std::uint8_t> data, std::uint32_t& received) {
    // The flag needs no ordering of its own, as finish() looks at the ring and the stream under
    // the mutex.
    if (!recording_.load(std::memory_order_relaxed)) {
        return transport_.controlIn(board, setup, data, received);
    }
    TransferRecord record = started(board, true, setup, data.size());
    record.result = transport_.controlIn(board, setup, data, received);
    // The cap keeps first() within the caller's buffer; a failed transfer counts no bytes and
    // received is not read.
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
    // The data is recorded even when the transfer failed, with actual 0, so the trace shows what
    // was sent.
    finish(record, data);
    return record.result;
}

} // namespace device::trace
