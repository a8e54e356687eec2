/*
 * Carries out library calls as vendor control transfers on a USB transport. A call that names a
 * board first goes through resolve(), which turns the device index into a place in the cached
 * enumeration. It then reads the board's limits through knownBoard(), checks or trims its
 * arguments, and hands the transfer to controlIn() or controlOut(). A transfer that reports
 * DeviceNotConnected drops the cached list, so knownBoard() must be used before the transfer and
 * not after it.
 */
#include "TransportDeviceLibrary.h"

#include "ResultCodes.h"
#include "VendorRequests.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace device {

namespace {

// wLength is a 16-bit field of the setup packet.
constexpr std::size_t kMaxTransfer = 0xFFFF;

// Beyond this the millihertz no longer fit the board's 64-bit field with room to spare.
constexpr double kMaxMillihertz = 1e18;

} // namespace

TransportDeviceLibrary::TransportDeviceLibrary(UsbTransport& transport) : transport_(transport) {}

// The reference points into the cache: it dangles once the list is enumerated again or reset, so
// it must not be held across a transfer or another call of boards().
const std::vector<BoardDescription>& TransportDeviceLibrary::boards() {
    // Read before enumerating: a plug during the enumeration then shows on the next call.
    const std::uint64_t changes = transport_.busChanges();
    if (!boards_ || changes != enumeratedAtChange_) {
        boards_ = transport_.enumerate();
        enumeratedAtChange_ = changes;
    }
    return *boards_;
}

// Dereferences the cache unchecked. It needs a resolve() that succeeded earlier in the same call,
// with no transfer in between, since a failed one can empty boards_.
const BoardDescription& TransportDeviceLibrary::knownBoard(std::size_t board) const {
    return (*boards_)[board];
}

// diOnly is tested first, so it is not taken for a list position. Any other index is a place in
// the current enumeration: with two boards, 0 and 1 resolve and 2 gives DeviceNotConnected. The
// place can mean another board after a plug, which is why every call resolves anew. board may be
// set even when the result is a failure.
ResultCode TransportDeviceLibrary::resolve(DeviceIndex device, std::size_t& board) {
    const auto& found = boards();
    if (device == diOnly) {
        if (found.empty()) {
            return result::DeviceNotConnected;
        }
        // Several boards answer, so "the one board" names none of them.
        if (found.size() > 1) {
            return result::Busy;
        }
        board = 0;
    } else if (device < found.size()) {
        board = device;
    } else {
        return result::DeviceNotConnected;
    }
    // A board that is there but cannot be opened does not answer.
    return found[board].openResult;
}

ResultCode TransportDeviceLibrary::controlIn(std::size_t board, const ControlSetup& setup,
                                             std::span<std::uint8_t> data,
                                             std::uint32_t& received) {
    return forgetBoardsIfGone(transport_.controlIn(board, setup, data, received));
}

ResultCode TransportDeviceLibrary::controlOut(std::size_t board, const ControlSetup& setup,
                                              std::span<const std::uint8_t> data) {
    return forgetBoardsIfGone(transport_.controlOut(board, setup, data));
}

// Passes the code through unchanged, so callers can return it directly. Other failures keep the
// list, because the board may still be there.
ResultCode TransportDeviceLibrary::forgetBoardsIfGone(ResultCode code) {
    // A board that went away invalidates the boards found: the next call looks afresh.
    if (code == result::DeviceNotConnected) {
        boards_.reset();
    }
    return code;
}

std::uint32_t TransportDeviceLibrary::GetDevices() {
    // The mask has 32 bits, and shifting a 32-bit one by 32 or more would be undefined. Three
    // boards give 0b111, or 7. Boards that could not be opened count too, as openResult is not
    // looked at here.
    const std::size_t count = std::min<std::size_t>(boards().size(), 32);
    std::uint32_t mask = 0;
    for (std::size_t n = 0; n < count; ++n) {
        mask |= std::uint32_t{1} << n;
    }
    return mask;
}

