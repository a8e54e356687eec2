#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace config {

// The thirteen bytes of the board's PNP descriptor that the program keeps: the size of each
// part of the board's I/O record, its firmware revision and its feature limits.
struct PnpDescriptor {
    std::uint8_t RevMinor = 0;
    std::uint8_t RevMajor = 0;
    std::uint8_t ADCBytes = 0;
    std::uint8_t DIOConBytes = 0;
    std::uint8_t DIOBytes = 0;
    std::uint8_t CTRBlocks = 0;
    std::uint8_t DACWords = 0;
    std::uint8_t DEBSupport = 0;
    std::uint8_t LATCHSupport = 0;
    std::uint8_t PWMMaxChannels = 0;
    std::uint8_t MAPMaxOps = 0;
    std::uint8_t MAPMaxSrcIdx = 0;
    std::uint8_t MAPMaxDstIdx = 0;

    bool operator==(const PnpDescriptor&) const = default;
};

// Bytes 1 to 13 of a descriptor reply (byte 0 is its length); missing bytes read as 0.
PnpDescriptor PnpDescriptorFromReply(std::span<const std::uint8_t> reply);

// The descriptor as a board sends it: the length byte (13), then the thirteen bytes.
std::array<std::uint8_t, 14> PnpDescriptorReply(const PnpDescriptor& descriptor);

// The debug log's description of a descriptor: the I/O record's members, the revision, DEB
// and LATCH support and the PWM and MAP limits.
std::vector<std::string> PnpDescriptionLines(const PnpDescriptor& descriptor);

} // namespace config
