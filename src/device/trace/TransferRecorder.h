#pragma once

#include "CaptureFile.h"
#include "TransferRing.h"

#include "device/UsbTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace device::trace {

// How far a streamed trace may grow. With fileBytes, each file holds at most that many bytes
// (or one transfer, when a transfer alone is larger) and the trace goes on in numbered files
// named after the first: run.pcap, run.1.pcap, run.2.pcap and so on. With fileCount too, it
// keeps to that many files, each new one taking the place of the oldest, so that the trace
// holds the most recent fileBytes * fileCount bytes.
struct StreamBounds {
    std::uint64_t fileBytes = 0; // 0: one file, however large
    std::uint32_t fileCount = 0; // 0: as many files as it takes
};

// The name of the trace's file number `number` (0: the first, path itself).
std::string NumberedTraceFile(const std::string& path, std::uint32_t number);

// A transport that records every control transfer made through it, then passes it on to the
// transport it wraps: the time, the board, the setup packet, the data, the outcome and how long
// it took. Until it is asked to keep or stream transfers it only passes them on.
class TransferRecorder final : public UsbTransport {
public:
    static constexpr std::size_t DefaultRingCapacity = 100'000;
    // A streamed transfer is in the file at most this long after it completed. Transfers that
    // follow one another within it go out in one write: a write per transfer would cost the
    // caller more than the rest of the recording.
    static constexpr std::chrono::milliseconds FlushDelay{10};

    explicit TransferRecorder(UsbTransport& transport);
    ~TransferRecorder() override;
    TransferRecorder(const TransferRecorder&) = delete;
    TransferRecorder& operator=(const TransferRecorder&) = delete;

    // Keeps the most recent transfers in memory, in a space fixed now.
    void keepRecent(std::size_t capacity = DefaultRingCapacity);
    // Streams every transfer from now on into a capture file at path, each one in the file
    // within FlushDelay of its completion. Empty, or why the file cannot be written (nothing is
    // streamed then).
    std::string streamTo(const std::string& path, StreamBounds bounds = {});
    // notice is called once streaming stops because a file could no longer be written (or the
    // next file not be made), with the reason: on the recorder's writer thread or on the thread
    // of the transfer that found it. It must not call the recorder. Empty removes it; once
    // removed it is not called any more, even from a notice under way.
    void onStreamProblem(std::function<void(const std::string&)> notice);
    // Puts every transfer streamed so far into the file now.
    void flushStream();
    // Why streaming stopped, when the file could no longer be written; every transfer so far
    // has been put into the file first.
    std::string streamProblem();

    std::vector<RecordedTransfer> recent() const;
    // Writes the kept transfers into a capture file at path; empty, or why it could not.
    std::string saveRecent(const std::string& path) const;

    // The boards' places, so that the transfers of the enumeration that follows name them.
    std::vector<BoardDescription> findBoards() override;
    // The wrapped transport's limit: recording changes nothing of what a transfer may carry.
    std::size_t maxTransferLength() const override { return transport_.maxTransferLength(); }
    // Recording makes no transfer wait on a board.
    bool transfersNeverWait() const override { return transport_.transfersNeverWait(); }
    std::uint64_t busChanges() override;
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;

private:
    TransferRecord started(std::size_t board, bool in, const ControlSetup& setup,
                           std::size_t length) const;
    void finish(TransferRecord& record, std::span<const std::uint8_t> data);
    // The stream's writer thread: a flush FlushDelay after the first transfer not yet flushed.
    void flushLater();
    // True when streaming has just stopped on a problem that is yet to be told.
    bool flushLocked();
    // Goes on in the next numbered file; true when that failed and streaming stopped.
    bool nextFileLocked();
    void tell(const std::string& problem);

    UsbTransport& transport_;
    // Set only while something keeps the transfers: the path of an idle recorder stays short.
    std::atomic<bool> recording_{false};
    mutable std::mutex mutex_;
    // Bus number and address of each board of the last enumeration, by its place.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> places_;
    std::unique_ptr<TransferRing> ring_;
    std::unique_ptr<CaptureWriter> stream_;
    std::string streamPath_;
    StreamBounds bounds_;
    std::uint32_t fileNumber_ = 0;
    std::string streamProblem_;
    std::mutex noticeMutex_; // held while notice_ is called
    std::function<void(const std::string&)> notice_;
    bool unflushed_ = false;
    bool stopping_ = false;
    std::condition_variable flushWanted_;
    std::thread flusher_;
};

} // namespace device::trace
