/*
 * Converts a PNP descriptor between its reply bytes and the struct, and describes the struct in
 * text lines. Both conversions place the fields by the same offsets from device::vendor::pnp, so a
 * descriptor made into a reply and read back compares equal. A field added to the struct needs its
 * line in both functions.
 */
#include "PnpDescriptor.h"

#include "codec/NumberText.h"
#include "device/VendorRequests.h"

namespace config {

PnpDescriptor PnpDescriptorFromReply(std::span<const std::uint8_t> reply) {
    namespace at = device::vendor::pnp;
    std::array<std::uint8_t, at::KeptBytes> bytes{};
    // Stops at the shorter of the two: a reply of 5 bytes fills bytes 0 to 4 and leaves the rest
    // 0, and bytes past KeptBytes are ignored.
    for (std::size_t n = 0; n < bytes.size() && n < reply.size(); ++n)
        bytes[n] = reply[n];
    PnpDescriptor d;
    d.RevMinor = bytes[at::RevMinor];
    d.RevMajor = bytes[at::RevMajor];
    d.ADCBytes = bytes[at::ADCBytes];
    d.DIOConBytes = bytes[at::DIOConBytes];
    d.DIOBytes = bytes[at::DIOBytes];
    d.CTRBlocks = bytes[at::CTRBlocks];
    d.DACWords = bytes[at::DACWords];
    d.DEBSupport = bytes[at::DEBSupport];
    d.LATCHSupport = bytes[at::LATCHSupport];
    d.PWMMaxChannels = bytes[at::PWMMaxChannels];
    d.MAPMaxOps = bytes[at::MAPMaxOps];
    d.MAPMaxSrcIdx = bytes[at::MAPMaxSrcIdx];
    d.MAPMaxDstIdx = bytes[at::MAPMaxDstIdx];
    return d;
}

std::array<std::uint8_t, 14> PnpDescriptorReply(const PnpDescriptor& d) {
    namespace at = device::vendor::pnp;
    // The array must have the 14 bytes of the return type, or the return below does not compile.
    std::array<std::uint8_t, at::KeptBytes> bytes{};
    // The length does not count its own byte: 14 - 1 = 13.
    bytes[0] = at::KeptBytes - 1;
    bytes[at::RevMinor] = d.RevMinor;
    bytes[at::RevMajor] = d.RevMajor;
    bytes[at::ADCBytes] = d.ADCBytes;
    bytes[at::DIOConBytes] = d.DIOConBytes;
    bytes[at::DIOBytes] = d.DIOBytes;
    bytes[at::CTRBlocks] = d.CTRBlocks;
    bytes[at::DACWords] = d.DACWords;
    bytes[at::DEBSupport] = d.DEBSupport;
    bytes[at::LATCHSupport] = d.LATCHSupport;
    bytes[at::PWMMaxChannels] = d.PWMMaxChannels;
    bytes[at::MAPMaxOps] = d.MAPMaxOps;
    bytes[at::MAPMaxSrcIdx] = d.MAPMaxSrcIdx;
    bytes[at::MAPMaxDstIdx] = d.MAPMaxDstIdx;
    return bytes;
}

std::vector<std::string> PnpDescriptionLines(const PnpDescriptor& d) {
    const auto count = [](unsigned value) { return std::to_string(value); };
    const auto hex = [](std::uint8_t value) { return codec::ToHex(value, 2); };
    // Only this exact value counts as support; any other, 1 included, is described as not
    // supported.
    constexpr std::uint8_t supported = 0xFF;

    std::vector<std::string> lines{"typedef struct /*IO_STRUCT_TYPE*/", "{"};
    // A part of size 0 is left out of the listing, as are the DIOCon, dio, CTR and dac members
    // below.
    if (d.ADCBytes != 0)
        lines.push_back("    BYTE  adc[" + count(d.ADCBytes) + "];");
    if (d.DIOConBytes != 0)
        lines.push_back("    BYTE  DIOCon[" + count(d.DIOConBytes) + "];");
    if (d.DIOBytes != 0)
        lines.push_back("    BYTE  dio[" + count(d.DIOBytes) + "];");
    // With 2 blocks the lines name CTR[2] and then CTR[0-1]. The test for 0 also keeps the
    // subtraction from wrapping round to a huge index.
    if (d.CTRBlocks != 0) {
        lines.push_back("    _8254 CTR[" + count(d.CTRBlocks) + "];");
        lines.push_back("    // CTR[0-" + count(d.CTRBlocks - 1u) +
                        "].ctr[0-2].{BYTE mode, flagload, LSB, MSB}");
    }
    // The range byte is listed only together with the DAC words.
    if (d.DACWords != 0) {
        lines.push_back("    WORD  dac[" + count(d.DACWords) + "];");
        lines.push_back("    BYTE  dacrange_refenabled;");
    }
    lines.push_back("}");
    lines.push_back("");
    // The major revision is printed first although RevMinor comes first in the struct. Revision
    // and limits are in hex, the sizes above in decimal.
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
