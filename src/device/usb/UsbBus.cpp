#include "UsbBus.h"

#include "device/BoardCounts.h"
#include "device/ResultCodes.h"

#include <libusb.h>

#include <algorithm>
#include <array>

namespace device::usb {

namespace {

constexpr unsigned kIn = LIBUSB_ENDPOINT_IN;
constexpr unsigned kVendor = LIBUSB_REQUEST_TYPE_VENDOR;
constexpr unsigned kStandard = LIBUSB_REQUEST_TYPE_STANDARD;
constexpr unsigned kToDevice = LIBUSB_RECIPIENT_DEVICE;
static_assert(RequestType(true, RequestKind::Vendor) == (kIn | kVendor | kToDevice));
static_assert(RequestType(false, RequestKind::Standard) == (kStandard | kToDevice));

// Without hotplug notification the bus is looked at no more often than this.
constexpr std::chrono::milliseconds kFallbackLookInterval{200};

// libusb's list of the devices on the bus, freed with the object.
class DeviceList {
public:
    explicit DeviceList(libusb_context* context) {
        const ssize_t count = libusb_get_device_list(context, &devices_);
        count_ = count < 0 ? 0 : static_cast<std::size_t>(count);
        if (count < 0) {
            devices_ = nullptr;
        }
    }
    ~DeviceList() {
        if (devices_) {
            // The 1 also drops the list's reference on each device, so a Found may be used only
            // while its DeviceList lives. An opened handle holds a reference of its own.
            libusb_free_device_list(devices_, 1);
        }
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    std::span<libusb_device*> devices() const { return {devices_, count_}; }

private:
    libusb_device** devices_ = nullptr;
    std::size_t count_ = 0;
};

struct Found {
    std::vector<std::uint8_t> place; // bus number, port path, address
    libusb_device* device;
    libusb_device_descriptor descriptor;
};

// The devices with the vendor id, in a stable order: the same boards in the same sockets get
// the same device indices.
std::vector<Found> MatchingDevices(const DeviceList& list, std::uint16_t vendorId) {
    std::vector<Found> found;
    for (libusb_device* device : list.devices()) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(device, &descriptor) != LIBUSB_SUCCESS ||
            descriptor.idVendor != vendorId) {
            continue;
        }
        std::array<std::uint8_t, 8> ports{};
        const int depth =
            libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
        std::vector<std::uint8_t> place{libusb_get_bus_number(device)};
        // Bus 1, ports 2 and 4, address 9 give {1, 2, 4, 9}. An error from the port query is
        // negative and adds no ports.
        place.insert(place.end(), ports.begin(), ports.begin() + std::max(depth, 0));
        // The address tells apart boards whose port path is not known.
        place.push_back(libusb_get_device_address(device));
        found.push_back({std::move(place), device, descriptor});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.place < b.place; });
    return found;
}

// "bus-port.port...", as Linux names a USB device; the address alone when there are no ports.
std::string PlaceName(const std::vector<std::uint8_t>& place) {
    std::string name = std::to_string(place.front());
    const std::size_t ports = place.size() - 2; // bus first, address last
    for (std::size_t n = 0; n < ports; ++n)
        name += (n == 0 ? "-" : ".") + std::to_string(place[1 + n]);
    if (ports == 0)
        name += ":" + std::to_string(place.back());
    return name;
}

// The product string, or none when the board has none or it cannot be read; the result is
// libusb's (a time-out tells that the board does not answer).
} // namespace

// Only for error codes: a positive byte count would fall to the default and come out as
// GeneralFailure, so the transfer methods test for a negative result first.
ResultCode ResultFromLibusb(int error) {
    switch (error) {
    case LIBUSB_SUCCESS:
        return result::Success;
    case LIBUSB_ERROR_IO:
        return result::IoDeviceError;
    case LIBUSB_ERROR_INVALID_PARAM:
        return result::InvalidParameter;
    case LIBUSB_ERROR_ACCESS:
        return result::AccessDenied;
    case LIBUSB_ERROR_NO_DEVICE:
        return result::DeviceNotConnected;
    case LIBUSB_ERROR_NOT_FOUND:
        return result::NotFound;
    case LIBUSB_ERROR_BUSY:
        return result::DeviceInUse;
    case LIBUSB_ERROR_TIMEOUT:
        return result::Timeout;
    case LIBUSB_ERROR_OVERFLOW:
        return result::MoreData;
    case LIBUSB_ERROR_PIPE: // the board stalled the request: it did not respond as expected
        return result::GeneralFailure;
    case LIBUSB_ERROR_INTERRUPTED:
        return result::OperationAborted;
    case LIBUSB_ERROR_NO_MEM:
        return result::NotEnoughMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return result::NotSupported;
    default:
        return result::GeneralFailure;
    }
}

void UsbBus::HandleCloser::operator()(libusb_device_handle* handle) const {
    libusb_close(handle);
}

