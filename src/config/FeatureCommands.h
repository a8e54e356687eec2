#pragma once

#include "DefEditorTexts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The data blocks of the feature commands, built from the texts of their fields, and the
// lines that describe the PWM and MAP tables. Hex and decimal fields are read as their
// kind; a byte keeps the low 8 bits of the number. A text that is not a number throws
// codec::ConversionError before anything is built.
namespace config {

// ---- The feature commands, described once ----
//
// Every front end reads this table: the board operation packs a command's values by it, the
// feature panel reads its fields in its radix and cuts them to their width, the command line
// makes a subcommand of each row with an argument and a JSON key per field. All of them are
// writes of the DEF request, told apart by wIndex.

enum class Radix { Hex, Decimal };

// Where a field's value travels: as one byte of the data block, or as the request's wValue.
enum class Carrier { DataByte, Value };

struct FeatureField {
    std::string_view name;    // the command line's argument, the JSON key
    std::string_view meaning; // for help texts
    Radix radix;
    Carrier carrier;
    std::uint32_t max; // the field's range is 0 to max; its width follows from the carrier
};

// Where the command line puts a command: the setup group, the feature group, or the
// --tick-only of the PWM and MAP tables.
enum class FeatureGroup { Setup, Feature, TableTick };

struct FeatureCommand {
    FeatureGroup group;
    std::string_view name;    // the command line's subcommand
    std::string_view summary; // what it sets, for help texts
    std::uint8_t request;
    std::uint16_t index;
    std::uint16_t guard; // wValue, when no field travels there
    std::span<const FeatureField> fields;
    std::string_view example; // the values of an example run, as the command line takes them
};

extern const FeatureCommand CommitSetupCommand;
extern const FeatureCommand RestoreFactoryCommand;
extern const FeatureCommand LatchCommand;
extern const FeatureCommand DebCommand;
extern const FeatureCommand GlobalTickCommand;
extern const FeatureCommand PwmTickCommand;
extern const FeatureCommand MapTickCommand;

// Every command of the table, in the order the command line lists them.
std::span<const FeatureCommand* const> FeatureCommandTable();

// The setup as the request sends it: wValue and the data block, from one value per field.
// Values beyond a field's range keep their low bits, as the window's fields do; a caller that
// must refuse them checks them against FeatureField::max first.
struct FeatureSetup {
    std::uint16_t value = 0;
    std::vector<std::uint8_t> data;
};
FeatureSetup FeatureSetupOf(const FeatureCommand& command, std::span<const std::uint32_t> values);

// The tables have room for this many entries, whatever the board supports.
inline constexpr std::size_t PwmTableChannels = 8;
inline constexpr std::size_t MapTableOperations = 32;
// Set in a PWM entry's first byte (bit index), in a MAP entry's second (destination bit).
inline constexpr std::uint8_t InvertFlag = 0x80;

// Tick divisor, two bytes per entry, number of entries in use.
using PwmTable = std::array<std::uint8_t, 2 + 2 * PwmTableChannels>;
using MapTable = std::array<std::uint8_t, 2 + 2 * MapTableOperations>;

// A PWM channel (bit index, duty cycle) or a MAP operation (source bit, destination bit) as
// numbers. The bit that carries the invert flag has 7 bits of its own: 0 to 127.
struct BitRow {
    std::uint8_t left = 0;
    bool inverted = false;
    std::uint8_t right = 0;
};
inline constexpr std::uint8_t FlaggedBitMax = 0x7F;

// The table of these rows, its count the number of rows: no entry is in use that a row does
// not back. At most as many rows as the table has room for.
PwmTable PwmTableOfRows(std::uint8_t tickDivisor, std::span<const BitRow> rows);
MapTable MapTableOfRows(std::uint8_t tickDivisor, std::span<const BitRow> rows);

// The values of a command's fields from the window's texts, one per field in the table's
// order: each read in its field's radix, and cut to the field's width (a byte keeps its low
// 8 bits, wValue its low 16). A text that is not a number throws codec::ConversionError, the
// fields after it unread.
std::vector<std::uint32_t> FieldValuesFromTexts(const FeatureCommand& command,
                                                std::span<const std::string> texts);

// Fields are read in this order: the tick, then per row its left edit, its right edit and
// the count. Only the rows that fit the table are read; entries without a row are 0. With no
// rows the count is not read and the table goes out with count 0.
PwmTable PwmTableFrom(std::string_view tickDivisor, std::span<const BitRowTexts> rows,
                      std::string_view count);
MapTable MapTableFrom(std::string_view tickDivisor, std::span<const BitRowTexts> rows,
                      std::string_view count);

// The tick in decimal; per entry its first byte as two hex digits, " @ " (PWM) or " -> "
// (MAP), its second byte in decimal; the count in decimal. When there were more rows than
// entries, one more line tells how many were sent.
std::vector<std::string> PwmTableLines(const PwmTable& table, std::size_t rowCount);
std::vector<std::string> MapTableLines(const MapTable& table, std::size_t rowCount);

} // namespace config
