/*
 * Puts simulated boards on an emulated USB bus built with umockdev, so that libusb finds and talks
 * to them as if they were plugged in. plug() creates the device node and its sysfs entries and
 * attaches a handler for the ioctls made on that node. A submitted control transfer is decoded,
 * passed to the board's firmware model and queued as completed, and a later reap ioctl hands it
 * back. The fault settings shared by all boards decide during submission whether a transfer fails,
 * is shortened or stays pending. One mutex guards these settings and the boards' queues.
 */
#include "UsbEmulation.h"

#include "device/ResultCodes.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace usbtest {

namespace {

// The setup packet that opens the buffer of every control URB; the data follows it.
constexpr std::size_t kSetupLength = 8;
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kStringDescriptor = 3;

// Device descriptor, then one configuration with one vendor-specific interface and no
// endpoints but endpoint 0: what libusb reads from sysfs.
std::vector<std::uint8_t> Descriptors(std::uint16_t vendorId, std::uint16_t productId) {
    // Descriptors carry 16-bit numbers low byte first: 0x8032 becomes 0x32, 0x80.
    const auto low = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto high = [](unsigned v) { return static_cast<std::uint8_t>(v >> 8); };
    return {// device: USB 2.0, 64-byte endpoint 0, product string at its index, one configuration
            18, 1, 0x00, 0x02, 0, 0, 0, 64, low(vendorId), high(vendorId), low(productId),
            high(productId), 0x00, 0x01, 0, device::sim::FirmwareModel::ProductStringIndex, 0, 1,
            // configuration 1: 18 bytes in all, one interface, bus-powered, 100 mA
            9, 2, 18, 0, 1, 1, 0, 0x80, 50,
            // interface 0: no endpoints, vendor class
            9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
}

// Two lower-case digits for each byte without separators, so 18, 1 gives "1201". The third char of
// digits is for the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

} // namespace

// One emulated board: its device node, its firmware, and the URBs libusb has submitted to it.
struct EmulatedBoard {
    // Points back to the bus that owns this board, for its mutex and its fault settings.
    EmulatedUsb* bus = nullptr;
    // Shared with the test, which names the board to unplug by this same pointer.
    std::shared_ptr<device::sim::FirmwareModel> model;
    std::string syspath;
    std::string devnode;
    UMockdevIoctlBase* handler = nullptr;
    // Guarded by bus->mutex_.
    bool gone = false;
    // Handed back first in, first out.
    std::deque<gulong> reapable; // client addresses of completed URBs
    // URBs accepted but not completed. An address moves from here to reapable when it is discarded
    // or the board is unplugged.
    std::vector<gulong> unanswered;

    // Bridges the C signal to the member function; self is the pointer given to g_signal_connect.
    // TRUE tells umockdev that the ioctl has been dealt with.
    static gboolean handleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        static_cast<EmulatedBoard*>(self)->answer(client);
        return TRUE;
    }

    // The lock is held for the whole ioctl, including the calls into the firmware model. Each path
    // below must complete the client exactly once, or the caller's ioctl would stay unanswered.
    void answer(UMockdevIoctlClient* client) {
        std::lock_guard lock(bus->mutex_);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        const gulong request = umockdev_ioctl_client_get_request(client);
        // As the kernel does, a board gone still hands back the URBs that completed before;
        // libusb would otherwise wait for them for ever, as it takes a disconnect only from poll.
        const bool reaping = request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB;
        if (gone && !(reaping && !reapable.empty())) {
            // Reaping ends up here as well once the last completed URB has been handed back.
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return;
        }
        switch (request) {
        case USBDEVFS_SUBMITURB:
            submit(client, arg);
            return;
        case USBDEVFS_REAPURBNDELAY:
        case USBDEVFS_REAPURB:
            reap(client, arg);
            return;
        case USBDEVFS_DISCARDURB:
            discard(client, arg);
            return;
        default:
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return;
        }
    }

