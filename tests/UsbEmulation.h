#pragma once

#include "device/sim/FirmwareModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct _UMockdevTestbed;

namespace usbtest {

struct EmulatedBoard;

// A USB bus emulated by umockdev for the real libusb stack: the boards appear in an emulated
// sysfs and /dev, and the usbdevfs ioctls that libusb sends their device nodes are answered
// by an ioctl handler of ours from a firmware model.
//
// The process must be linked with umockdev's preload library. The bus must exist before any
// libusb context, which enumerates the emulated sysfs when it starts.
class EmulatedUsb {
public:
    EmulatedUsb();
    ~EmulatedUsb();
    EmulatedUsb(const EmulatedUsb&) = delete;
    EmulatedUsb& operator=(const EmulatedUsb&) = delete;

    // False when the preload library is not active, so that libusb would see the real machine.
    bool available() const { return available_; }

    // Plugs a board with this vendor id and the model's product id; the arrival is announced
    // as the kernel announces it.
    void plug(std::shared_ptr<device::sim::FirmwareModel> model, std::uint16_t vendorId);
    // The board's transfers fail as on a disconnect from now on, those still pending complete,
    // then its removal is announced.
    void unplug(const std::shared_ptr<device::sim::FirmwareModel>& model);

    // Faults for every board, by bRequest: a stall; a URB completed with this status, a negative
    // errno as the kernel reports it (-EOVERFLOW: the board sent more than asked for, -ENODEV:
    // it went away during the transfer); a transfer left unanswered (libusb's time-out then
    // discards it); a reply cut to maxBytes.
    void stallRequest(std::uint8_t request);
    void failUrbs(std::uint8_t request, int status);
    void leaveUnanswered(std::uint8_t request);
    void capReply(std::uint8_t request, std::uint32_t maxBytes);
    // Every transfer, the standard requests too, is left unanswered: a hung board.
    void stopAnswering();
    // No faults from now on.
    void clearFaults();

private:
    friend struct EmulatedBoard;

    _UMockdevTestbed* testbed_ = nullptr;
    bool available_ = false;
    int nextAddress_ = 2;
    // Held by the ioctl handlers, which run on umockdev's own thread.
    std::mutex mutex_;
    std::map<std::uint8_t, int> failedUrbs_; // the URB status each such request completes with
    std::set<std::uint8_t> unanswered_;
    bool hung_ = false;
    std::map<std::uint8_t, std::uint32_t> caps_;
    // Kept until the bus ends: umockdev may call a handler after its board is gone.
    std::vector<std::unique_ptr<EmulatedBoard>> boards_;
};

} // namespace usbtest
