#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace device::sim {

// Cuts the reply to the shorter of the two spans and leaves the rest of the destination untouched.
// A 12-byte latched report read into 8 bytes delivers its first 8 and returns 8.
std::uint32_t FirmwareModel::deliver(std::span<const std::uint8_t> from,
                                     std::span<std::uint8_t> to) {
    const std::size_t count = std::min(from.size(), to.size());
    std::copy_n(from.begin(), count, to.begin());
    return static_cast<std::uint32_t>(count);
}

BoardDescription FirmwareModel::DefaultDescription() {
    return BoardDescription{0x8032, "USB-DIO-32", 4, 1};
}

FirmwareModel::FirmwareModel(BoardDescription description)
    : FirmwareModel(description, DefaultPnpTable(description)) {}

FirmwareModel::FirmwareModel(BoardDescription description, PnpTable pnp)
    : description_(std::move(description)), eeprom_(vendor::EepromSize, 0xFF), pnp_(pnp),
      record_(FactoryRecord(pnp)) {
    // The boot area keeps the product id, low byte first.
    eeprom_[vendor::ProductWordAddress] = static_cast<std::uint8_t>(description_.productId);
    eeprom_[vendor::ProductWordAddress + 1] =
        static_cast<std::uint8_t>(description_.productId >> 8);
    // The USER area counts up from 00: easy to tell from erased EEPROM in a dump.
    const auto user = eeprom_.begin() + vendor::UserAreaAddress;
    std::iota(user, user + vendor::UserAreaSize, std::uint8_t{0});
    // The watchdog request carries the board's WDG image: its length is kept for the host.
    eeprom_[vendor::WatchdogLengthAddress] =
        static_cast<std::uint8_t>(std::min<std::size_t>(layout_.wdgImageSize(), 0xFF));
}

FirmwareModel::Identity FirmwareModel::identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void FirmwareModel::setIdentity(Identity bytes) {
    std::lock_guard lock(mutex_);
    identity_ = bytes;
}

std::uint8_t FirmwareModel::eepromByte(std::uint16_t address) const {
    std::lock_guard lock(mutex_);
    return eeprom_.at(address);
}

void FirmwareModel::setEepromByte(std::uint16_t address, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    eeprom_.at(address) = value;
}

void FirmwareModel::setDioInputs(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // The clock is read after the lock is taken, so time spent waiting for a handler does not make
    // the hold's time stale.
    dio_.hold(bytes, SimulatedDio::Clock::now());
}

FirmwareModel::State FirmwareModel::state() const {
    std::lock_guard lock(mutex_);
    return {identity_, eeprom_, imageLocked(), dioOutputs_, dioOutputMask_, counters_.settings()};
}

void FirmwareModel::restore(const State& state) {
    std::lock_guard lock(mutex_);
    if (state.eeprom.size() != eeprom_.size())
        throw std::invalid_argument("the EEPROM holds " + std::to_string(eeprom_.size()) +
                                    " bytes");
    if (state.defImage.size() != layout_.imageSize())
        throw std::invalid_argument("this board's DEF image is " +
                                    std::to_string(layout_.imageSize()) + " bytes long");
    if (state.dioOutputs.size() != dioOutputs_.size())
        throw std::invalid_argument("this board has " + std::to_string(dioOutputs_.size()) +
                                    " DIO bytes");
    // The counters check their own settings before anything is taken over.
    counters_.restore(state.counters, SimulatedCounters::Clock::now());
    identity_ = state.identity;
    eeprom_ = state.eeprom;
    std::copy(state.defImage.begin(), state.defImage.end(),
              record_.begin() + DefRecordLayout::ImageStart);
    dioOutputs_ = state.dioOutputs;
    dioOutputMask_ = state.dioOutputMask;
}

// Needs no lock, as it reads nothing but the constant description_. An index other than the two
// known ones fails with received at 0.
ResultCode FirmwareModel::stringDescriptor(std::uint8_t index, std::span<std::uint8_t> data,
                                           std::uint32_t& received) const {
    received = 0;
    constexpr std::uint8_t kStringType = 3;
    constexpr std::uint16_t kUsEnglish = 0x0409;
    // The leading 0 holds the place of the length byte, which is filled in once the text is
    // complete.
    std::vector<std::uint8_t> descriptor{0, kStringType};
    if (index == 0) {
        descriptor.push_back(static_cast<std::uint8_t>(kUsEnglish));
        descriptor.push_back(static_cast<std::uint8_t>(kUsEnglish >> 8));
    } else if (index == ProductStringIndex) {
        // UTF-16LE of the name's bytes; a descriptor's length byte allows 126 characters.
        for (const char c : std::string_view(description_.name).substr(0, 126)) {
            // Each char becomes one code unit with a zero high byte, which is right for ASCII
            // names.
            descriptor.push_back(static_cast<std::uint8_t>(c));
            descriptor.push_back(0);
        }
    } else {
        return result::GeneralFailure;
    }
    // The length is that of the whole descriptor, even if data takes only part of it, so a host
    // can read the first bytes and ask again for the rest. The 10 characters of USB-DIO-32 give 2
    // + 20 = 22; the limit of 126 gives 254, which still fits the byte.
    descriptor[0] = static_cast<std::uint8_t>(descriptor.size());
    received = deliver(descriptor, data);
    return result::Success;
}

