/*
 * Describes the board's feature commands as data and turns their input into what a request
 * carries. For a single command, FieldValuesFromTexts converts the typed texts to numbers, and
 * FeatureSetupOf spreads those numbers over the request's value and data bytes. The PWM and MAP
 * tables share one byte layout and are built by two templates, one from editor texts and one from
 * numeric rows; they differ in which byte of an entry takes the invert flag. TableLines renders a
 * finished table for reading.
 */
#include "FeatureCommands.h"

#include "codec/NumberText.h"
#include "device/VendorRequests.h"

#include <algorithm>

namespace config {

namespace {

// Keeps the low 8 bits without a range check: "300" gives 44 and "-1" gives 255. Text that is no
// number throws ConversionError, which leaves the table unbuilt.
std::uint8_t DecimalByte(std::string_view text) {
    return static_cast<std::uint8_t>(codec::DecimalFieldValue(text));
}

// Which byte of an entry carries the invert flag.
enum class InvertIn { first, second };

// Both tables: the tick at byte 0, entry k at 1 + 2k and 2 + 2k, the count in the last byte.
// The count is read with each row, so without rows the table says that none is in use: a
// count without channels would switch on outputs nobody set up.
template <std::size_t Size>
std::array<std::uint8_t, Size> TableFrom(std::string_view tickDivisor,
                                         std::span<const BitRowTexts> rows, std::string_view count,
                                         InvertIn invertIn) {
    // Zero-filled, so entries without a row go out as 0.
    std::array<std::uint8_t, Size> table{};
    // Two bytes are taken by the tick and the count, the rest are pairs: a Size of 18 would give 8
    // entries.
    constexpr std::size_t entries = (Size - 2) / 2;
    table[0] = DecimalByte(tickDivisor);
    // Rows past the last entry are dropped without an error, and their texts are not even parsed;
    // TableLines reports them.
    const std::size_t used = std::min(rows.size(), entries);
    for (std::size_t k = 0; k < used; ++k) {
        const std::uint8_t flag = rows[k].invert ? InvertFlag : 0;
        std::uint8_t first = DecimalByte(rows[k].left);
        std::uint8_t second = DecimalByte(rows[k].right);
        (invertIn == InvertIn::first ? first : second) |= flag;
        table[1 + 2 * k] = first;
        table[2 + 2 * k] = second;
        // The count is the typed one and is not compared with the rows: two rows and "8" store 8.
        table[Size - 1] = DecimalByte(count);
    }
    return table;
}

// Lists every entry of the table, in use or not, with the first byte in hex and the second in
// decimal. The invert flag is part of the byte shown. The table cannot tell how many rows it was
// built from, so the caller passes rowCount.
template <std::size_t Size>
std::vector<std::string> TableLines(const std::array<std::uint8_t, Size>& table,
                                    std::size_t rowCount, std::string_view between) {
    constexpr std::size_t entries = (Size - 2) / 2;
    std::vector<std::string> lines;
    lines.push_back(std::to_string(table[0]));
    for (std::size_t k = 0; k < entries; ++k)
        lines.push_back(codec::ToHex(table[1 + 2 * k], 2) + std::string(between) +
                        std::to_string(table[2 + 2 * k]));
    lines.push_back(std::to_string(table[Size - 1]));
    // The rows past the table are not sent; the engineer should know.
    if (rowCount > entries)
        lines.push_back(std::to_string(rowCount) + " rows, " + std::to_string(entries) + " sent");
    return lines;
}

using device::vendor::DefRequest;

constexpr FeatureField LatchFields[] = {
    {"tick", "LATCH tick divisor, 00-FF", Radix::Hex, Carrier::DataByte, 0xFF}};
// The order of the fields matters: it is the order in which texts and values are matched to them
// and in which FeatureSetupOf appends the data bytes.
constexpr FeatureField DebFields[] = {
    {"tick", "DEB tick divisor, 00-FF", Radix::Hex, Carrier::DataByte, 0xFF},
    {"time", "DEB time constant, 00-FF", Radix::Hex, Carrier::DataByte, 0xFF}};
constexpr FeatureField GlobalTickFields[] = {
    {"divisor", "global tick divisor, 0000-FFFF; 0 stops the global tick", Radix::Hex,
     Carrier::Value, 0xFFFF}};
constexpr FeatureField TickFields[] = {
    {"tick", "tick divisor, 0-255", Radix::Decimal, Carrier::DataByte, 255}};

} // namespace

using device::vendor::EepromCommandGuard;
using G = FeatureGroup;

// clang-format off
const FeatureCommand CommitSetupCommand{G::Setup, "store", "Write Setup Into EEPROM (DEF)",
    DefRequest, device::vendor::CommitSetupIndex, EepromCommandGuard, {}, ""};
// Without fields nothing replaces the guard, so it stays in the request's value and the data is
// empty.
const FeatureCommand RestoreFactoryCommand{G::Setup, "restore", "Restore Factory Defaults (DEF)",
    DefRequest, device::vendor::RestoreFactoryIndex, EepromCommandGuard, {}, ""};
const FeatureCommand LatchCommand{G::Feature, "latch", "The LATCH tick divisor",
    DefRequest, device::vendor::LatchConfigIndex, 0, LatchFields, "0x1F"};
const FeatureCommand DebCommand{G::Feature, "deb", "The DEB tick divisor and time constant",
    DefRequest, device::vendor::DebConfigIndex, 0, DebFields, "0x0A 0x10"};
// The only field travels in the value, so it replaces the 0 given as guard, and no data bytes
// result.
const FeatureCommand GlobalTickCommand{G::Feature, "tick", "The global tick divisor",
    DefRequest, device::vendor::GlobalTickIndex, 0, GlobalTickFields, "0xFB4F"};
const FeatureCommand PwmTickCommand{G::TableTick, "pwm-tick", "The PWM tick divisor alone",
    DefRequest, device::vendor::PwmTickIndex, 0, TickFields, "200"};
const FeatureCommand MapTickCommand{G::TableTick, "map-tick", "The MAP tick divisor alone",
    DefRequest, device::vendor::MapTickIndex, 0, TickFields, "200"};
// clang-format on

std::span<const FeatureCommand* const> FeatureCommandTable() {
    // Static, because the returned span refers to this array after the call ends.
    static const FeatureCommand* const table[] = {
        &CommitSetupCommand, &RestoreFactoryCommand, &LatchCommand,  &DebCommand,
        &GlobalTickCommand,  &PwmTickCommand,        &MapTickCommand};
    return table;
}

// Each field adds exactly one part, even when values is too short: DebCommand with 0x0A and 0x10
// gives the data 0A 10, with 0x0A alone it gives 0A 00. Surplus values are ignored.
FeatureSetup FeatureSetupOf(const FeatureCommand& command, std::span<const std::uint32_t> values) {
    FeatureSetup setup;
    setup.value = command.guard;
    for (std::size_t n = 0; n < command.fields.size(); ++n) {
        const std::uint32_t v = n < values.size() ? values[n] : 0;
        // A field carried in the value overwrites the guard set above, so a command that relies on
        // its guard must not have such a field.
        if (command.fields[n].carrier == Carrier::Value)
            setup.value = static_cast<std::uint16_t>(v);
        else
            setup.data.push_back(static_cast<std::uint8_t>(v));
    }
    return setup;
}

// Returns one value per field, in field order, ready for FeatureSetupOf. The first text that does
// not convert throws ConversionError, so a partial list is never returned.
std::vector<std::uint32_t> FieldValuesFromTexts(const FeatureCommand& command,
                                                std::span<const std::string> texts) {
    std::vector<std::uint32_t> values;
    for (std::size_t n = 0; n < command.fields.size(); ++n) {
        const FeatureField& field = command.fields[n];
        const std::string_view text = n < texts.size() ? std::string_view(texts[n]) : "";
        const std::uint32_t value =
            field.radix == Radix::Hex ? codec::HexFieldValue(text)
                                      : static_cast<std::uint32_t>(codec::DecimalFieldValue(text));
        // The width follows the carrier, and input that is too large is cut rather than refused: a
        // decimal 300 in a data byte becomes 44, a hex 12345 in the value becomes 0x2345.
        values.push_back(value & (field.carrier == Carrier::Value ? 0xFFFFu : 0xFFu));
    }
    return values;
}

namespace {

// The counterpart of TableFrom for rows that are already numbers. Nothing is parsed, and the count
// is the number of rows stored, so it cannot exceed the entries: three rows give 3, no rows give
// 0.
template <std::size_t Size>
std::array<std::uint8_t, Size> TableOfRows(std::uint8_t tickDivisor, std::span<const BitRow> rows,
                                           InvertIn invertIn) {
    std::array<std::uint8_t, Size> table{};
    constexpr std::size_t entries = (Size - 2) / 2;
    const std::size_t used = std::min(rows.size(), entries);
    table[0] = tickDivisor;
    for (std::size_t k = 0; k < used; ++k) {
        const std::uint8_t flag = rows[k].inverted ? InvertFlag : 0;
        table[1 + 2 * k] = rows[k].left | (invertIn == InvertIn::first ? flag : 0);
        table[2 + 2 * k] = rows[k].right | (invertIn == InvertIn::second ? flag : 0);
    }
    table[Size - 1] = static_cast<std::uint8_t>(used);
    return table;
}

} // namespace

// Size cannot be deduced from the arguments, so it is taken from the table type. The flag goes
// into the first byte, beside the bit index.
PwmTable PwmTableOfRows(std::uint8_t tickDivisor, std::span<const BitRow> rows) {
    return TableOfRows<std::tuple_size_v<PwmTable>>(tickDivisor, rows, InvertIn::first);
}

// Here the flag goes into the second byte, beside the destination bit.
MapTable MapTableOfRows(std::uint8_t tickDivisor, std::span<const BitRow> rows) {
    return TableOfRows<std::tuple_size_v<MapTable>>(tickDivisor, rows, InvertIn::second);
}

PwmTable PwmTableFrom(std::string_view tickDivisor, std::span<const BitRowTexts> rows,
                      std::string_view count) {
    return TableFrom<std::tuple_size_v<PwmTable>>(tickDivisor, rows, count, InvertIn::first);
}

MapTable MapTableFrom(std::string_view tickDivisor, std::span<const BitRowTexts> rows,
                      std::string_view count) {
    return TableFrom<std::tuple_size_v<MapTable>>(tickDivisor, rows, count, InvertIn::second);
}

// An entry with the bytes 5 and 100 reads "05 @ 100".
std::vector<std::string> PwmTableLines(const PwmTable& table, std::size_t rowCount) {
    return TableLines(table, rowCount, " @ ");
}

std::vector<std::string> MapTableLines(const MapTable& table, std::size_t rowCount) {
    return TableLines(table, rowCount, " -> ");
}

} // namespace config
