#pragma once

#include "FirmwareRecord.h"
#include "SimulatedCounters.h"
#include "SimulatedDio.h"

#include "device/UsbTransport.h"
#include "device/VendorRequests.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace device::sim {

// The firmware of one simulated board: it answers vendor control transfers the way the real
// firmware does. A request it does not know stalls (GeneralFailure). Thread-safe, because a
// USB emulation may call it from its own thread.
class FirmwareModel {
public:
    using Identity = std::array<std::uint8_t, 3>;

    // The identity of a Trevalon build; only bytes 0 and 2 mark it as one.
    static constexpr Identity TrevalonIdentity{0x03, 0x01, 0x03};
    // The identity request reads the firmware's info area from this address on.
    static constexpr std::uint16_t FirmwareInfoAddress = vendor::IdentityValue;

    // A 32-bit DIO board with one counter block.
    static BoardDescription DefaultDescription();

    explicit FirmwareModel(BoardDescription description = DefaultDescription());
    // A board with a PNP table of its own; its DIO bytes and counter blocks are the
    // description's.
    FirmwareModel(BoardDescription description, PnpTable pnp);

    // The PNP table the default board reports for a description: 8 PWM channels and 32 MAP
    // operations, DEB and LATCH supported.
    static PnpTable DefaultPnpTable(const BoardDescription& description);
    // The DEF image the board starts with and restores as its factory defaults.
    static std::vector<std::uint8_t> FactoryDefImage(const PnpTable& pnp);

    // Fixed for the board's life, so they need no lock.
    const BoardDescription& description() const { return description_; }
    const PnpTable& pnpTable() const { return pnp_; }

    // The DEF image in RAM: the record from the global tick on, whole.
    std::vector<std::uint8_t> defImage() const;
    // The DEF record as the board reports it and stores it in EEPROM: the length byte (the
    // number of bytes that follow), the revision byte, then the DEF image; a record longer
    // than its length byte can count is cut there.
    std::vector<std::uint8_t> defRecord() const;
    static constexpr std::uint8_t DefRecordRevision = 0x01;

    Identity identity() const;
    void setIdentity(Identity bytes);

    // address below vendor::EepromSize; throws std::out_of_range otherwise.
    std::uint8_t eepromByte(std::uint16_t address) const;
    void setEepromByte(std::uint16_t address, std::uint8_t value);

    // Holds the DIO inputs at these bytes (missing ones read 0, extra ones are dropped) and
    // stops the slowly walking input bit the board starts with.
    void setDioInputs(std::span<const std::uint8_t> bytes);

    // What the board keeps while it stays plugged in; the inputs are the outside world's and
    // are not part of it.
    struct State {
        Identity identity{};
        std::vector<std::uint8_t> eeprom;     // vendor::EepromSize bytes
        std::vector<std::uint8_t> defImage;   // the DEF image in RAM, of the board's own length
        std::vector<std::uint8_t> dioOutputs; // one per DIO byte
        std::uint8_t dioOutputMask = 0;
        std::vector<SimulatedCounters::Setting> counters; // three per counter block
        bool operator==(const State&) const = default;
    };
    State state() const;
    // Takes up a state kept earlier. One that does not fit this board (other sizes, a counter
    // out of range) throws std::invalid_argument and changes nothing.
    void restore(const State& state);

    // The string descriptors a host asks of the board itself with the standard GET_DESCRIPTOR
    // request: index 0 lists the one language, ProductStringIndex holds the board's name.
    static constexpr std::uint8_t ProductStringIndex = 2;
    ResultCode stringDescriptor(std::uint8_t index, std::span<std::uint8_t> data,
                                std::uint32_t& received) const;

    // received: the bytes delivered into data, at most data.size().
    ResultCode controlIn(const ControlSetup& setup, std::span<std::uint8_t> data,
                         std::uint32_t& received);
    ResultCode controlOut(const ControlSetup& setup, std::span<const std::uint8_t> data);

private:
    using InHandler = ResultCode (FirmwareModel::*)(const ControlSetup&, std::span<std::uint8_t>,
                                                    std::uint32_t&);
    using OutHandler = ResultCode (FirmwareModel::*)(const ControlSetup&,
                                                     std::span<const std::uint8_t>);
    // One entry per request code; a null handler stalls that direction.
    struct Handler {
        std::uint8_t request;
        InHandler in;
        OutHandler out;
    };
    static const Handler* findHandler(std::uint8_t request);
    // The record a board of this table holds from the factory: length, revision, image.
    static std::vector<std::uint8_t> FactoryRecord(const PnpTable& pnp);
    std::vector<std::uint8_t> defRecordLocked() const;
    std::vector<std::uint8_t> imageLocked() const;
    // Copies a reply into data, as much as fits; returns the bytes delivered.
    static std::uint32_t deliver(std::span<const std::uint8_t> from, std::span<std::uint8_t> to);

