#pragma once

#include "BusFacts.h"
#include "DeviceLibrary.h"
#include "UsbTransport.h"

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace device {

// The ten library calls, implemented once over any transport.
//
// A board that does not answer in time is left alone for a pause: every call to it fails at
// once with the time-out's code, so that a hung board costs the caller one time-out, not one
// per call. After the pause the boards are looked for afresh and the next call asks it
// again; while it still does not answer, each pause is twice the last, up to LongestPause.
// ClearDevices does not end a pause (enumerating asks every board); a board plugged or
// unplugged ends every pause.
//
// Enumerating asks every board, and each hung one makes it wait a time-out: it runs on a
// thread of its own (on the caller's when the transport's transfers never wait), and a call waits
// for it at most LongestEnumerationWait, once. Until it ends, calls to a board fail at once with
// the time-out's code and the transport is left to the enumeration; so however many boards hang, no
// call waits much longer than one time-out.
class TransportDeviceLibrary final : public DeviceLibrary, public BusFacts {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds FirstPause{1000};
    static constexpr std::chrono::milliseconds LongestPause{16000};
    // A little more than one transfer's time-out: an enumeration that waits for one hung
    // board ends within it, and its caller learns of the board at once.
    static constexpr std::chrono::milliseconds LongestEnumerationWait{1100};

    explicit TransportDeviceLibrary(UsbTransport& transport,
                                    Clock clock = &std::chrono::steady_clock::now);
    // Waits for an enumeration still running: it uses the transport.
    ~TransportDeviceLibrary();
    TransportDeviceLibrary(const TransportDeviceLibrary&) = delete;
    TransportDeviceLibrary& operator=(const TransportDeviceLibrary&) = delete;

    std::size_t maxTransferLength() const override;
    void onBoardSetChange(std::function<void()> observer) override;

    std::uint32_t GetDevices() override;
    ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                               std::uint32_t* nameLength, std::span<char> name,
                               std::uint32_t* dioByteCount,
                               std::uint32_t* counterBlockCount) override;
    ResultCode ClearDevices() override;
    ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t& length,
                                 std::span<std::uint8_t> data) override;
    ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index, std::span<const std::uint8_t> data) override;
    ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) override;
    ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) override;
    ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t blockIndex,
                                   double& hz) override;
    ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t blockIndex,
                                std::uint32_t counterIndex, std::uint8_t controlWord,
                                std::uint16_t loadValue) override;
    ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t blockIndex,
                            std::uint32_t counterIndex, std::uint8_t controlWord) override;

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // How a call learns of changes on the bus: GetDevices answers with the boards, so the
    // change it finds is its answer; any other call tells the observer.
    enum class Notice { Observer, Answer };

    // The boards found; enumerated afresh when the bus has changed since, when a pause has
    // ended, or when they were forgotten and no pause holds. While an enumeration runs: the
    // boards found before it, or none.
    const std::vector<BoardDescription>& boards(Notice notice = Notice::Observer);
    void enumerate(std::uint64_t changes);
    // Takes in the enumeration's boards once it has ended; false while it still runs.
    bool enumerationEnded();
    void adopt(std::vector<BoardDescription> found, std::uint64_t changes);
    bool anyPauseEnded(TimePoint now) const;
    bool anyPauseHolds(TimePoint now) const;
    // The board a device index names, or the result code that explains why there is none.
    ResultCode resolve(DeviceIndex device, std::size_t& board);
    // The board resolve() found, without looking at the bus again: a plug in between must
    // not move the list under the call.
    const BoardDescription& knownBoard(std::size_t board) const;
    // Transfers through the transport, and what their results say about the board.
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received);
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data);
    // A board gone makes the boards be looked for again; a time-out starts a pause; any
    // other result is an answer.
    ResultCode learnFrom(std::size_t board, ResultCode code);
    void pause(std::size_t board);
    void notifyBoardSetChange();
    // A mode command for one counter: block in wValue, counter and control word in wIndex.
    ResultCode counterCommand(DeviceIndex device, std::uint8_t request, std::uint32_t blockIndex,
                              std::uint32_t counterIndex, std::uint8_t controlWord,
                              std::span<const std::uint8_t> data);

    UsbTransport& transport_;
    Clock clock_;
    std::optional<std::vector<BoardDescription>> boards_;
    // The transport's bus change count when boards_ was enumerated, and the last one seen.
    std::uint64_t enumeratedAtChange_ = 0;
    std::uint64_t seenChanges_ = 0;
    // ClearDevices was called while a pause held: look afresh once it is over, since
    // enumerating asks every board, the one left alone too.
    bool forgotten_ = false;
    // For each board of boards_: the end of its pause, while it is left alone.
    std::vector<std::optional<TimePoint>> pausedUntil_;
    std::chrono::steady_clock::duration nextPause_ = FirstPause;
    // A board has not answered since its last time-out (the observer was told).
    bool notAnswering_ = false;
    std::function<void()> boardSetObserver_;
    // The enumeration running, the bus change count it started at, and whether a call has
    // already waited for it.
    std::future<std::vector<BoardDescription>> enumerating_;
    std::uint64_t enumeratingAtChange_ = 0;
    bool enumerationWaitedFor_ = false;
    const std::vector<BoardDescription> noBoards_;
};

} // namespace device
