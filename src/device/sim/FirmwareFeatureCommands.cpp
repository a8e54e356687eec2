// The feature commands of the DEF request and its two guarded EEPROM commands. Each command
// sets its fields of the DEF record in RAM:
//   global tick: wValue, no data;  DEB: tick divisor, time constant;  LATCH: tick divisor;
//   PWM tick, MAP tick: the tick divisor;
//   PWM table: tick divisor, 8 channels {bit index | 0x80 inverted, duty}, active count;
//   MAP table: tick divisor, 32 operations {source, destination | 0x80 inverted}, count.

#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <algorithm>

namespace device::sim {

namespace {

constexpr std::size_t kPwmTableEntries = 8;
constexpr std::size_t kMapTableEntries = 32;

constexpr std::size_t TableSize(std::size_t entries) {
    return 1 + 2 * entries + 1;
}

// Stores into the RAM record, never past its end.
void Put(std::vector<std::uint8_t>& record, std::size_t at, std::uint8_t value) {
    if (at < record.size())
        record[at] = value;
}

// A table's tick, entries and count into the record; entries past what the board has are
// dropped, and entries the board has past the table keep their values.
void StoreTable(std::vector<std::uint8_t>& record, std::span<const std::uint8_t> table,
                std::size_t tickAt, std::size_t firstEntryAt, std::size_t boardEntries,
                std::size_t countAt) {
    Put(record, tickAt, table.front());
    const std::size_t entries = std::min((table.size() - 2) / 2, boardEntries);
    for (std::size_t n = 0; n < 2 * entries; ++n)
        Put(record, firstEntryAt + n, table[1 + n]);
    Put(record, countAt, table.back());
}

} // namespace

// A command with a data block of the wrong size, or an EEPROM command without the guard,
// stalls and changes nothing.
ResultCode FirmwareModel::featureCommand(const ControlSetup& setup,
                                         std::span<const std::uint8_t> data) {
    const auto sized = [&](std::size_t bytes) { return data.size() == bytes; };
    using L = DefRecordLayout;
    switch (setup.index) {
    case vendor::CommitSetupIndex:
    case vendor::RestoreFactoryIndex: {
        if (setup.value != vendor::EepromCommandGuard || !sized(0))
            return result::GeneralFailure;
        if (setup.index == vendor::RestoreFactoryIndex)
            record_ = FactoryRecord(pnp_);
        // The power-on defaults in EEPROM follow the RAM record either way. The record is at
        // most 255 bytes, so it ends inside the EEPROM.
        const std::vector<std::uint8_t> record = defRecordLocked();
        std::copy(record.begin(), record.end(), eeprom_.begin() + vendor::DefTableAddress);
        return result::Success;
    }
    case vendor::GlobalTickIndex:
        if (!sized(0))
            return result::GeneralFailure;
        Put(record_, L::GlobalTick, static_cast<std::uint8_t>(setup.value));
        Put(record_, L::GlobalTick + 1, static_cast<std::uint8_t>(setup.value >> 8));
        return result::Success;
    case vendor::DebConfigIndex:
        if (!sized(2))
            return result::GeneralFailure;
        Put(record_, L::DebTick, data[0]);
        Put(record_, L::DebTime, data[1]);
        return result::Success;
    case vendor::LatchConfigIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(record_, L::LatchTick, data[0]);
        return result::Success;
    case vendor::PwmTickIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(record_, L::PwmTick, data[0]);
        return result::Success;
    case vendor::MapTickIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(record_, layout_.mapTick(), data[0]);
        return result::Success;
    case vendor::PwmConfigIndex:
        if (!sized(TableSize(kPwmTableEntries)))
            return result::GeneralFailure;
        StoreTable(record_, data, L::PwmTick, layout_.pwmChannel(0), layout_.pwmChannels,
                   layout_.pwmCount());
        return result::Success;
    case vendor::MapConfigIndex:
        if (!sized(TableSize(kMapTableEntries)))
            return result::GeneralFailure;
        StoreTable(record_, data, layout_.mapTick(), layout_.mapOperation(0), layout_.mapOperations,
                   layout_.mapCount());
        return result::Success;
    default:
        return result::GeneralFailure;
    }
}

} // namespace device::sim
