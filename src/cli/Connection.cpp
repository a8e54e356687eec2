#include "Connection.h"

#include "Errors.h"

#include "codec/NumberText.h"
#include "device/ResultCodes.h"
#include "device/sim/SimulatedBus.h"
#ifdef TREVALON_WITH_LIBUSB
#include "device/usb/UsbBus.h"
#endif

#include <algorithm>

namespace cli {

namespace {

using device::DeviceIndex;
using device::DeviceLibrary;
using device::ResultCode;

// The library with its one attached board being board n of the bus.
class PickedBoardLibrary final : public DeviceLibrary {
public:
    PickedBoardLibrary(DeviceLibrary& inner, DeviceIndex board) : inner_(inner), board_(board) {}

    std::uint32_t GetDevices() override { return inner_.GetDevices(); }
    ResultCode QueryDeviceInfo(DeviceIndex device, std::uint32_t* productId,
                               std::uint32_t* nameLength, std::span<char> name,
                               std::uint32_t* dioByteCount,
                               std::uint32_t* counterBlockCount) override {
        return inner_.QueryDeviceInfo(at(device), productId, nameLength, name, dioByteCount,
                                      counterBlockCount);
    }
    ResultCode ClearDevices() override { return inner_.ClearDevices(); }
    ResultCode GenericVendorRead(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                 std::uint16_t index, std::uint32_t& length,
                                 std::span<std::uint8_t> data) override {
        return inner_.GenericVendorRead(at(device), request, value, index, length, data);
    }
    ResultCode GenericVendorWrite(DeviceIndex device, std::uint8_t request, std::uint16_t value,
                                  std::uint16_t index,
                                  std::span<const std::uint8_t> data) override {
        return inner_.GenericVendorWrite(at(device), request, value, index, data);
    }
    ResultCode DIO_ReadAll(DeviceIndex device, std::span<std::uint8_t> data) override {
        return inner_.DIO_ReadAll(at(device), data);
    }
    ResultCode CTR_8254ReadAll(DeviceIndex device, std::span<std::uint16_t> readings) override {
        return inner_.CTR_8254ReadAll(at(device), readings);
    }
    ResultCode CTR_StartOutputFreq(DeviceIndex device, std::uint32_t block, double& hz) override {
        return inner_.CTR_StartOutputFreq(at(device), block, hz);
    }
    ResultCode CTR_8254ModeLoad(DeviceIndex device, std::uint32_t block, std::uint32_t counter,
                                std::uint8_t controlWord, std::uint16_t loadValue) override {
        return inner_.CTR_8254ModeLoad(at(device), block, counter, controlWord, loadValue);
    }
    ResultCode CTR_8254Mode(DeviceIndex device, std::uint32_t block, std::uint32_t counter,
                            std::uint8_t controlWord) override {
        return inner_.CTR_8254Mode(at(device), block, counter, controlWord);
    }

private:
    DeviceIndex at(DeviceIndex device) const { return device == device::diOnly ? board_ : device; }

    DeviceLibrary& inner_;
    DeviceIndex board_;
};

#ifdef TREVALON_USB_VENDOR_ID
constexpr std::optional<std::uint16_t> BuildVendorId = TREVALON_USB_VENDOR_ID;
#else
constexpr std::optional<std::uint16_t> BuildVendorId;
#endif

std::string BoardList(const std::vector<device::BoardDescription>& boards, bool simulated) {
    std::string text;
    for (std::size_t n = 0; n < boards.size(); ++n)
        text += "\n  " + BoardLine(n, boards[n], simulated);
    return text;
}

} // namespace

Connection::Connection(const BoardChoice& choice)
    : simulated_(choice.simulated), picked_(choice.board), tracePath_(choice.tracePath) {
    if (choice.simulated) {
        auto bus = std::make_unique<device::sim::SimulatedBus>();
        for (std::uint32_t n = 0; n < std::max<std::uint32_t>(choice.simulatedBoards, 1); ++n)
            simulatedBoards_.push_back(bus->plug());
        transport_ = std::move(bus);
    } else {
        const std::optional<std::uint16_t> vendor = choice.vendor ? choice.vendor : BuildVendorId;
#ifdef TREVALON_WITH_LIBUSB
        if (!vendor)
            throw UsageError("built without a USB vendor id: give it with --vendor HEX, or use "
                             "--sim for the simulated board");
        auto bus = std::make_unique<device::usb::UsbBus>(vendor);
        if (bus->startResult() != 0)
            throw BoardFailure(bus->startResult(), "libusb could not be started");
        transport_ = std::move(bus);
#else
        (void)vendor;
        throw UsageError("built without libusb: only --sim is available");
#endif
    }
}

std::string Connection::traceProblem() const {
    return recorder_ ? recorder_->streamProblem() : std::string();
}

Connection::~Connection() = default;

std::vector<device::sim::FirmwareModel*> Connection::simulatedBoards() const {
    std::vector<device::sim::FirmwareModel*> boards;
    for (const auto& board : simulatedBoards_)
        boards.push_back(board.get());
    return boards;
}

std::vector<device::BoardDescription> Connection::boards() {
    openTrace();
    return transport_->enumerate();
}

device::UsbTransport& Connection::openTrace() {
    if (tracePath_.empty())
        return *transport_;
    if (!recorder_) {
        std::string error;
        recorder_ = device::trace::OpenStreamingRecorder(*transport_, tracePath_, error);
        if (!recorder_)
            throw UsageError("--trace: " + error);
    }
    return *recorder_;
}

device::DeviceLibrary& Connection::library() {
    if (pickedLibrary_)
        return *pickedLibrary_;
    if (library_)
        return *library_;
    const std::vector<device::BoardDescription> attached = transport_->enumerate();
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(attached.size(), 32));
    if (picked_ && *picked_ >= count)
        throw UsageError("there is no board " + std::to_string(*picked_) + "; " +
                         std::to_string(count) + " attached" + BoardList(attached, simulated_));
    if (!picked_ && count > 1)
        throw UsageError("several boards are attached; pick one with --board N:" +
                         BoardList(attached, simulated_));
    // The board choice stands, so the command runs: only now is the trace's file made.
    library_ = std::make_unique<device::TransportDeviceLibrary>(openTrace());
    if (!picked_)
        return *library_;
    pickedLibrary_ = std::make_unique<PickedBoardLibrary>(*library_, *picked_);
    return *pickedLibrary_;
}

std::string BoardLine(std::size_t index, const device::BoardDescription& board, bool simulated) {
    const std::string place = !board.place.empty() ? board.place : simulated ? "simulated" : "-";
    std::string line = std::to_string(index) + "  " + codec::ToHex(board.productId, 4) + "  " +
                       board.name + "  " + place;
    if (board.openResult != 0)
        line += "  (cannot be opened: " + std::to_string(board.openResult) + ")";
    return line;
}

} // namespace cli
