/*
 * Turns the board's PNP figures into the reply bytes and into the offsets that place each part of
 * the I/O and DEF records.
 */
#include "FirmwareRecord.h"

namespace device::sim {

std::array<std::uint8_t, PnpTable::ReplySize> PnpTable::reply() const {
    // 13: the length byte does not count itself.
    return {static_cast<std::uint8_t>(ReplySize - 1),
            revisionMinor,
            revisionMajor,
            adcBytes,
            dioControlBytes,
            dioBytes,
            counterBlocks,
            dacWords,
            debSupport,
            latchSupport,
            pwmChannels,
            mapOperations,
            mapHighestSource,
            mapHighestDestination};
}

// Each offset builds on the one before, so the members' declaration order matters. Two counter
// blocks, for example, put dac 24 bytes after counters.
IoRecordLayout::IoRecordLayout(const PnpTable& pnp)
    : adc(0), dioControl(adc + pnp.adcBytes), dio(dioControl + pnp.dioControlBytes),
      counters(dio + pnp.dioBytes),
      dac(counters + std::size_t{pnp.counterBlocks} * CountersPerBlock * CounterSize),
      dacRange(dac + 2 * std::size_t{pnp.dacWords}), size(dacRange + (pnp.dacWords != 0 ? 1 : 0)) {}

DefRecordLayout::DefRecordLayout(const PnpTable& pnp)
    : pwmChannels(pnp.pwmChannels), mapOperations(pnp.mapOperations), io(pnp) {}

} // namespace device::sim
