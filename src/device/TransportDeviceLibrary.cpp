/*
 * Answers the device calls with control transfers, working from a cached list of boards. A call
 * for one board goes through resolve(), which lets boards() renew the list when needed and yields
 * a position in it; the transfer's result then passes learnFrom(), which drops the list when a
 * board is gone and pauses one that timed out. An enumeration may run on a thread of its own, and
 * until it ends the transport is left to it and calls for a board return Timeout. Nothing here
 * takes a lock, so calls have to be made one at a time.
 */
#include "TransportDeviceLibrary.h"

#include "BoardCounts.h"
#include "ResultCodes.h"
#include "VendorRequests.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace device {

namespace {

// Beyond this the millihertz no longer fit the board's 64-bit field with room to spare.
constexpr double kMaxMillihertz = 1e18;

} // namespace

// Starting from the transport's present change count keeps the first call from announcing a change
// that came before this object.
TransportDeviceLibrary::TransportDeviceLibrary(UsbTransport& transport, Clock clock)
    : transport_(transport), clock_(std::move(clock)), seenChanges_(transport.busChanges()) {}

TransportDeviceLibrary::~TransportDeviceLibrary() {
    // The enumeration's thread works through this object, so it has to end before the members are
    // destroyed.
    if (enumerating_.valid()) {
        enumerating_.wait();
    }
}

std::size_t TransportDeviceLibrary::maxTransferLength() const {
    // A transport may offer more than the setup packet's length field can state.
    return std::min(transport_.maxTransferLength(), SetupPacketMaxLength);
}

void TransportDeviceLibrary::onBoardSetChange(std::function<void()> observer) {
    boardSetObserver_ = std::move(observer);
}

// Runs the observer before the current call goes on. Callers first set the field that records the
// change, so an observer that calls back into the library does not set off the same notice again.
void TransportDeviceLibrary::notifyBoardSetChange() {
    if (boardSetObserver_) {
        boardSetObserver_();
    }
}

// A pause that ends exactly now counts as ended; anyPauseHolds() compares strictly, so no pause is
// both. Boards without a pause count in neither.
bool TransportDeviceLibrary::anyPauseEnded(TimePoint now) const {
    return std::any_of(pausedUntil_.begin(), pausedUntil_.end(),
                       [&](const auto& until) { return until && *until <= now; });
}

bool TransportDeviceLibrary::anyPauseHolds(TimePoint now) const {
    return std::any_of(pausedUntil_.begin(), pausedUntil_.end(),
                       [&](const auto& until) { return until && *until > now; });
}

// Gives the list to work from, after enumerating if that is due. While an enumeration is still
// running it gives the previous list, or an empty one if there is none; enumerating_.valid() tells
// the caller so. Notice::Answer leaves out the notice of a bus change.
const std::vector<BoardDescription>& TransportDeviceLibrary::boards(Notice notice) {
    // The transport is the enumeration's until it ends.
    if (enumerating_.valid() && !enumerationEnded()) {
        return boards_ ? *boards_ : noBoards_;
    }
    // Read before enumerating: a plug during the enumeration then shows on the next call.
    const std::uint64_t changes = transport_.busChanges();
    // seenChanges_ serves the notice and enumeratedAtChange_ the list. Kept apart, they let a
    // change be announced once even when its enumeration lasts over several calls.
    if (changes != seenChanges_) {
        seenChanges_ = changes;
        if (notice == Notice::Observer) {
            notifyBoardSetChange();
        }
    }
    const TimePoint now = clock_();
    // Due when there is no list, when the bus has changed since it was made, when a pause has run
    // out, or after ClearDevices(). The last has to wait while any pause holds; otherwise a caller
    // that clears before each call would run into the silent board's timeout every time.
    if (!boards_ || changes != enumeratedAtChange_ || anyPauseEnded(now) ||
        (forgotten_ && !anyPauseHolds(now))) {
        enumerate(changes);
        if (!enumerationEnded()) {
            return boards_ ? *boards_ : noBoards_;
        }
    }
    return *boards_;
}