// Answers from the enumeration without a transfer. Each null pointer skips its value, and nothing
// is written when the board does not resolve. nameLength is the room offered on entry and the
// characters copied on return; while it is null, name stays untouched.
ResultCode TransportDeviceLibrary::QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                                                   std::uint32_t* nameLength, std::span<char> name,
                                                   std::uint32_t* dioByteCount,
                                                   std::uint32_t* counterBlockCount) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    const BoardDescription& info = knownBoard(board);
    if (productId) {
        *productId = info.productId;
    }
    if (nameLength) {
        // The smallest of the caller's length, the span and the name itself wins, so neither side
        // is overrun. With *nameLength 5, a span of 8 and a name of 12 characters, 5 are copied.
        // No terminator is added; the caller must go by the count.
        const std::size_t count =
            std::min({static_cast<std::size_t>(*nameLength), name.size(), info.name.size()});
        std::copy_n(info.name.begin(), count, name.begin());
        *nameLength = static_cast<std::uint32_t>(count);
    }
    if (dioByteCount) {
        *dioByteCount = info.dioByteCount;
    }
    if (counterBlockCount) {
        *counterBlockCount = info.counterBlockCount;
    }
    return result::Success;
}

ResultCode TransportDeviceLibrary::ClearDevices() {
    boards_.reset();
    return result::Success;
}

// length is the bytes wanted on entry and the bytes received on return. Too large a request is
// refused rather than shortened, and before the board is looked for, so it gives InvalidParameter
// even with no board attached.
ResultCode TransportDeviceLibrary::GenericVendorRead(DeviceIndex device, std::uint8_t request,
                                                     std::uint16_t value, std::uint16_t index,
                                                     std::uint32_t& length,
                                                     std::span<std::uint8_t> data) {
    const std::size_t wanted = length;
    // Cleared before the first return, so a failure of any kind leaves a length of 0.
    length = 0;
    if (wanted > data.size() || wanted > kMaxTransfer) {
        return result::InvalidParameter;
    }
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    std::uint32_t received = 0;
    const ResultCode code = controlIn(board, {request, value, index}, data.first(wanted), received);
    if (code != result::Success) {
        return code;
    }
    // Holds the reported length to what was asked for, so a caller can index data by it. A short
    // reply still counts as success: 8 wanted and 3 received gives length 3.
    length = static_cast<std::uint32_t>(std::min<std::size_t>(received, wanted));
    return result::Success;
}

ResultCode TransportDeviceLibrary::GenericVendorWrite(DeviceIndex device, std::uint8_t request,
                                                      std::uint16_t value, std::uint16_t index,
                                                      std::span<const std::uint8_t> data) {
    if (data.size() > kMaxTransfer) {
        return result::InvalidParameter;
    }
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    return controlOut(board, {request, value, index}, data);
}

// Reads as many bytes as the board has, or fewer if data is smaller; bytes past that count are
// left alone. A short reply is a failure here, unlike in GenericVendorRead(), but data goes
// straight to the transport and may already be partly overwritten.
ResultCode TransportDeviceLibrary::DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    const std::size_t count = std::min(
        {static_cast<std::size_t>(knownBoard(board).dioByteCount), data.size(), kMaxTransfer});
    // A board without DIO bytes, or an empty span, is a success with no transfer.
    if (count == 0) {
        return result::Success;
    }
    std::uint32_t received = 0;
    const ResultCode code =
        controlIn(board, {vendor::DioRequest, 0, 0}, data.first(count), received);
    if (code != result::Success) {
        return code;
    }
    return received < count ? result::GeneralFailure : result::Success;
}

ResultCode TransportDeviceLibrary::CTR_8254ReadAll(DeviceIndex device,
                                                   std::span<std::uint16_t> readings) {
    // Done before anything can fail, so counters that are not read show 0 instead of the caller's
    // old values.
    std::fill(readings.begin(), readings.end(), std::uint16_t{0});
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    // Halving the limit keeps two bytes per count within one transfer. Two blocks have six
    // counters, but readings of size 4 asks for four counts, or 8 bytes.
    const std::size_t counts = std::min(
        {static_cast<std::size_t>(knownBoard(board).counterBlockCount) * vendor::CountersPerBlock,
         readings.size(), kMaxTransfer / 2});
    if (counts == 0) {
        return result::Success;
    }
    std::vector<std::uint8_t> bytes(counts * 2);
    std::uint32_t received = 0;
    const ResultCode code =
        controlIn(board, {vendor::CounterReadAllRequest, 0, 0}, bytes, received);
    if (code != result::Success) {
        return code;
    }
    // Half a count is dropped: 5 bytes received yield 2 readings. Those are still stored before
    // the short reply is reported as a failure.
    const std::size_t whole = std::min<std::size_t>(received, bytes.size()) / 2;
    for (std::size_t n = 0; n < whole; ++n) {
        // Low byte first: 0x33 then 0x2B becomes 0x2B33, which is 11059.
        readings[n] = static_cast<std::uint16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
    }
    return whole < counts ? result::GeneralFailure : result::Success;
}

