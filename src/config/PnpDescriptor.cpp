#include "PnpDescriptor.h"

#include <array>

namespace config {

PnpDescriptor PnpDescriptorFromReply(std::span<const std::uint8_t> reply) {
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

} // namespace config
