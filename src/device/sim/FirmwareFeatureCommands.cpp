#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include "config/DefLayout.h"
#include "config/FeatureCommands.h"

#include <algorithm>

namespace device::sim {

namespace {

// Stores into the RAM image, never past its end.
void Put(std::vector<std::uint8_t>& image, std::size_t at, std::uint8_t value) {
    if (at < image.size())
        image[at] = value;
}

// A table's tick, entries and count into the image; entries past what the board has are
// dropped.
void StoreTable(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> table,
                std::size_t tickAt, std::size_t firstEntryAt, std::size_t boardEntries,
                std::size_t countAt) {
    Put(image, tickAt, table.front());
    const std::size_t entries = std::min((table.size() - 2) / 2, boardEntries);
    for (std::size_t n = 0; n < 2 * entries; ++n)
        Put(image, firstEntryAt + n, table[1 + n]);
    Put(image, countAt, table.back());
}

} // namespace

// Every write of the DEF request but the two images. A command with a data block of the
// wrong size, or an EEPROM command without the guard, stalls and changes nothing.
ResultCode FirmwareModel::featureCommand(const ControlSetup& setup,
                                         std::span<const std::uint8_t> data) {
    const config::DefLayout layout = config::DefLayoutOf(pnp_);
    auto sized = [&](std::size_t bytes) { return data.size() == bytes; };
    switch (setup.index) {
    case vendor::CommitSetupIndex:
    case vendor::RestoreFactoryIndex: {
        if (setup.value != vendor::EepromCommandGuard || !sized(0))
            return result::GeneralFailure;
        if (setup.index == vendor::RestoreFactoryIndex)
            defImage_ = FactoryDefImage(pnp_);
        // The power-on defaults in EEPROM follow the RAM record either way. The record is at
        // most 255 bytes, so it ends inside the EEPROM.
        const std::vector<std::uint8_t> record = defRecordLocked();
        std::copy(record.begin(), record.end(), eeprom_.begin() + vendor::DefTableAddress);
        return result::Success;
    }
    case vendor::GlobalTickIndex:
        if (!sized(0))
            return result::GeneralFailure;
        Put(defImage_, config::DefLayout::GlobalTick, static_cast<std::uint8_t>(setup.value));
        Put(defImage_, config::DefLayout::GlobalTick + 1,
            static_cast<std::uint8_t>(setup.value >> 8));
        return result::Success;
    case vendor::DebConfigIndex:
        if (!sized(2))
            return result::GeneralFailure;
        Put(defImage_, config::DefLayout::DebTick, data[0]);
        Put(defImage_, config::DefLayout::DebTime, data[1]);
        return result::Success;
    case vendor::LatchConfigIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(defImage_, config::DefLayout::LatchTick, data[0]);
        return result::Success;
    case vendor::PwmTickIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(defImage_, config::DefLayout::PwmTick, data[0]);
        return result::Success;
    case vendor::MapTickIndex:
        if (!sized(1))
            return result::GeneralFailure;
        Put(defImage_, layout.mapTick(), data[0]);
        return result::Success;
    case vendor::PwmConfigIndex:
        if (!sized(std::tuple_size_v<config::PwmTable>))
            return result::GeneralFailure;
        StoreTable(defImage_, data, config::DefLayout::PwmTick, layout.pwmEntry(0),
                   layout.pwmChannels, layout.pwmCount());
        return result::Success;
    case vendor::MapConfigIndex:
        if (!sized(std::tuple_size_v<config::MapTable>))
            return result::GeneralFailure;
        StoreTable(defImage_, data, layout.mapTick(), layout.mapEntry(0), layout.mapOperations,
                   layout.mapCount());
        return result::Success;
    default:
        return result::GeneralFailure;
    }
}

} // namespace device::sim
