#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace config {

// What the editors of the DEF record show: the texts of the edits, the check boxes and each
// counter's mode. Reading the board's record fills it; the DEF and WDG images are built from
// it. Each text is in the number form of its field (hex or decimal).

// A PWM channel (bit index, invert, duty cycle) or a MAP operation (source bit, invert,
// destination bit), as its row of editors holds it; decimal. A new row shows these texts.
struct BitRowTexts {
    std::string left = "0";
    bool invert = false;
    std::string right = "100";

    bool operator==(const BitRowTexts&) const = default;
};

struct CounterTexts {
    // The 8254 counter mode, 0 to 7; the mode combo offers 0 to 5 only.
    int mode = 0;
    bool load = false;
    std::string loadValue = "0000"; // hex, 16 bits

    bool operator==(const CounterTexts&) const = default;
};

using CounterBlockTexts = std::array<CounterTexts, 3>;

// One I/O record: the power-on state (DEF page) or the watchdog's state (WDG page).
struct IoStructTexts {
    std::vector<std::string> adc, dioCon, dio; // hex bytes
    std::vector<CounterBlockTexts> ctr;
    std::vector<std::string> dac; // hex words
    // hex; only in the record when there are dac words, so a read without them leaves it out
    std::optional<std::string> dacRange;

    bool operator==(const IoStructTexts&) const = default;
};

struct DefEditorTexts {
    std::string globalTick = "0", wdgSeconds = "0000";         // hex words
    std::string debTick = "0", debTime = "0", latchTick = "0"; // hex bytes
    std::string pwmTick = "200";                               // decimal, like the rest
    std::vector<BitRowTexts> pwm;
    std::string pwmCount = "8", mapTick = "200";
    std::vector<BitRowTexts> map;
    std::string mapCount = "1";
    IoStructTexts defIo, wdgIo;

    bool operator==(const DefEditorTexts&) const = default;
};

} // namespace config
