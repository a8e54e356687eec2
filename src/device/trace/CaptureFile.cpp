#include "CaptureFile.h"

#include "RequestNames.h"

#include "codec/HexCodec.h"
#include "device/ResultCodes.h"
#include "files/UserFiles.h"

#include <pcap/pcap.h>
#include <pcap/usb.h>

#ifdef _WIN32
#include "device/windows/LinuxErrorNumbers.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace device::trace {

namespace {

constexpr std::size_t kHeaderSize = sizeof(pcap_usb_header_mmapped);
// What a capture file puts before each record: its time and lengths.
constexpr std::size_t kRecordHeaderSize = 16;
// The capture file's own header, before the first record.
constexpr std::uint64_t kFileHeaderSize = sizeof(pcap_file_header);
static_assert(kHeaderSize == 64, "usbmon's mmapped header is 64 bytes");
// A header and the longest control transfer's data.
constexpr int kSnapshotLength = static_cast<int>(kHeaderSize) + 0xFFFF;
// usbmon's values for the URB's transfer flags and a submit's status.
constexpr std::uint32_t kUrbDirectionIn = 0x0200;
constexpr std::int32_t kInProgress = -EINPROGRESS;
// Submits waiting for their complete while a file is read; a file that leaves more open gives
// up the oldest as never completed.
constexpr std::size_t kMaxOpenSubmits = 4096;

// Captures are files a user names: the path walked a folder at a time, a link someone else
// could have planted on the way refused, and the file opened relative to its folder, with the
// same refusals and texts as every other such file.
std::FILE* OpenCaptureForReading(const std::string& path, std::string& error) {
    try {
        return files::OpenUserFileToRead(path);
    } catch (const files::FileError& refused) {
        error = refused.what();
        return nullptr;
    }
}

// A file already there is cut to the capture's header, which is written over it.
std::FILE* OpenCaptureForWriting(const std::string& path, std::string& error) {
    files::WriteOptions options;
    options.keepBytes = kFileHeaderSize;
    files::OutputStream stream(path, options);
    try {
        stream.open();
        return stream.handOverToStdio();
    } catch (const files::FileError& refused) {
        error = refused.what();
        return nullptr;
    }
}

void SetTime(std::int64_t ns, std::int64_t& seconds, std::int32_t& micros) {
    seconds = ns / 1'000'000'000;
    micros = static_cast<std::int32_t>(ns % 1'000'000'000 / 1000);
    if (micros < 0) {
        --seconds;
        micros += 1'000'000;
    }
}

std::string StatusText(std::int32_t status) {
    static const std::map<std::int32_t, const char*> names = {
        {-EPIPE, "-EPIPE"},         {-ECONNRESET, "-ECONNRESET"},
        {-ENODEV, "-ENODEV"},       {-ETIMEDOUT, "-ETIMEDOUT"},
        {-EOVERFLOW, "-EOVERFLOW"}, {-EPROTO, "-EPROTO"},
        {-ENOENT, "-ENOENT"},       {-EIO, "-EIO"},
        {-ESHUTDOWN, "-ESHUTDOWN"}, {-EACCES, "-EACCES"},
        {-EINVAL, "-EINVAL"},       {-ENOMEM, "-ENOMEM"},
        {-EREMOTEIO, "-EREMOTEIO"}, {-EOPNOTSUPP, "-EOPNOTSUPP"},
        {-EILSEQ, "-EILSEQ"},       {-EINPROGRESS, "-EINPROGRESS"}};
    if (status == 0) {
        return "0";
    }
    const auto name = names.find(status);
    return name != names.end() ? name->second : std::to_string(status);
}

// The status of a complete record, with the exact result code kept beside it when the status
// alone does not tell it. Files without the code (0 beside a failure) show the status alone.
std::string CompletedStatusText(const pcap_usb_header_mmapped& complete) {
    const auto code = static_cast<ResultCode>(complete.start_frame);
    std::string text = StatusText(complete.status);
    if (code == result::Success) {
        return text;
    }
    // The codes each status stands for when it stands for one.
    static constexpr ResultCode told[] = {result::GeneralFailure,     result::Timeout,
                                          result::DeviceNotConnected, result::MoreData,
                                          result::IoDeviceError,      result::OperationAborted,
                                          result::AccessDenied,       result::InvalidParameter,
                                          result::NotEnoughMemory,    result::NotSupported};
    const bool statusTellsIt = UsbmonStatus(code) == complete.status &&
                               std::find(std::begin(told), std::end(told), code) != std::end(told);
    return statusTellsIt ? text : text + " (code " + std::to_string(code) + ")";
}

// The result code a status stands for, in a file that does not keep the exact one.
ResultCode ResultOfStatus(std::int32_t status) {
    static constexpr ResultCode codes[] = {result::GeneralFailure,     result::Timeout,
                                           result::DeviceNotConnected, result::MoreData,
                                           result::IoDeviceError,      result::OperationAborted,
                                           result::AccessDenied,       result::InvalidParameter,
                                           result::NotEnoughMemory,    result::NotSupported};
    for (const ResultCode code : codes) {
        if (UsbmonStatus(code) == status) {
            return code;
        }
    }
    return result::IoDeviceError;
}

double Seconds(const pcap_usb_header_mmapped& header) {
    return double(header.ts_sec) + double(header.ts_usec) * 1e-6;
}

} // namespace

std::int32_t UsbmonStatus(ResultCode result) {
    switch (result) {
    case result::Success:
        return 0;
    case result::GeneralFailure:
        return -EPIPE;
    case result::Timeout:
        return -ECONNRESET;
    case result::DeviceNotConnected:
        return -ENODEV;
    case result::MoreData:
        return -EOVERFLOW;
    case result::IoDeviceError:
        return -EPROTO;
    case result::OperationAborted:
        return -ENOENT;
    case result::AccessDenied:
        return -EACCES;
    case result::InvalidParameter:
        return -EINVAL;
    case result::NotEnoughMemory:
        return -ENOMEM;
    case result::NotSupported:
        return -EOPNOTSUPP;
    default:
        return -EIO;
    }
}

struct CaptureWriter::Handles {
    pcap_t* dead = nullptr;
    pcap_dumper_t* dumper = nullptr;
    ~Handles() {
        if (dumper) {
            pcap_dump_close(dumper); // closes the file
        }
        if (dead) {
            pcap_close(dead);
        }
    }
};

CaptureWriter::CaptureWriter(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {
    buffer_.reserve(kHeaderSize + 0xFFFF);
}

CaptureWriter::~CaptureWriter() = default;

std::unique_ptr<CaptureWriter> CaptureWriter::create(const std::string& path, std::string& error) {
    auto handles = std::make_unique<Handles>();
    handles->dead = pcap_open_dead(DLT_USB_LINUX_MMAPPED, kSnapshotLength);
    if (!handles->dead) {
        error = "libpcap could not make a capture";
        return nullptr;
    }
    std::FILE* file = OpenCaptureForWriting(path, error);
    if (!file) {
        return nullptr;
    }
    handles->dumper = pcap_dump_fopen(handles->dead, file);
    if (!handles->dumper) {
        error = path + ": " + pcap_geterr(handles->dead);
        std::fclose(file);
        return nullptr;
    }
    auto writer = std::unique_ptr<CaptureWriter>(new CaptureWriter(std::move(handles)));
    writer->path_ = path;
    writer->size_ = sizeof(pcap_file_header);
    if (std::string problem = writer->flush(); !problem.empty()) {
        error = std::move(problem);
        return nullptr;
    }
    return writer;
}

void CaptureWriter::write(const TransferRecord& record, std::span<const std::uint8_t> data) {
    pcap_usb_header_mmapped header{};
    header.id = nextUrbId_++;
    header.transfer_type = URB_CONTROL;
    header.endpoint_number = record.in ? URB_TRANSFER_IN : 0;
    header.device_address = record.address;
    header.bus_id = record.busNumber;
    header.xfer_flags = record.in ? kUrbDirectionIn : 0;
    const auto emit = [&](std::span<const std::uint8_t> bytes) {
        buffer_.assign(reinterpret_cast<const std::uint8_t*>(&header),
                       reinterpret_cast<const std::uint8_t*>(&header) + kHeaderSize);
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        pcap_pkthdr packet{};
        packet.ts.tv_sec = static_cast<time_t>(header.ts_sec);
        packet.ts.tv_usec = header.ts_usec;
        packet.caplen = packet.len = static_cast<bpf_u_int32>(buffer_.size());
        pcap_dump(reinterpret_cast<u_char*>(handles_->dumper), &packet, buffer_.data());
        size_ += kRecordHeaderSize + buffer_.size();
        // The first failed write's reason, before later calls overwrite errno.
        if (writeError_ == 0 && std::ferror(pcap_dump_file(handles_->dumper))) {
            writeError_ = errno != 0 ? errno : EIO;
        }
    };
    const std::span<const std::uint8_t> captured =
        data.first(std::min<std::size_t>(data.size(), 0xFFFF));

    // Submit: the setup packet, and the data when it goes to the board.
    header.event_type = URB_SUBMIT;
    header.setup_flag = 0;
    header.data_flag = record.in ? '<' : 0;
    SetTime(record.startNs, header.ts_sec, header.ts_usec);
    header.status = kInProgress;
    header.urb_len = record.length;
    header.data_len = record.in ? 0 : static_cast<std::uint32_t>(captured.size());
    header.s.setup = {RequestType(record.in, record.setup.kind), record.setup.request,
                      record.setup.value, record.setup.index, record.length};
    emit(record.in ? std::span<const std::uint8_t>{} : captured);

    // Complete: the outcome, and the data when it came from the board.
    header.event_type = URB_COMPLETE;
    header.setup_flag = '-';
    header.data_flag = record.in ? 0 : '>';
    SetTime(record.startNs + record.durationNs, header.ts_sec, header.ts_usec);
    header.status = UsbmonStatus(record.result);
    // The exact result code, which the status cannot always carry (many codes are -EIO), in
    // a field usbmon leaves 0 for control transfers: readers of usbmon files pass it by.
    header.start_frame = static_cast<std::int32_t>(record.result);
    header.urb_len = record.actual;
    header.data_len = record.in ? static_cast<std::uint32_t>(captured.size()) : 0;
    header.s.setup = {};
    emit(record.in ? captured : std::span<const std::uint8_t>{});
}

std::uint64_t CaptureWriter::HeaderBytes() {
    return sizeof(pcap_file_header);
}

std::uint64_t CaptureWriter::RecordBytes(std::size_t dataBytes) {
    // A submit and a complete record, the data in one of them.
    return 2 * (kRecordHeaderSize + kHeaderSize) + std::min<std::size_t>(dataBytes, 0xFFFF);
}

std::string CaptureWriter::flush() {
    // A write that failed while the records were being buffered leaves nothing to flush, only
    // the file's error mark (and errno as that write left it).
    errno = 0;
    if (pcap_dump_flush(handles_->dumper) == 0 && !std::ferror(pcap_dump_file(handles_->dumper))) {
        return {};
    }
    const int error = writeError_ != 0 ? writeError_ : errno != 0 ? errno : EIO;
    return path_ + ": " + std::strerror(error);
}

std::string SaveCapture(const std::string& path, const std::vector<RecordedTransfer>& transfers) {
    std::string error;
    const auto writer = CaptureWriter::create(path, error);
    if (!writer) {
        return error;
    }
    for (const RecordedTransfer& transfer : transfers) {
        writer->write(transfer.record, transfer.data);
    }
    return writer->flush();
}

namespace {

// Turns the records of a capture into transfer lines, pairing each submit with its complete.
class TransferLines {
public:
    explicit TransferLines(const std::function<void(const std::string&)>& line) : line_(line) {}
    explicit TransferLines(const std::function<void(const CapturedTransfer&)>& transfer)
        : transfer_(transfer) {}

    void take(const pcap_pkthdr& packet, const u_char* bytes) {
        if (packet.caplen < kHeaderSize) {
            return;
        }
        pcap_usb_header_mmapped header{};
        std::memcpy(&header, bytes, kHeaderSize);
        if (header.transfer_type != URB_CONTROL) {
            return;
        }
        const std::size_t present =
            std::min<std::size_t>(header.data_len, packet.caplen - kHeaderSize);
        const std::span<const std::uint8_t> data(bytes + kHeaderSize, present);
        if (!firstSeconds_) {
            firstSeconds_ = Seconds(header);
        }
        if (header.event_type == URB_SUBMIT) {
            if (header.setup_flag != 0) {
                return; // not a setup a line can show
            }
            if (open_.size() >= kMaxOpenSubmits && !open_.contains(header.id)) {
                emit(open_.begin()->second, nullptr, {});
                open_.erase(open_.begin());
            }
            open_[header.id] = {header, {data.begin(), data.end()}};
        } else if (header.event_type == URB_COMPLETE || header.event_type == URB_ERROR) {
            const auto submit = open_.find(header.id);
            if (submit == open_.end()) {
                return; // its submit is not in the file
            }
            emit(submit->second, &header, data);
            open_.erase(submit);
        }
    }

    // What never completed: a file cut off while a transfer was under way.
    void finish() {
        for (const auto& [id, submit] : open_) {
            emit(submit, nullptr, {});
        }
        open_.clear();
    }

private:
    struct Submit {
        pcap_usb_header_mmapped header;
        std::vector<std::uint8_t> data;
    };

    void emit(const Submit& submit, const pcap_usb_header_mmapped* complete,
              std::span<const std::uint8_t> arrived) {
        const pcap_usb_setup& setup = submit.header.s.setup;
        const bool in = (setup.bmRequestType & URB_TRANSFER_IN) != 0;
        const std::span<const std::uint8_t> data = in ? arrived : std::span(submit.data);
        if (transfer_) {
            CapturedTransfer captured;
            TransferRecord& record = captured.transfer.record;
            record.busNumber = submit.header.bus_id;
            record.address = submit.header.device_address;
            record.in = in;
            record.setup = {setup.bRequest, setup.wValue, setup.wIndex,
                            (setup.bmRequestType & 0x60) == 0x40 ? RequestKind::Vendor
                                                                 : RequestKind::Standard};
            record.length = setup.wLength;
            captured.completed = complete != nullptr;
            if (complete) {
                record.actual = complete->urb_len;
                record.result = complete->start_frame != 0 || complete->status == 0
                                    ? static_cast<ResultCode>(complete->start_frame)
                                    : ResultOfStatus(complete->status);
            }
            captured.transfer.data.assign(data.begin(), data.end());
            transfer_(captured);
            return;
        }
        const double seconds = Seconds(complete ? *complete : submit.header) - *firstSeconds_;
        char fields[160];
        std::snprintf(fields, sizeof fields,
                      "%.6f  %u.%u  %-3s  request %02X  value %04X  index %04X  length %u  "
                      "status ",
                      seconds, unsigned{submit.header.bus_id},
                      unsigned{submit.header.device_address}, in ? "IN" : "OUT",
                      unsigned{setup.bRequest}, unsigned{setup.wValue}, unsigned{setup.wIndex},
                      unsigned{setup.wLength});
        const RequestKind kind =
            (setup.bmRequestType & 0x60) == 0x40 ? RequestKind::Vendor : RequestKind::Standard;
        const std::string_view name =
            (setup.bmRequestType & 0x60) <= 0x40
                ? RequestNameOf(in, {setup.bRequest, setup.wValue, setup.wIndex, kind})
                : std::string_view{};
        line_(std::string(fields) +
              (complete ? CompletedStatusText(*complete) : "none (no complete)") + "  data" +
              (data.empty() ? std::string(" -") : codec::BytesToHex(data)) +
              (name.empty() ? std::string() : "  [" + std::string(name) + "]"));
    }

    std::function<void(const std::string&)> line_;
    std::function<void(const CapturedTransfer&)> transfer_;
    std::optional<double> firstSeconds_;
    std::map<std::uint64_t, Submit> open_;
};

} // namespace

std::string ReadCapture(const std::string& path,
                        const std::function<void(const std::string&)>& line) {
    std::string error;
    std::FILE* file = OpenCaptureForReading(path, error);
    return file ? ReadCapture(file, path, line) : error;
}

namespace {

std::string ReadRecords(std::FILE* file, const std::string& name, TransferLines& lines) {
    char pcapError[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture = pcap_fopen_offline(file, pcapError);
    if (!capture) {
        std::fclose(file);
        return name + ": " + pcapError;
    }
    std::string problem;
    if (const int linkType = pcap_datalink(capture); linkType != DLT_USB_LINUX_MMAPPED) {
        problem = name + ": not a USB capture in the usbmon layout (link type " +
                  std::to_string(linkType) + ")";
    } else {
        pcap_pkthdr* packet = nullptr;
        const u_char* bytes = nullptr;
        int outcome = 0;
        while ((outcome = pcap_next_ex(capture, &packet, &bytes)) == 1) {
            lines.take(*packet, bytes);
        }
        if (outcome != PCAP_ERROR_BREAK) {
            problem = name + ": " + pcap_geterr(capture);
        }
        lines.finish();
    }
    pcap_close(capture); // closes the file
    return problem;
}

} // namespace

std::string ReadCapture(std::FILE* file, const std::string& name,
                        const std::function<void(const std::string&)>& line) {
    TransferLines lines(line);
    return ReadRecords(file, name, lines);
}

std::string ReadCaptureTransfers(const std::string& path,
                                 const std::function<void(const CapturedTransfer&)>& transfer) {
    std::string error;
    std::FILE* file = OpenCaptureForReading(path, error);
    if (!file) {
        return error;
    }
    TransferLines lines(transfer);
    return ReadRecords(file, path, lines);
}

} // namespace device::trace