namespace {

// The second test matters because the block travels in the 16-bit wValue: 0x10000 would be cut to
// 0 and reach the wrong block.
bool validBlock(const BoardDescription& info, std::uint32_t blockIndex) {
    return blockIndex < info.counterBlockCount && blockIndex <= 0xFFFF;
}

} // namespace

// hz is the frequency wanted on entry and, on success alone, the one the board reports on return.
// The write comes first, so when the read-back fails the board may already run at the new
// frequency while hz still holds the old request.
ResultCode TransportDeviceLibrary::CTR_StartOutputFreq(DeviceIndex device, std::uint32_t blockIndex,
                                                       double& hz) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    const double millihertz = hz * 1000.0;
    // Written so that NaN fails as well.
    if (!validBlock(knownBoard(board), blockIndex) || !(millihertz >= 0.0) ||
        millihertz > kMaxMillihertz) {
        return result::InvalidParameter;
    }
    const ControlSetup setup{vendor::CounterOutputFrequencyRequest,
                             static_cast<std::uint16_t>(blockIndex), 0};
    std::array<std::uint8_t, vendor::OutputFrequencyLength> bytes{};
    // kMaxMillihertz keeps the value within the range of llround. 1000.5 Hz becomes 1000500, or
    // 0x0F4434, sent as 34 44 0F and five zero bytes. Anything under half a millihertz rounds to
    // 0, which asks for the output to stop.
    const auto wanted = static_cast<std::uint64_t>(std::llround(millihertz));
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        bytes[n] = static_cast<std::uint8_t>(wanted >> (8 * n));
    }
    if (const ResultCode code = controlOut(board, setup, bytes); code != result::Success) {
        return code;
    }
    bytes.fill(0);
    std::uint32_t received = 0;
    if (const ResultCode code = controlIn(board, setup, bytes, received); code != result::Success) {
        return code;
    }
    if (received < bytes.size()) {
        return result::GeneralFailure;
    }
    std::uint64_t actual = 0;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // Widened before the shift: from the fifth byte on, the shift is 32 or more, too far for
        // an int.
        actual |= static_cast<std::uint64_t>(bytes[n]) << (8 * n);
    }
    hz = static_cast<double>(actual) / 1000.0;
    return result::Success;
}

// Shared by both mode calls, which differ in the request and the data. The counter check also
// keeps the index inside the low byte of wIndex, clear of the control word: counter 1 with control
// word 0x74 gives 0x0174.
ResultCode TransportDeviceLibrary::counterCommand(DeviceIndex device, std::uint8_t request,
                                                  std::uint32_t blockIndex,
                                                  std::uint32_t counterIndex,
                                                  std::uint8_t controlWord,
                                                  std::span<const std::uint8_t> data) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    if (!validBlock(knownBoard(board), blockIndex) || counterIndex >= vendor::CountersPerBlock) {
        return result::InvalidParameter;
    }
    return controlOut(board,
                      {request, static_cast<std::uint16_t>(blockIndex),
                       static_cast<std::uint16_t>(counterIndex | controlWord << 8)},
                      data);
}

ResultCode TransportDeviceLibrary::CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                                    std::uint32_t counterIndex,
                                                    std::uint8_t controlWord,
                                                    std::uint16_t loadValue) {
    // The load value goes out low byte first, whichever bytes the control word selects.
    const std::array<std::uint8_t, 2> load{static_cast<std::uint8_t>(loadValue),
                                           static_cast<std::uint8_t>(loadValue >> 8)};
    return counterCommand(device, vendor::CounterModeLoadRequest, blockIndex, counterIndex,
                          controlWord, load);
}

ResultCode TransportDeviceLibrary::CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                                                std::uint32_t counterIndex,
                                                std::uint8_t controlWord) {
    return counterCommand(device, vendor::CounterModeRequest, blockIndex, counterIndex, controlWord,
                          {});
}

} // namespace device