    // Called with mutex_ held. Each group lives in a file of its own.
    // EEPROM and identity (FirmwareModel.cpp).
    ResultCode readEeprom(const ControlSetup& setup, std::span<std::uint8_t> data,
                          std::uint32_t& received);
    ResultCode writeEeprom(const ControlSetup& setup, std::span<const std::uint8_t> data);
    ResultCode readFirmwareInfo(const ControlSetup& setup, std::span<std::uint8_t> data,
                                std::uint32_t& received);

    // The PNP descriptor, the DEF record and its DEF and WDG images (FirmwareDefRecord.cpp).
    ResultCode readPnp(const ControlSetup& setup, std::span<std::uint8_t> data,
                       std::uint32_t& received);
    ResultCode readDefRecord(const ControlSetup& setup, std::span<std::uint8_t> data,
                             std::uint32_t& received);
    // Every write of the DEF request: the images, the feature commands, the EEPROM commands.
    ResultCode writeDef(const ControlSetup& setup, std::span<const std::uint8_t> data);
    ResultCode loadDefImage(std::span<const std::uint8_t> data);
    ResultCode loadWdgImage(std::span<const std::uint8_t> data);

    // The feature commands and the two EEPROM commands (FirmwareFeatureCommands.cpp).
    ResultCode featureCommand(const ControlSetup& setup, std::span<const std::uint8_t> data);

    // Digital I/O: raw, latched and debounced (FirmwareDio.cpp).
    ResultCode readDio(const ControlSetup& setup, std::span<std::uint8_t> data,
                       std::uint32_t& received);
    ResultCode readLatched(const ControlSetup& setup, std::span<std::uint8_t> data,
                           std::uint32_t& received);
    ResultCode readDebounced(const ControlSetup& setup, std::span<std::uint8_t> data,
                             std::uint32_t& received);

    // The DIO ports' directions and output bytes (FirmwareDioConfig.cpp).
    ResultCode readDioPorts(const ControlSetup& setup, std::span<std::uint8_t> data,
                            std::uint32_t& received);
    ResultCode writeDioOutputs(const ControlSetup& setup, std::span<const std::uint8_t> data);
    ResultCode readDioConfig(const ControlSetup& setup, std::span<std::uint8_t> data,
                             std::uint32_t& received);
    ResultCode writeDioConfig(const ControlSetup& setup, std::span<const std::uint8_t> data);

    // The watchdog setup request (FirmwareWatchdog.cpp).
    ResultCode readWatchdog(const ControlSetup& setup, std::span<std::uint8_t> data,
                            std::uint32_t& received);
    ResultCode writeWatchdog(const ControlSetup& setup, std::span<const std::uint8_t> data);
    std::vector<std::uint8_t> watchdogSetupLocked() const;
    bool watchdogSetupStoredLocked() const;

    // The 8254 counters (FirmwareCounters.cpp).
    ResultCode readCounters(const ControlSetup& setup, std::span<std::uint8_t> data,
                            std::uint32_t& received);
    ResultCode counterModeLoad(const ControlSetup& setup, std::span<const std::uint8_t> data);
    ResultCode counterMode(const ControlSetup& setup, std::span<const std::uint8_t> data);
    ResultCode readOutputFrequency(const ControlSetup& setup, std::span<std::uint8_t> data,
                                   std::uint32_t& received);
    ResultCode writeOutputFrequency(const ControlSetup& setup, std::span<const std::uint8_t> data);

    const BoardDescription description_;
    mutable std::mutex mutex_;
    Identity identity_ = TrevalonIdentity;
    std::vector<std::uint8_t> eeprom_;
    // The board's PNP table, and its DEF record in RAM laid out from it.
    const PnpTable pnp_;
    const DefRecordLayout layout_{pnp_};
    std::vector<std::uint8_t> record_;
    SimulatedDio dio_{description_.dioByteCount, SimulatedDio::Clock::now()};
    // What the DIO configuration request set: the output bytes, and the control byte whose
    // bit b makes DIO byte b an output (bytes from 8 on are always inputs).
    std::vector<std::uint8_t> dioOutputs_ = std::vector<std::uint8_t>(description_.dioByteCount);
    std::uint8_t dioOutputMask_ = 0;
    SimulatedCounters counters_{description_.counterBlockCount, SimulatedCounters::Clock::now()};
};

} // namespace device::sim
