/*
 * Checks how a counter number and a mode are packed into one control byte: the number goes into
 * the top two bits, the mode starts at bit 1, and the bits of 0x30 are set in each result.
 */
#include "config/CounterControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct ControlRow {
    const char* name;
    std::int32_t counter, mode;
    std::uint8_t controlByte;
};

class CounterControlByteTest : public testing::TestWithParam<ControlRow> {};

TEST_P(CounterControlByteTest, CounterModeBothBytesBinary) {
    EXPECT_EQ(config::CounterControlByte(GetParam().counter, GetParam().mode),
              GetParam().controlByte);
}

// Counter 2 with mode 3 gives 0x80 | 0x30 | 0x06 = 0xB6. Mode 8 lands on 0x10, which 0x30 already
// contains, so the byte stays 0x30; adding the parts instead would give 0x40.
INSTANTIATE_TEST_SUITE_P(
    Rows, CounterControlByteTest,
    testing::Values(ControlRow{"Defaults", 0, 2, 0x34}, ControlRow{"Counter2Mode3", 2, 3, 0xB6},
                    ControlRow{"Counter1Mode0", 1, 0, 0x70},
                    ControlRow{"Counter2Mode5", 2, 5, 0xBA},
                    // Not range-checked: the low eight bits of whatever the inputs give.
                    ControlRow{"Counter3IsTheReadBackSelect", 3, 1, 0xF2},
                    ControlRow{"Counter4WrapsToCounter0", 4, 1, 0x32},
                    ControlRow{"Mode8OverlapsTheAccessBits", 0, 8, 0x30},
                    ControlRow{"NegativeCounter", -1, 0, 0xF0},
                    ControlRow{"ExtremeInputsDoNotOverflow",
                               std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), 0xFE}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
