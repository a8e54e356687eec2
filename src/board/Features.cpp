#include "BoardOperations.h"

#include "codec/NumberText.h"

#include <string>

namespace board {

namespace {

// Every feature command is a DEF request write: wIndex names the feature.
ResultCode SendCommand(DeviceLibrary& library, std::uint16_t value, std::uint16_t index,
                       std::span<const std::uint8_t> data) {
    return library.GenericVendorWrite(device::diOnly, device::vendor::DefRequest, value, index,
                                      data);
}

void RefuseRows(std::size_t rows, std::size_t room, std::span<const config::BitRow> values,
                bool flagInLeft) {
    if (rows > room)
        throw Refused(std::to_string(rows) + " rows, but the table has room for " +
                      std::to_string(room));
    for (const config::BitRow& row : values)
        if ((flagInLeft ? row.left : row.right) > config::FlaggedBitMax)
            throw Refused("bit " + std::to_string(flagInLeft ? row.left : row.right) +
                          " is out of range (0 to " + std::to_string(config::FlaggedBitMax) + ")");
}

} // namespace

ResultCode SendFeatureCommand(DeviceLibrary& library, const config::FeatureCommand& command,
                              std::span<const std::uint32_t> values) {
    if (values.size() != command.fields.size())
        throw Refused(std::string(command.name) + " takes " +
                      std::to_string(command.fields.size()) + " values, not " +
                      std::to_string(values.size()));
    for (std::size_t n = 0; n < values.size(); ++n) {
        const config::FeatureField& field = command.fields[n];
        if (values[n] > field.max)
            throw Refused(std::string(command.name) + " " + std::string(field.name) + " " +
                          std::to_string(values[n]) + " is out of range (0 to " +
                          std::to_string(field.max) + ")");
    }
    const config::FeatureSetup setup = config::FeatureSetupOf(command, values);
    return library.GenericVendorWrite(device::diOnly, command.request, setup.value, command.index,
                                      setup.data);
}

ResultCode WriteSetupIntoEeprom(DeviceLibrary& library) {
    return SendFeatureCommand(library, config::CommitSetupCommand, {});
}

ResultCode RestoreFactoryDefaults(DeviceLibrary& library) {
    return SendFeatureCommand(library, config::RestoreFactoryCommand, {});
}

ResultCode ConfigurePwm(DeviceLibrary& library, const config::PwmTable& table) {
    return SendCommand(library, 0, device::vendor::PwmConfigIndex, table);
}

ResultCode ConfigureMap(DeviceLibrary& library, const config::MapTable& table) {
    return SendCommand(library, 0, device::vendor::MapConfigIndex, table);
}

SentTable<config::PwmTable> ConfigurePwmRows(DeviceLibrary& library, std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows) {
    RefuseRows(rows.size(), config::PwmTableChannels, rows, true);
    SentTable<config::PwmTable> sent;
    sent.table = config::PwmTableOfRows(tickDivisor, rows);
    sent.code = ConfigurePwm(library, sent.table);
    return sent;
}

SentTable<config::MapTable> ConfigureMapRows(DeviceLibrary& library, std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows) {
    RefuseRows(rows.size(), config::MapTableOperations, rows, false);
    SentTable<config::MapTable> sent;
    sent.table = config::MapTableOfRows(tickDivisor, rows);
    sent.code = ConfigureMap(library, sent.table);
    return sent;
}

} // namespace board
