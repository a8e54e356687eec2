#pragma once

#include "TransferRecord.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace device::trace {

// The URB status that usbmon would report for a transfer with this result: 0 for success,
// -EPIPE for a stall (the board did not respond as expected). A time-out shows as -ECONNRESET,
// which is what usbmon reports when libusb discards a URB whose time ran out, and a board that
// is gone as -ENODEV, what the kernel answers for a vanished device.
std::int32_t UsbmonStatus(ResultCode result);

// A capture file in the layout of the kernel's usbmon (link type LINKTYPE_USB_LINUX_MMAPPED),
// which Wireshark and tshark read as USB: one submit and one complete record per transfer,
// the setup packet in the submit, the data sent in the submit, the data that arrived in the
// complete.
class CaptureWriter {
public:
    // Creates the file or empties it. A name that is a symbolic link, a file that is not a plain
    // file, has other names or belongs to someone else is refused: another user could have put
    // it there. Null with the reason in error when the file cannot be written.
    static std::unique_ptr<CaptureWriter> create(const std::string& path, std::string& error);
    ~CaptureWriter();
    CaptureWriter(const CaptureWriter&) = delete;
    CaptureWriter& operator=(const CaptureWriter&) = delete;

    // Buffers the transfer's two records; flush() hands them to the file.
    void write(const TransferRecord& record, std::span<const std::uint8_t> data);
    // Empty, or why the file could not take what was written.
    std::string flush();
    // The bytes the file holds once flushed: its header and every record written.
    std::uint64_t size() const { return size_; }
    // The file header's bytes, and the bytes a transfer with this much data adds.
    static std::uint64_t HeaderBytes();
    static std::uint64_t RecordBytes(std::size_t dataBytes);

private:
    struct Handles;
    explicit CaptureWriter(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> handles_;
    std::string path_;
    std::uint64_t nextUrbId_ = 1;
    std::uint64_t size_ = 0;
    int writeError_ = 0;
    std::vector<std::uint8_t> buffer_;
};

// Writes the transfers into a capture file at path; empty, or why it could not.
std::string SaveCapture(const std::string& path, const std::vector<RecordedTransfer>& transfers);

// Reads a capture file and gives one line per control transfer, in the order they completed:
// the time since the first record, the board, the direction, request, value, index, length,
// the status and the data in hex, then the request's name in brackets when RequestNames() has
// it. Returns empty when the file was read to its end, or what stopped the reading (lines
// already given stand: a file cut off while being written reads up to its last whole record).
// The file is refused as every file a user names is: a symbolic link, what is not a plain file
// and a file with other names, and a path through a link another user could have planted.
std::string ReadCapture(const std::string& path,
                        const std::function<void(const std::string&)>& line);
// A transfer as a capture file holds it: completed false for one whose complete record is not
// in the file (a trace cut off while it was under way).
struct CapturedTransfer {
    RecordedTransfer transfer;
    bool completed = false;
};
// The transfers of a capture file, in the order they completed, as ReadCapture reads them; the
// result is the exact code where the file keeps it.
std::string ReadCaptureTransfers(const std::string& path,
                                 const std::function<void(const CapturedTransfer&)>& transfer);

// The same from a stream the caller opened, which it closes; name stands for it in messages.
std::string ReadCapture(std::FILE* file, const std::string& name,
                        const std::function<void(const std::string&)>& line);

} // namespace device::trace