// Only starts the enumeration; enumerationEnded() collects the result. None may be running at this
// point, since assigning over the future of a running std::async blocks until that one ends.
void TransportDeviceLibrary::enumerate(std::uint64_t changes) {
    enumeratingAtChange_ = changes;
    enumerationWaitedFor_ = false;
    if (transport_.transfersNeverWait()) {
        // Nothing can hang here, and a thread per enumeration would cost more than the rest.
        std::promise<std::vector<BoardDescription>> found;
        found.set_value(Enumerate(transport_));
        enumerating_ = found.get_future();
        return;
    }
    // The launch policy matters: a deferred task would make wait_for() report deferred instead of
    // ready, and the enumeration would never count as ended.
    enumerating_ = std::async(std::launch::async, [this] { return Enumerate(transport_); });
}

// Needs a valid enumerating_. Only the first check of an enumeration waits, for up to
// LongestEnumerationWait; later ones just look, so a hanging board holds up one call and not each
// one after it.
bool TransportDeviceLibrary::enumerationEnded() {
    const auto wait = enumerationWaitedFor_ ? std::chrono::milliseconds(0) : LongestEnumerationWait;
    if (enumerating_.wait_for(wait) != std::future_status::ready) {
        enumerationWaitedFor_ = true;
        return false;
    }
    // get() leaves the future invalid before adopt() runs, and that is how the other methods see
    // that no enumeration is running. An exception from the enumeration also comes out here.
    adopt(enumerating_.get(), enumeratingAtChange_);
    return true;
}

void TransportDeviceLibrary::adopt(std::vector<BoardDescription> found, std::uint64_t changes) {
    if (changes != enumeratedAtChange_) {
        // Other boards, or the same ones plugged again: nothing is known of them yet.
        notAnswering_ = false;
        nextPause_ = FirstPause;
    }
    boards_ = std::move(found);
    enumeratedAtChange_ = changes;
    forgotten_ = false;
    // Entries match boards_ by position, so old pauses cannot be carried over to a new list.
    pausedUntil_.assign(boards_->size(), std::nullopt);
    for (std::size_t board = 0; board < boards_->size(); ++board) {
        // The pause length is shared by the boards: two silent boards in a first list get
        // FirstPause and then the doubled length, up to LongestPause.
        if ((*boards_)[board].openResult == result::Timeout) {
            pause(board);
        }
    }
}

// Checks neither the list nor the position, so it is for use after a successful resolve(). The
// reference ends with the list, which a transfer may drop through learnFrom().
const BoardDescription& TransportDeviceLibrary::knownBoard(std::size_t board) const {
    return (*boards_)[board];
}

// Success means that boards_ is set and board is a position in it, good for this call only. With
// two boards, diOnly gives Busy, 1 gives position 1, and 2 gives DeviceNotConnected.
ResultCode TransportDeviceLibrary::resolve(DeviceIndex device, std::size_t& board) {
    const auto& found = boards();
    // The boards are being asked afresh, and some keep the enumeration waiting.
    if (enumerating_.valid()) {
        return result::Timeout;
    }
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
    // Any pause that boards() left in place still holds.
    if (pausedUntil_[board]) {
        return result::Timeout;
    }
    // A board that is there but cannot be opened does not answer.
    return found[board].openResult;
}

// Board calls use this and controlOut() rather than the transport itself, so that each result
// reaches learnFrom().
ResultCode TransportDeviceLibrary::controlIn(std::size_t board, const ControlSetup& setup,
                                             std::span<std::uint8_t> data,
                                             std::uint32_t& received) {
    return learnFrom(board, transport_.controlIn(board, setup, data, received));
}

ResultCode TransportDeviceLibrary::controlOut(std::size_t board, const ControlSetup& setup,
                                              std::span<const std::uint8_t> data) {
    return learnFrom(board, transport_.controlOut(board, setup, data));
}

// Updates what is known of the boards and returns the code unchanged. Any code but the two tested
// first, errors included, shows that the board answered. Such an answer from one board resets the
// shared pause length, while pauses already set for others stay.
ResultCode TransportDeviceLibrary::learnFrom(std::size_t board, ResultCode code) {
    if (code == result::DeviceNotConnected) {
        // The next call looks afresh.
        boards_.reset();
        pausedUntil_.clear();
        notAnswering_ = false;
        nextPause_ = FirstPause;
        notifyBoardSetChange();
    } else if (code == result::Timeout) {
        pause(board);
    } else if (notAnswering_) {
        notAnswering_ = false;
        nextPause_ = FirstPause;
        notifyBoardSetChange();
    }
    return code;
}

