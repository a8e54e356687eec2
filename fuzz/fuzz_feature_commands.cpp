// The feature commands' fields: the LATCH and DEB divisors (hex), the global tick (hex), the
// PWM and MAP ticks, rows and counts (decimal), and the lines that describe the tables.
// Input: the latch, DEB tick, DEB time, global tick and table tick texts, a row count (one
// byte), then per row its left and right texts and an invert flag byte, then the count text;
// every text ends at a NUL.
//
// Besides neither crashing nor reading outside a buffer: a field that converts gives its low
// bits; a text that does not converts nothing and throws the conversion error; the tables
// carry the rows that fit and describe every entry, and a count only with rows.

#include "FuzzInput.h"

#include "codec/ConversionError.h"
#include "codec/NumberText.h"
#include "config/FeatureCommands.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using fuzz::Require;

template <typename Convert> bool Converts(Convert convert) {
    try {
        convert();
        return true;
    } catch (const codec::ConversionError&) {
        return false;
    }
}

std::optional<std::int32_t> DecimalOf(std::string_view text) {
    try {
        return codec::DecimalFieldValue(text);
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

template <typename Table>
void RequireTable(const Table& table, const std::vector<std::string>& lines,
                  std::span<const config::BitRowTexts> rows, std::string_view tick,
                  std::string_view count, bool invertInFirst) {
    constexpr std::size_t entries = (std::tuple_size_v<Table> - 2) / 2;
    Require(table[0] == static_cast<std::uint8_t>(*DecimalOf(tick)));
    // The count goes with the rows: without any it is neither read nor sent.
    Require(table.back() == (rows.empty() ? 0 : static_cast<std::uint8_t>(*DecimalOf(count))));
    for (std::size_t k = 0; k < entries; ++k) {
        std::uint8_t first = 0, second = 0;
        if (k < rows.size()) {
            first = static_cast<std::uint8_t>(*DecimalOf(rows[k].left));
            second = static_cast<std::uint8_t>(*DecimalOf(rows[k].right));
            (invertInFirst ? first : second) |= rows[k].invert ? config::InvertFlag : 0;
        }
        Require(table[1 + 2 * k] == first && table[2 + 2 * k] == second);
    }
    Require(lines.size() == entries + 2 + (rows.size() > entries ? 1 : 0));
    Require(lines.front() == std::to_string(table[0]));
    Require(lines[entries + 1] == std::to_string(table.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view latch = input.text(), debTick = input.text(), debTime = input.text();
    const std::string_view globalTick = input.text(), tableTick = input.text();
    std::vector<config::BitRowTexts> rows(input.byte() % 40);
    for (config::BitRowTexts& row : rows) {
        row.left = input.text();
        row.right = input.text();
        row.invert = input.flag();
    }
    const std::string_view count = input.text();

    const auto hex = [](std::string_view text) {
        return Converts([&] { codec::HexFieldValue(text); });
    };
    const auto values = [](const config::FeatureCommand& command, std::vector<std::string> texts) {
        return config::FieldValuesFromTexts(command, texts);
    };
    const std::string latchText(latch), debTickText(debTick), debTimeText(debTime);
    const std::string globalText(globalTick), tickText(tableTick);
    Require(Converts([&] { values(config::LatchCommand, {latchText}); }) == hex(latch));
    Require(Converts([&] {
                values(config::DebCommand, {debTickText, debTimeText});
            }) == (hex(debTick) && hex(debTime)));
    if (hex(globalTick)) {
        const auto setup = config::FeatureSetupOf(config::GlobalTickCommand,
                                                  values(config::GlobalTickCommand, {globalText}));
        Require(setup.value == static_cast<std::uint16_t>(codec::HexFieldValue(globalTick)));
        Require(setup.data.empty());
    }
    if (hex(latch))
        Require(
            config::FeatureSetupOf(config::LatchCommand, values(config::LatchCommand, {latchText}))
                .data ==
            std::vector<std::uint8_t>{static_cast<std::uint8_t>(codec::HexFieldValue(latch))});
    Require(Converts([&] { values(config::PwmTickCommand, {tickText}); }) ==
            DecimalOf(tableTick).has_value());

    // The rows read are those that fit the table; a bad one among them stops the build.
    const auto fits = [&](std::size_t entries) {
        bool all = DecimalOf(tableTick) && (rows.empty() || DecimalOf(count));
        for (std::size_t k = 0; k < std::min(rows.size(), entries); ++k)
            all = all && DecimalOf(rows[k].left) && DecimalOf(rows[k].right);
        return all;
    };
    try {
        const config::PwmTable pwm = config::PwmTableFrom(tableTick, rows, count);
        Require(fits(config::PwmTableChannels));
        RequireTable(pwm, config::PwmTableLines(pwm, rows.size()), rows, tableTick, count, true);
    } catch (const codec::ConversionError&) {
        Require(!fits(config::PwmTableChannels));
    }
    try {
        const config::MapTable map = config::MapTableFrom(tableTick, rows, count);
        Require(fits(config::MapTableOperations));
        RequireTable(map, config::MapTableLines(map, rows.size()), rows, tableTick, count, false);
    } catch (const codec::ConversionError&) {
        Require(!fits(config::MapTableOperations));
    }
    return 0;
}