// The search stops at the first match, so both directions of a request belong in one row; a second
// row with the same code would never be reached. The table is static, so the returned pointer
// stays valid, and it is constant, so callers search it before locking.
const FirmwareModel::Handler* FirmwareModel::findHandler(std::uint8_t request) {
    static constexpr Handler handlers[] = {
        {vendor::EepromRequest, &FirmwareModel::readEeprom, &FirmwareModel::writeEeprom},
        {vendor::IdentityRequest, &FirmwareModel::readFirmwareInfo, nullptr},
        {vendor::DioRequest, &FirmwareModel::readDioPorts, &FirmwareModel::writeDioOutputs},
        {vendor::DioConfigRequest, &FirmwareModel::readDioConfig, &FirmwareModel::writeDioConfig},
        {vendor::WatchdogRequest, &FirmwareModel::readWatchdog, &FirmwareModel::writeWatchdog},
        {vendor::LatchedInputsRequest, &FirmwareModel::readLatched, nullptr},
        {vendor::DebouncedInputsRequest, &FirmwareModel::readDebounced, nullptr},
        {vendor::PnpRequest, &FirmwareModel::readPnp, nullptr},
        {vendor::DefRequest, &FirmwareModel::readDefRecord, &FirmwareModel::writeDef},
        {vendor::CounterReadAllRequest, &FirmwareModel::readCounters, nullptr},
        {vendor::CounterModeLoadRequest, nullptr, &FirmwareModel::counterModeLoad},
        {vendor::CounterModeRequest, nullptr, &FirmwareModel::counterMode},
        {vendor::CounterOutputFrequencyRequest, &FirmwareModel::readOutputFrequency,
         &FirmwareModel::writeOutputFrequency},
    };
    const auto found = std::find_if(std::begin(handlers), std::end(handlers),
                                    [request](const Handler& h) { return h.request == request; });
    return found == std::end(handlers) ? nullptr : found;
}

ResultCode FirmwareModel::controlIn(const ControlSetup& setup, std::span<std::uint8_t> data,
                                    std::uint32_t& received) {
    // Cleared before anything can fail, so a stalled request reports no bytes. readEeprom also
    // depends on this when a read starts past the end.
    received = 0;
    const Handler* handler = findHandler(setup.request);
    if (!handler || !handler->in) {
        return result::GeneralFailure;
    }
    std::lock_guard lock(mutex_);
    return (this->*handler->in)(setup, data, received);
}

ResultCode FirmwareModel::controlOut(const ControlSetup& setup,
                                     std::span<const std::uint8_t> data) {
    const Handler* handler = findHandler(setup.request);
    if (!handler || !handler->out) {
        return result::GeneralFailure;
    }
    // Held for the whole handler, so a write that touches several fields is seen by other threads
    // entirely or not at all.
    std::lock_guard lock(mutex_);
    return (this->*handler->out)(setup, data);
}

ResultCode FirmwareModel::readEeprom(const ControlSetup& setup, std::span<std::uint8_t> data,
                                     std::uint32_t& received) {
    // A read running past the end delivers what there is; one starting past it, nothing.
    const std::span<const std::uint8_t> eeprom(eeprom_);
    if (setup.value < eeprom.size()) {
        received = deliver(eeprom.subspan(setup.value), data);
    }
    return result::Success;
}

ResultCode FirmwareModel::writeEeprom(const ControlSetup& setup,
                                      std::span<const std::uint8_t> data) {
    // A write that would run past the end is refused whole, before any byte changes; one ending
    // exactly at the last byte is accepted.
    if (setup.value + data.size() > eeprom_.size()) {
        return result::GeneralFailure;
    }
    std::copy(data.begin(), data.end(), eeprom_.begin() + setup.value);
    return result::Success;
}

ResultCode FirmwareModel::readFirmwareInfo(const ControlSetup& setup, std::span<std::uint8_t> data,
                                           std::uint32_t& received) {
    // Only the identity bytes are readable in the firmware's info area.
    if (setup.value < FirmwareInfoAddress ||
        setup.value >= FirmwareInfoAddress + identity_.size()) {
        return result::GeneralFailure;
    }
    // The address selects the first byte, and the reply runs to the end of the identity at most:
    // with the default identity, a read at 0x8001 delivers 01 03.
    received = deliver(
        std::span<const std::uint8_t>(identity_).subspan(setup.value - FirmwareInfoAddress), data);
    return result::Success;
}

} // namespace device::sim