void TransportDeviceLibrary::pause(std::size_t board) {
    // The list, and the pauses with it, may be gone or shorter by now.
    if (board >= pausedUntil_.size()) {
        return;
    }
    // This pause takes the present length and the next one twice that. If FirstPause were 1 s and
    // LongestPause 5 s, pauses in a row would last 1, 2, 4, 5 and 5 s.
    pausedUntil_[board] = clock_() + nextPause_;
    nextPause_ = std::min<std::chrono::steady_clock::duration>(2 * nextPause_, LongestPause);
    // Only the step from answering to silent is announced, not each further timeout.
    if (!notAnswering_) {
        notAnswering_ = true;
        notifyBoardSetChange();
    }
}

// Positions run from 0 without gaps, so three boards give 0b111. Boards that are paused or failed
// to open have their bit too, and those beyond the 32nd have none.
std::uint32_t TransportDeviceLibrary::GetDevices() {
    const std::size_t count = std::min<std::size_t>(boards(Notice::Answer).size(), 32);
    std::uint32_t mask = 0;
    for (std::size_t n = 0; n < count; ++n) {
        mask |= std::uint32_t{1} << n;
    }
    return mask;
}

ResultCode TransportDeviceLibrary::QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                                                   std::uint32_t* nameLength, std::span<char> name,
                                                   std::uint32_t* dioByteCount,
                                                   std::uint32_t* counterBlockCount) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    // Counts that could not be read while the board was enumerated are read now.
    if (!knownBoard(board).countsKnown) {
        // Read into locals, so a failure leaves the description as it was.
        std::uint32_t dio = 0, counters = 0;
        // ReadBoardCounts() uses the transport directly, so its result is handed to learnFrom()
        // here.
        if (const ResultCode code =
                learnFrom(board, ReadBoardCounts(transport_, board, dio, counters));
            code != result::Success) {
            // This return has to come before boards_ is touched again, as learnFrom() may just
            // have dropped the list.
            return code;
        }
        BoardDescription& counted = (*boards_)[board];
        counted.dioByteCount = dio;
        counted.counterBlockCount = counters;
        counted.countsKnown = true;
    }
    const BoardDescription& info = knownBoard(board);
    if (productId) {
        *productId = info.productId;
    }
    if (nameLength) {
        // The smallest of the three wins: 64 wanted, room for 16 and a name of 20 copy 16
        // characters. A cut name is no error.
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
    // Only a mark: the list stays in use until boards() acts on it, which it puts off while a
    // pause holds.
    forgotten_ = true;
    return result::Success;
}

ResultCode TransportDeviceLibrary::GenericVendorRead(DeviceIndex device, std::uint8_t request,
                                                     std::uint16_t value, std::uint16_t index,
                                                     std::uint32_t& length,
                                                     std::span<std::uint8_t> data) {
    // Zeroed at once, so that each failure below reports no bytes received.
    const std::size_t wanted = length;
    length = 0;
    // Checked before resolve(), so a wrong size never sets off an enumeration.
    if (wanted > data.size() || wanted > maxTransferLength()) {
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
    // A short reply is a success with a smaller length. The minimum keeps length within what was
    // asked for, whatever the transport reports.
    length = static_cast<std::uint32_t>(std::min<std::size_t>(received, wanted));
    return result::Success;
}

ResultCode TransportDeviceLibrary::GenericVendorWrite(DeviceIndex device, std::uint8_t request,
                                                      std::uint16_t value, std::uint16_t index,
                                                      std::span<const std::uint8_t> data) {
    if (data.size() > maxTransferLength()) {
        return result::InvalidParameter;
    }
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    return controlOut(board, {request, value, index}, data);
}

ResultCode TransportDeviceLibrary::DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) {
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    // A small buffer gets the first bytes only: 12 DIO bytes and room for 8 read 8, and that is
    // Success.
    const std::size_t count = std::min({static_cast<std::size_t>(knownBoard(board).dioByteCount),
                                        data.size(), maxTransferLength()});
    // With nothing to read, the board is not asked.
    if (count == 0) {
        return result::Success;
    }
    std::uint32_t received = 0;
    const ResultCode code =
        controlIn(board, {vendor::DioRequest, 0, 0}, data.first(count), received);
    if (code != result::Success) {
        return code;
    }
    // A short reply fails, but the bytes that did arrive stay in data.
    return received < count ? result::GeneralFailure : result::Success;
}

