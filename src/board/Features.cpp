/*
 * Sends the board's feature commands, among them the PWM and MAP tables. Rows are checked first
 * against the table's own format, then against the limits in the descriptor, and are then packed
 * into a table that goes out in one write. Whatever is out of range throws Refused before a
 * request is sent; after that, the result code tells how the write went.
 */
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

std::size_t RoomOf(RowTable table) {
    return table == RowTable::Pwm ? config::PwmTableChannels : config::MapTableOperations;
}

// Of the table's own bound and the board's, the one that binds; named when it is the board's.
Limit Binding(std::int64_t own, std::int64_t boards, std::string whose) {
    // A tie counts as the board's limit. With an own bound of 255, a board's 63 gives 63 and its
    // name, while a board's 300 gives 255 with no name.
    if (boards <= own)
        return {boards, std::move(whose)};
    return {own, {}};
}

// An example: "PWM rows: 5 is out of range (0 to 4, the board's PWMMaxChannels)". The part after
// the comma is dropped when the limit has no name.
[[noreturn]] void RefuseBeyond(const std::string& what, std::int64_t value, const Limit& limit) {
    throw Refused(what + ": " + std::to_string(value) + " is out of range (0 to " +
                  std::to_string(limit.max) + (limit.whose.empty() ? "" : ", " + limit.whose) +
                  ")");
}

} // namespace

// The two sides of a row differ by table: for PWM, left is the bit index and right the duty cycle;
// for MAP, left is the source bit and right the destination bit.
RowLimits RowLimitsOf(RowTable table, const config::PnpDescriptor& board) {
    // Bit 7 of a PWM bit index and of a MAP destination is the invert flag.
    if (table == RowTable::Pwm) {
        // 4 DIO bytes make 32 bits, so the last index is 31. With 0 bytes the limit is -1, which
        // refuses even bit 0.
        const std::int64_t dioBits = std::int64_t{board.DIOBytes} * 8;
        return {
            Binding(config::PwmTableChannels, board.PWMMaxChannels, "the board's PWMMaxChannels"),
            Binding(config::FlaggedBitMax, dioBits - 1,
                    "the last of the board's " + std::to_string(dioBits) + " DIO bits"),
            {255, {}}};
    }
    return {Binding(config::MapTableOperations, board.MAPMaxOps, "the board's MAPMaxOps"),
            Binding(255, board.MAPMaxSrcIdx, "the board's MAPMaxSrcIdx"),
            Binding(config::FlaggedBitMax, board.MAPMaxDstIdx, "the board's MAPMaxDstIdx")};
}

// Needs no descriptor, so it can check rows before a board is known. It tests the format only: the
// row count and the side that shares its byte with the invert flag.
void CheckRowsFitTable(RowTable table, std::span<const config::BitRow> rows) {
    if (rows.size() > RoomOf(table))
        throw Refused(std::to_string(rows.size()) + " rows, but the table has room for " +
                      std::to_string(RoomOf(table)));
    for (const config::BitRow& row : rows) {
        const std::uint8_t flagged = table == RowTable::Pwm ? row.left : row.right;
        if (flagged > config::FlaggedBitMax)
            throw Refused("bit " + std::to_string(flagged) + " is out of range (0 to " +
                          std::to_string(config::FlaggedBitMax) + ")");
    }
}

void CheckRowsFitBoard(RowTable table, const config::PnpDescriptor& board,
                       std::span<const config::BitRow> rows) {
    // Once this has passed, a row count or flagged bit can only be refused for the board's own
    // limits, which the messages below then name.
    CheckRowsFitTable(table, rows);
    const RowLimits limits = RowLimitsOf(table, board);
    const bool pwm = table == RowTable::Pwm;
    const std::string name = pwm ? "PWM" : "MAP";
    if (static_cast<std::int64_t>(rows.size()) > limits.count.max)
        RefuseBeyond(name + " rows", static_cast<std::int64_t>(rows.size()), limits.count);
    // Rows are numbered from 0 in the messages.
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::string row = name + " row " + std::to_string(n) + " ";
        if (rows[n].left > limits.left.max)
            RefuseBeyond(row + (pwm ? "bit index" : "source bit"), rows[n].left, limits.left);
        if (rows[n].right > limits.right.max)
            RefuseBeyond(row + (pwm ? "duty cycle" : "destination bit"), rows[n].right,
                         limits.right);
    }
}

ResultCode SendFeatureCommand(DeviceLibrary& library, const config::FeatureCommand& command,
                              std::span<const std::uint32_t> values) {
    // Must come before the loop, which uses each value's position as an index into the command's
    // fields.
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
    // Reached only when every value is within its field's maximum, so a command is sent whole or
    // not at all.
    const config::FeatureSetup setup = config::FeatureSetupOf(command, values);
    return library.GenericVendorWrite(device::diOnly, command.request, setup.value, command.index,
                                      setup.data);
}

ResultCode WriteSetupIntoEeprom(DeviceLibrary& library) {
    // The empty list matches a command without fields; if one were added, this call would throw
    // Refused instead of sending.
    return SendFeatureCommand(library, config::CommitSetupCommand, {});
}

ResultCode RestoreFactoryDefaults(DeviceLibrary& library) {
    return SendFeatureCommand(library, config::RestoreFactoryCommand, {});
}

// Takes a finished table and sends it as it stands; the checks against a board are made in
// ConfigurePwmRows.
ResultCode ConfigurePwm(DeviceLibrary& library, const config::PwmTable& table) {
    return SendCommand(library, 0, device::vendor::PwmConfigIndex, table);
}

ResultCode ConfigureMap(DeviceLibrary& library, const config::MapTable& table) {
    return SendCommand(library, 0, device::vendor::MapConfigIndex, table);
}

SentTable<config::PwmTable> ConfigurePwmRows(DeviceLibrary& library,
                                             const config::PnpDescriptor& board,
                                             std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows) {
    // Checking before the table is built means that refused rows never reach the device.
    CheckRowsFitBoard(RowTable::Pwm, board, rows);
    SentTable<config::PwmTable> sent;
    sent.table = config::PwmTableOfRows(tickDivisor, rows);
    // The table is returned whatever the code, so the caller can show exactly what was sent.
    sent.code = ConfigurePwm(library, sent.table);
    return sent;
}

SentTable<config::MapTable> ConfigureMapRows(DeviceLibrary& library,
                                             const config::PnpDescriptor& board,
                                             std::uint8_t tickDivisor,
                                             std::span<const config::BitRow> rows) {
    CheckRowsFitBoard(RowTable::Map, board, rows);
    SentTable<config::MapTable> sent;
    // Packed only after the check above, for the same reason as the PWM rows.
    sent.table = config::MapTableOfRows(tickDivisor, rows);
    sent.code = ConfigureMap(library, sent.table);
    return sent;
}

} // namespace board
