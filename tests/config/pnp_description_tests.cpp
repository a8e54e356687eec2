/*
 * Checks the text lines that PnpDescriptionLines makes of a descriptor and the reply bytes that
 * PnpDescriptorReply makes of one. The first test is a table: each row pairs a descriptor with its
 * complete list of lines, built by joining the struct part with the lines that tail derives from
 * the revision, the support flags and the limits. The second test takes a descriptor to bytes and
 * back and expects the same values again.
 */
#include "config/PnpDescriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {

// The label and its blanks, so that the widths are checked apart from the texts.
std::string padded(const std::string& label, std::size_t width) {
    // The label must not be longer than width: the subtraction is unsigned, so it would wrap to a
    // huge count and the string constructor would throw. "PWM MAX Channels" has 16 characters and
    // gets 7 blanks to reach column 23.
    return label + std::string(width - label.size(), ' ');
}

// The lines after the closing brace for a descriptor with these limits.
Lines tail(const std::string& revision, bool deb, bool latch, const std::string& limits) {
    // limits holds two hex digits for each limit, in the order of the last four lines: "0C205FA0"
    // stands for 12 channels, 32 operations, 0x5F = 95 and 0xA0.
    return {"",
            padded("Revision:", 23) + revision,
            deb ? "Supports DEBounce   " : "Does not support DEBounce",
            latch ? "Supports LATCH   " : "Does not support LATCH",
            padded("PWM MAX Channels", 23) + limits.substr(0, 2),
            padded("MAP MAX Operations", 23) + limits.substr(2, 2),
            padded("MAP MAX bit src idx", 23) + limits.substr(4, 2),
            padded("MAP MAX bit dst idx", 23) + limits.substr(6, 2)};
}

Lines joined(Lines head, const Lines& rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

} // namespace

TEST(PnpDescription, MemberLinesRevisionSupportAndLimits) {
    struct Row {
        const char* name;
        config::PnpDescriptor descriptor;
        Lines expected;
    };
    config::PnpDescriptor full;
    full.RevMinor = 0x05;
    full.RevMajor = 0x02;
    full.ADCBytes = 2;
    full.DIOConBytes = 4;
    full.DIOBytes = 12;
    full.CTRBlocks = 3;
    full.DACWords = 16;
    full.DEBSupport = 0xFF;
    full.LATCHSupport = 0xFF;
    full.PWMMaxChannels = 12;
    // 32 tells the two bases apart: as a limit it has to show as 20.
    full.MAPMaxOps = 32;
    full.MAPMaxSrcIdx = 95;
    full.MAPMaxDstIdx = 0xA0;

    config::PnpDescriptor dioOnly;
    dioOnly.DIOBytes = 3;
    config::PnpDescriptor oneBlock;
    oneBlock.CTRBlocks = 1;
    oneBlock.DEBSupport = 0x01; // only 0xFF counts as support
    oneBlock.LATCHSupport = 0xFE;

    const Row rows[] = {
        {"all counts 0: the frame and the limits only",
         {},
         joined({"typedef struct /*IO_STRUCT_TYPE*/", "{", "}"},
                tail("00.00", false, false, "00000000"))},
        {"every member, counts in decimal and limits in hex, major revision first", full,
         joined({"typedef struct /*IO_STRUCT_TYPE*/", "{", "    BYTE  adc[2];",
                 "    BYTE  DIOCon[4];", "    BYTE  dio[12];", "    _8254 CTR[3];",
                 "    // CTR[0-2].ctr[0-2].{BYTE mode, flagload, LSB, MSB}", "    WORD  dac[16];",
                 "    BYTE  dacrange_refenabled;", "}"},
                tail("02.05", true, true, "0C205FA0"))},
        {"only the dio count", dioOnly,
         joined({"typedef struct /*IO_STRUCT_TYPE*/", "{", "    BYTE  dio[3];", "}"},
                tail("00.00", false, false, "00000000"))},
        {"one counter block is the range 0-0", oneBlock,
         joined({"typedef struct /*IO_STRUCT_TYPE*/", "{", "    _8254 CTR[1];",
                 "    // CTR[0-0].ctr[0-2].{BYTE mode, flagload, LSB, MSB}", "}"},
                tail("00.00", false, false, "00000000"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(config::PnpDescriptionLines(row.descriptor), row.expected);
    }
}

TEST(PnpDescription, TheBoardsReplyReadsBackAsTheSameDescriptor) {
    config::PnpDescriptor d;
    // Each field gets its own position in the reply as its value, so two swapped fields cannot go
    // unnoticed: byte n has to hold n.
    d.RevMinor = 1;
    d.RevMajor = 2;
    d.ADCBytes = 3;
    d.DIOConBytes = 4;
    d.DIOBytes = 5;
    d.CTRBlocks = 6;
    d.DACWords = 7;
    d.DEBSupport = 8;
    d.LATCHSupport = 9;
    d.PWMMaxChannels = 10;
    d.MAPMaxOps = 11;
    d.MAPMaxSrcIdx = 12;
    d.MAPMaxDstIdx = 13;
    const auto reply = config::PnpDescriptorReply(d);
    EXPECT_EQ(reply[0], 13) << "the length byte counts the bytes that follow";
    for (std::size_t n = 1; n < reply.size(); ++n)
        EXPECT_EQ(reply[n], n) << "byte " << n;
    EXPECT_EQ(config::PnpDescriptorFromReply(reply), d);
}