ResultCode TransportDeviceLibrary::CTR_8254ReadAll(DeviceIndex device,
                                                   std::span<std::uint16_t> readings) {
    // Done before anything can fail, so no error leaves old readings behind.
    std::fill(readings.begin(), readings.end(), std::uint16_t{0});
    std::size_t board = 0;
    if (const ResultCode code = resolve(device, board); code != result::Success) {
        return code;
    }
    // A count takes two bytes, so a limit of 64 bytes allows 32 counts. The cut may fall inside a
    // block.
    const std::size_t counts = std::min(
        {static_cast<std::size_t>(knownBoard(board).counterBlockCount) * vendor::CountersPerBlock,
         readings.size(), maxTransferLength() / 2});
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
    // Half a count is dropped: 5 bytes make two whole counts. Those are still stored, the rest
    // stay 0, and the call fails.
    const std::size_t whole = std::min<std::size_t>(received, bytes.size()) / 2;
    for (std::size_t n = 0; n < whole; ++n) {
        // Low byte first: 34 12 becomes 0x1234.
        readings[n] = static_cast<std::uint16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
    }
    return whole < counts ? result::GeneralFailure : result::Success;
}

namespace {

// The second bound guards the cast to the request's 16-bit value, where 65536 would turn into
// block 0.
bool validBlock(const BoardDescription& info, std::uint32_t blockIndex) {
    return blockIndex < info.counterBlockCount && blockIndex <= 0xFFFF;
}

} // namespace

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
    const auto wanted = static_cast<std::uint64_t>(std::llround(millihertz));
    // Whole millihertz, low byte first: 1.5 Hz is 1500, or 0x05DC, sent as DC 05 and then zeros.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        bytes[n] = static_cast<std::uint8_t>(wanted >> (8 * n));
    }
    if (const ResultCode code = controlOut(board, setup, bytes); code != result::Success) {
        return code;
    }
    // The same setup is now read to learn the frequency actually set. Clearing first keeps the
    // bytes just written from passing for the reply.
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
        actual |= static_cast<std::uint64_t>(bytes[n]) << (8 * n);
    }
    // hz changes only here. If the read fails, it still holds the wanted value although the write
    // has already gone through.
    hz = static_cast<double>(actual) / 1000.0;
    return result::Success;
}

// The shared path of the two mode calls, which differ only in the request and in whether a load
// value follows.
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
    // The counter goes in the low byte and the control word in the high one: counter 2 with 0x36
    // gives 0x3602.
    return controlOut(board,
                      {request, static_cast<std::uint16_t>(blockIndex),
                       static_cast<std::uint16_t>(counterIndex | controlWord << 8)},
                      data);
}

ResultCode TransportDeviceLibrary::CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                                    std::uint32_t counterIndex,
                                                    std::uint8_t controlWord,
                                                    std::uint16_t loadValue) {
    // Low byte first: 0x1234 is sent as 34 12.
    const std::array<std::uint8_t, 2> load{static_cast<std::uint8_t>(loadValue),
                                           static_cast<std::uint8_t>(loadValue >> 8)};
    return counterCommand(device, vendor::CounterModeLoadRequest, blockIndex, counterIndex,
                          controlWord, load);
}

ResultCode TransportDeviceLibrary::CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                                                std::uint32_t counterIndex,
                                                std::uint8_t controlWord) {
    // No data follows; the setup packet already says everything.
    return counterCommand(device, vendor::CounterModeRequest, blockIndex, counterIndex, controlWord,
                          {});
}

} // namespace device
