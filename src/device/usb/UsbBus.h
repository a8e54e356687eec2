#pragma once

#include "device/UsbTransport.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace device::usb {

// How long a control transfer may take before it counts as a time-out.
inline constexpr unsigned TransferTimeoutMs = 1000;

// The one place where a libusb error (a negative LIBUSB_ERROR_ value) becomes a result code.
ResultCode ResultFromLibusb(int error);

// The boards on the USB, found by their vendor id through libusb-1.0.
//
// Arrivals and removals: where the platform has hotplug notification, libusb keeps its device
// list current from the kernel's notices on a thread of its own, and reading that list costs
// a few microseconds, so each question for the bus change count compares the boards in it
// with the ones seen last. (Having libusb deliver its hotplug callbacks instead means handling
// its events at every call, which polls and reaps every open board's device node first.)
// Where there is no hotplug notification, the list is a fresh scan of the bus, and it is
// looked at no more often than every 200 ms.
class UsbBus final : public UsbTransport {
public:
    enum class BusWatch {
        HotplugWherePossible,
        LookingOnly, // what a platform without hotplug gets; chosen by tests to exercise it
    };

    // Without a vendor id the bus finds no board.
    explicit UsbBus(std::optional<std::uint16_t> vendorId,
                    BusWatch watch = BusWatch::HotplugWherePossible);
    ~UsbBus() override;
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    // Success, or why libusb could not be started (then no board is ever found).
    ResultCode startResult() const { return startResult_; }

    // Opens every board with the vendor id and reads its product id from its device descriptor.
    std::vector<BoardDescription> findBoards() override;
    std::uint64_t busChanges() override;
    ResultCode controlIn(std::size_t board, const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received) override;
    ResultCode controlOut(std::size_t board, const ControlSetup& setup,
                          std::span<const std::uint8_t> data) override;

private:
    struct HandleCloser {
        void operator()(libusb_device_handle* handle) const;
    };
    using Handle = std::unique_ptr<libusb_device_handle, HandleCloser>;

    // Where each matching board sits (bus number, then port path), in the order enumerated.
    using Places = std::vector<std::vector<std::uint8_t>>;
    Places matchingPlaces();

    const std::optional<std::uint16_t> vendorId_;
    libusb_context* context_ = nullptr;
    ResultCode startResult_ = 0;
    // libusb's device list is kept current by its hotplug notification.
    bool listFollowsBus_ = false;
    std::uint64_t changes_ = 0;
    // What the last look found, and when it was, so that without hotplug notification a
    // caller asking every millisecond does not scan the bus every millisecond.
    Places lastPlaces_;
    std::chrono::steady_clock::time_point lastLook_{};
    // The boards of the last enumeration, in its order; a board that could not be opened has
    // no handle, and its transfers fail with the reason.
    struct OpenBoard {
        Handle handle;
        ResultCode openResult = 0;
    };
    std::vector<OpenBoard> boards_;
};

} // namespace device::usb