UsbBus::UsbBus(std::optional<std::uint16_t> vendorId, BusWatch watch) : vendorId_(vendorId) {
    if (!vendorId_) {
        return;
    }
    if (const int error = libusb_init(&context_); error != LIBUSB_SUCCESS) {
        // The null context_ is what the other methods test to tell that libusb is not running.
        context_ = nullptr;
        startResult_ = ResultFromLibusb(error);
        return;
    }
    listFollowsBus_ = watch == BusWatch::HotplugWherePossible &&
                      libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
    // The boards present at the start are the baseline, so they do not count as a change.
    lastPlaces_ = matchingPlaces();
    lastLook_ = std::chrono::steady_clock::now();
}

UsbBus::~UsbBus() {
    // Handles must be closed before libusb_exit; left to the member's own destruction, they would
    // be closed after it.
    boards_.clear();
    if (context_) {
        libusb_exit(context_);
    }
}

// Needs a running context_, which also means that vendorId_ is set.
UsbBus::Places UsbBus::matchingPlaces() {
    Places places;
    DeviceList list(context_);
    for (const Found& each : MatchingDevices(list, *vendorId_)) {
        places.push_back(each.place);
    }
    return places;
}

std::uint64_t UsbBus::busChanges() {
    if (!context_) {
        return 0;
    }
    // Without hotplug, a call 50 ms after the last look returns the old count; one 200 ms after it
    // scans again.
    if (const auto time = std::chrono::steady_clock::now();
        listFollowsBus_ || time - lastLook_ >= kFallbackLookInterval) {
        lastLook_ = time;
        // A look adds at most 1, however many boards came or went. The place includes the address,
        // so a board put back in the same socket counts as a change once it has a new address.
        if (Places places = matchingPlaces(); places != lastPlaces_) {
            lastPlaces_ = std::move(places);
            ++changes_;
        }
    }
    return changes_;
}

std::vector<BoardDescription> UsbBus::findBoards() {
    boards_.clear();
    std::vector<BoardDescription> found;
    if (!context_) {
        return found;
    }
    DeviceList list(context_);
    for (const Found& each : MatchingDevices(list, *vendorId_)) {
        libusb_device_handle* opened = nullptr;
        const int error = libusb_open(each.device, &opened);
        if (error == LIBUSB_ERROR_NO_DEVICE) {
            continue; // gone again while being looked at
        }
        boards_.push_back(
            {Handle(error == LIBUSB_SUCCESS ? opened : nullptr), ResultFromLibusb(error)});
        const std::size_t place = boards_.size() - 1;
        BoardDescription description;
        description.productId = each.descriptor.idProduct;
        description.openResult = boards_[place].openResult;
        description.place = PlaceName(each.place);
        description.busNumber = libusb_get_bus_number(each.device);
        description.address = libusb_get_device_address(each.device);
        description.productStringIndex = each.descriptor.iProduct;
        description.countsKnown = false;
        found.push_back(std::move(description));
    }
    return found;
}

ResultCode UsbBus::controlIn(std::size_t board, const ControlSetup& setup,
                             std::span<std::uint8_t> data, std::uint32_t& received) {
    received = 0;
    if (board >= boards_.size()) {
        return result::DeviceNotConnected;
    }
    if (!boards_[board].handle) {
        return boards_[board].openResult;
    }
    if (data.size() > maxTransferLength()) {
        return result::InvalidParameter;
    }
    const int transferred = libusb_control_transfer(
        boards_[board].handle.get(), RequestType(true, setup.kind), setup.request, setup.value,
        setup.index, data.data(), static_cast<std::uint16_t>(data.size()), TransferTimeoutMs);
    if (transferred < 0) {
        return ResultFromLibusb(transferred);
    }
    received = static_cast<std::uint32_t>(std::min<std::size_t>(transferred, data.size()));
    return result::Success;
}

ResultCode UsbBus::controlOut(std::size_t board, const ControlSetup& setup,
                              std::span<const std::uint8_t> data) {
    if (board >= boards_.size()) {
        return result::DeviceNotConnected;
    }
    if (!boards_[board].handle) {
        return boards_[board].openResult;
    }
    if (data.size() > maxTransferLength()) {
        return result::InvalidParameter;
    }
    // libusb takes a writable pointer for both directions; it only reads an OUT transfer's data.
    auto* bytes = const_cast<unsigned char*>(data.data());
    const int transferred = libusb_control_transfer(
        boards_[board].handle.get(), RequestType(false, setup.kind), setup.request, setup.value,
        setup.index, bytes, static_cast<std::uint16_t>(data.size()), TransferTimeoutMs);
    if (transferred < 0) {
        return ResultFromLibusb(transferred);
    }
    // A board that takes fewer bytes than sent has not done what was asked.
    return static_cast<std::size_t>(transferred) == data.size() ? result::Success
                                                                : result::GeneralFailure;
}

} // namespace device::usb