    // The argument holds the client's pointer; resolving it fetches what it points to, and
    // what is changed there goes back to the client when the ioctl completes.
    static UMockdevIoctlData* pointee(UMockdevIoctlData* data, gsize offset, gsize length) {
        // The callers need only success or failure, so the message is dropped and a null result
        // stands for failure.
        GError* error = nullptr;
        UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, length, &error);
        g_clear_error(&error);
        return resolved;
    }

    // Works out the result of the transfer at once, but the client learns of it only through a
    // later reap, as with the kernel's asynchronous URBs.
    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        UMockdevIoctlData* urbData = pointee(arg, 0, sizeof(usbdevfs_urb));
        if (!urbData) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        usbdevfs_urb urb{};
        std::memcpy(&urb, urbData->data, std::min<std::size_t>(sizeof urb, urbData->data_len));
        // The sign is checked before the cast, because a negative length would turn into a huge
        // unsigned one. The size check also keeps the subtraction of kSetupLength below from
        // wrapping.
        if (urb.type != USBDEVFS_URB_TYPE_CONTROL || urb.buffer_length < 0 ||
            static_cast<std::size_t>(urb.buffer_length) < kSetupLength) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        UMockdevIoctlData* buffer =
            pointee(urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb.buffer_length));
        if (!buffer) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        std::uint8_t* packet = buffer->data;
        const std::uint8_t requestType = packet[0];
        // Value and index arrive low byte first: bytes 0x34, 0x12 give 0x1234.
        const device::ControlSetup setup{packet[1],
                                         static_cast<std::uint16_t>(packet[2] | packet[3] << 8),
                                         static_cast<std::uint16_t>(packet[4] | packet[5] << 8)};
        // The length in the setup packet is limited to the room behind it: with a buffer of 72
        // bytes and a requested length of 100, wanted is 64.
        const std::size_t wanted =
            std::min<std::size_t>(packet[6] | packet[7] << 8, urb.buffer_length - kSetupLength);
        std::span<std::uint8_t> data(packet + kSetupLength, wanted);

        int status = 0;
        std::uint32_t actual = 0;
        // The faults are tried in this order: no answer, then a failure status, then a cap. In the
        // first two cases the model never sees the request.
        if (bus->hung_ || bus->unanswered_.contains(setup.request)) {
            // Left pending: libusb's time-out discards it, and it completes as unlinked.
            status = -ENOENT;
        } else if (const auto failed = bus->failedUrbs_.find(setup.request);
                   failed != bus->failedUrbs_.end()) {
            status = failed->second;
        } else {
            // The cap shortens the span itself, so it limits what the model may fill in on a read
            // and also what it receives on a write.
            if (const auto cap = bus->caps_.find(setup.request); cap != bus->caps_.end()) {
                data = data.first(std::min<std::size_t>(data.size(), cap->second));
            }
            // Starts as a failure, so a request that matches neither branch below ends as a stall.
            device::ResultCode code = device::result::GeneralFailure;
            // Bits 5 and 6 of the request type hold its kind and bit 7 its direction: 0xC0 is a
            // vendor read, 0x40 a vendor write.
            if ((requestType & 0x60) == 0x40) { // vendor request
                if (requestType & 0x80) {
                    code = model->controlIn(setup, data, actual);
                } else {
                    code = model->controlOut(setup, data);
                    actual = static_cast<std::uint32_t>(data.size());
                }
            } else if (requestType == 0x80 && setup.request == kGetDescriptor &&
                       setup.value >> 8 == kStringDescriptor) {
                // The high byte of value is the descriptor type and the low byte the string's
                // index, so 0x0302 asks for string 2. The cast keeps the low byte.
                code =
                    model->stringDescriptor(static_cast<std::uint8_t>(setup.value), data, actual);
            }
            // The firmware refuses what it does not know by stalling.
            if (code != device::result::Success) {
                // Linux reports a stalled endpoint as -EPIPE. A count the model may have set is
                // dropped with it.
                status = -EPIPE;
                actual = 0;
            }
        }
        const int actualLength = static_cast<int>(actual);
        // Only status and actual_length are written back; the rest of the client's URB stays as
        // submitted.
        umockdev_ioctl_data_update(urbData, offsetof(usbdevfs_urb, status),
                                   reinterpret_cast<guint8*>(&status), sizeof status);
        umockdev_ioctl_data_update(urbData, offsetof(usbdevfs_urb, actual_length),
                                   reinterpret_cast<guint8*>(const_cast<int*>(&actualLength)),
                                   sizeof actualLength);
        // The status alone decides, so a failure set with failUrbs(request, -ENOENT) leaves the
        // URB pending too.
        if (status == -ENOENT) {
            unanswered.push_back(urbData->client_addr);
        } else {
            reapable.push_back(urbData->client_addr);
        }
        // The submission succeeds even when the transfer failed, as the failure travels in the
        // URB's status.
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        if (reapable.empty()) {
            // Answers at once for both reap requests; even the one that blocks in the kernel does
            // not wait here.
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
            return;
        }
        gulong address = reapable.front();
        reapable.pop_front();
        UMockdevIoctlData* slot = pointee(arg, 0, sizeof(void*));
        if (!slot) {
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return;
        }
        // The client gets back the address of its own URB, by which it recognises the transfer.
        void* pointer = reinterpret_cast<void*>(address);
        umockdev_ioctl_data_update(slot, 0, reinterpret_cast<guint8*>(&pointer), sizeof pointer);
        umockdev_ioctl_client_complete(client, 0, 0);
    }

    void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
        gulong address = 0;
        // For this request the argument is itself the address of the URB, so the value is compared
        // and never followed.
        std::memcpy(&address, arg->data, std::min<std::size_t>(sizeof address, arg->data_len));
        const auto found = std::find(unanswered.begin(), unanswered.end(), address);
        // A URB that has already completed is no longer in the list and can't be cancelled; it is
        // still there to be reaped.
        if (found == unanswered.end()) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return;
        }
        unanswered.erase(found);
        // The status was set to -ENOENT at submission, so the URB only has to change lists to
        // count as cancelled.
        reapable.push_back(address);
        umockdev_ioctl_client_complete(client, 0, 0);
    }
};

EmulatedUsb::EmulatedUsb() {
    testbed_ = umockdev_testbed_new();
    // Asked only now: the testbed is what sets up the emulation.
    available_ = umockdev_in_mock_environment();
}

