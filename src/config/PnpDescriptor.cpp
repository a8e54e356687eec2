/*
 * Maps a 14-byte descriptor reply to named fields and back, and describes those fields as lines of
 * text. The two conversions depend on the same byte order, so a field moved in one has to move in
 * the other for a descriptor to survive the round trip. The description takes only the fields,
 * never the raw reply.
 */
#include "PnpDescriptor.h"

#include "codec/NumberText.h"

namespace config {

PnpDescriptor PnpDescriptorFromReply(std::span<const std::uint8_t> reply) {
    // Starting from zeros and stopping at the shorter of the two lengths lets a reply of any size
    // through: missing bytes stay 0 and bytes past the fourteenth are ignored. Byte 0 is copied
    // but not compared with the real length.
    std::array<std::uint8_t, 14> bytes{};
    for (std::size_t n = 0; n < bytes.size() && n < reply.size(); ++n)
        bytes[n] = reply[n];
    PnpDescriptor d;
    d.RevMinor = bytes[1];
    d.RevMajor = bytes[2];
    d.ADCBytes = bytes[3];
    d.DIOConBytes = bytes[4];
    d.DIOBytes = bytes[5];
    d.CTRBlocks = bytes[6];
    d.DACWords = bytes[7];
    d.DEBSupport = bytes[8];
    d.LATCHSupport = bytes[9];
    d.PWMMaxChannels = bytes[10];
    d.MAPMaxOps = bytes[11];
    d.MAPMaxSrcIdx = bytes[12];
    d.MAPMaxDstIdx = bytes[13];
    return d;
}

std::array<std::uint8_t, 14> PnpDescriptorReply(const PnpDescriptor& d) {
    // The 13 counts the bytes after it, not itself. The position of each field here is the index
    // it is read from above.
    return {13,
            d.RevMinor,
            d.RevMajor,
            d.ADCBytes,
            d.DIOConBytes,
            d.DIOBytes,
            d.CTRBlocks,
            d.DACWords,
            d.DEBSupport,
            d.LATCHSupport,
            d.PWMMaxChannels,
            d.MAPMaxOps,
            d.MAPMaxSrcIdx,
            d.MAPMaxDstIdx};
}

std::vector<std::string> PnpDescriptionLines(const PnpDescriptor& d) {
    const auto count = [](unsigned value) { return std::to_string(value); };
    // Sizes are written in decimal, while the revision and the limits are in hex: a major byte of
    // 1 and a minor byte of 16 read as "01.10".
    const auto hex = [](std::uint8_t value) { return codec::ToHex(value, 2); };
    // Support is an exact match with this value; any other, even 1, is reported as not supported.
    constexpr std::uint8_t supported = 0xFF;

    std::vector<std::string> lines{"typedef struct /*IO_STRUCT_TYPE*/", "{"};
    // A part of size 0 is left out of the record altogether, so no array of length 0 is listed.
    if (d.ADCBytes != 0)
        lines.push_back("    BYTE  adc[" + count(d.ADCBytes) + "];");
    if (d.DIOConBytes != 0)
        lines.push_back("    BYTE  DIOCon[" + count(d.DIOConBytes) + "];");
    if (d.DIOBytes != 0)
        lines.push_back("    BYTE  dio[" + count(d.DIOBytes) + "];");
    if (d.CTRBlocks != 0) {
        lines.push_back("    _8254 CTR[" + count(d.CTRBlocks) + "];");
        // Two blocks give "CTR[0-1]". The test for 0 above also keeps this unsigned subtraction
        // from wrapping to 4294967295.
        lines.push_back("    // CTR[0-" + count(d.CTRBlocks - 1u) +
                        "].ctr[0-2].{BYTE mode, flagload, LSB, MSB}");
    }
    if (d.DACWords != 0) {
        lines.push_back("    WORD  dac[" + count(d.DACWords) + "];");
        lines.push_back("    BYTE  dacrange_refenabled;");
    }
    lines.push_back("}");
    lines.push_back("");
    lines.push_back("Revision:              " + hex(d.RevMajor) + "." + hex(d.RevMinor));
    lines.push_back(d.DEBSupport == supported ? "Supports DEBounce   "
                                              : "Does not support DEBounce");
    lines.push_back(d.LATCHSupport == supported ? "Supports LATCH   " : "Does not support LATCH");
    lines.push_back("PWM MAX Channels       " + hex(d.PWMMaxChannels));
    lines.push_back("MAP MAX Operations     " + hex(d.MAPMaxOps));
    lines.push_back("MAP MAX bit src idx    " + hex(d.MAPMaxSrcIdx));
    lines.push_back("MAP MAX bit dst idx    " + hex(d.MAPMaxDstIdx));
    return lines;
}

} // namespace config