// Detaching needs the testbed, so the handlers go first and the testbed last.
EmulatedUsb::~EmulatedUsb() {
    for (const auto& board : boards_) {
        if (board->handler) {
            umockdev_testbed_detach_ioctl(testbed_, board->devnode.c_str(), nullptr);
            g_object_unref(board->handler);
        }
    }
    g_object_unref(testbed_);
}

// Adds a board with the next free address. Throws std::runtime_error if umockdev refuses the
// handler or the device; the address is used up even then.
void EmulatedUsb::plug(std::shared_ptr<device::sim::FirmwareModel> model, std::uint16_t vendorId) {
    auto board = std::make_unique<EmulatedBoard>();
    board->bus = this;
    board->model = std::move(model);
    const int address = nextAddress_++;
    char number[8];
    // Node, port and minor number all follow from the address: 5 gives /dev/bus/usb/001/005, port
    // 1-4 and minor 4.
    std::snprintf(number, sizeof number, "%03d", address);
    const std::string port = "1-" + std::to_string(address - 1);
    board->syspath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + port;
    board->devnode = std::string("/dev/bus/usb/001/") + number;

    // The handler first: the device is announced as soon as it is added.
    board->handler = umockdev_ioctl_base_new();
    // The handler keeps this raw pointer. It stays valid when the unique_ptr moves into boards_,
    // since the board itself doesn't move.
    g_signal_connect(board->handler, "handle-ioctl", G_CALLBACK(&EmulatedBoard::handleIoctl),
                     board.get());
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, board->devnode.c_str(), board->handler, &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot attach the ioctl handler: " + why);
    }
    // umockdev's device description: P is the path without /sys, N the node without /dev/, E lines
    // are udev properties, A lines sysfs attributes and H lines binary attributes in hex.
    const std::string record =
        "P: " + board->syspath.substr(4) + "\n" + "N: " + board->devnode.substr(5) + "\n" +
        "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" + "E: DEVNAME=" + board->devnode + "\n" +
        "E: BUSNUM=001\nE: DEVNUM=" + number + "\n" +
        "A: busnum=1\nA: devnum=" + std::to_string(address) +
        "\nA: speed=480\nA: bConfigurationValue=1\n" + "A: dev=189:" + std::to_string(address - 1) +
        "\n" +
        "H: descriptors=" + Hex(Descriptors(vendorId, board->model->description().productId)) +
        "\n";
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot add the device: " + why);
    }
    boards_.push_back(std::move(board));
}

// The board stays in boards_ with its handler attached, so a client that still has the node open
// gets its last URBs and then ENODEV. Plugging the same model again makes a new board.
void EmulatedUsb::unplug(const std::shared_ptr<device::sim::FirmwareModel>& model) {
    for (const auto& board : boards_) {
        if (board->model != model || board->gone) {
            continue;
        }
        {
            // The state changes before the removal is announced, so whoever reacts to the event
            // already finds the board gone. The lock ends with this block, leaving ioctls free to
            // be answered during the announcement.
            std::lock_guard lock(mutex_);
            board->gone = true;
            // As the kernel does, every URB still pending completes now: libusb learns of a
            // disconnect only from poll, so a transfer left waiting would wait for ever.
            board->reapable.insert(board->reapable.end(), board->unanswered.begin(),
                                   board->unanswered.end());
            board->unanswered.clear();
        }
        // The event goes out while the testbed still has the device it refers to.
        umockdev_testbed_uevent(testbed_, board->syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed_, board->syspath.c_str());
    }
}

// Shares its table with failUrbs(), so for one request the later of the two calls counts.
void EmulatedUsb::stallRequest(std::uint8_t request) {
    failUrbs(request, -EPIPE);
}

// status is a negative errno value, as the kernel puts into a URB. It applies to URBs submitted
// from now on, until clearFaults().
void EmulatedUsb::failUrbs(std::uint8_t request, int status) {
    std::lock_guard lock(mutex_);
    failedUrbs_[request] = status;
}

// Takes precedence over a failure or a cap set for the same request.
void EmulatedUsb::leaveUnanswered(std::uint8_t request) {
    std::lock_guard lock(mutex_);
    unanswered_.insert(request);
}

// With a cap of 16, a read of 64 bytes completes successfully with at most 16.
void EmulatedUsb::capReply(std::uint8_t request, std::uint32_t maxBytes) {
    std::lock_guard lock(mutex_);
    caps_[request] = maxBytes;
}

// Holds for every request on all boards. Reaping and discarding still work, so the client can
// cancel what it has submitted.
void EmulatedUsb::stopAnswering() {
    std::lock_guard lock(mutex_);
    hung_ = true;
}

// Affects later submissions only: URBs already left pending stay so until they are discarded or
// their board is unplugged, and an unplugged board stays gone.
void EmulatedUsb::clearFaults() {
    std::lock_guard lock(mutex_);
    hung_ = false;
    unanswered_.clear();
    failedUrbs_.clear();
    caps_.clear();
}

} // namespace usbtest
