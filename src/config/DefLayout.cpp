/*
 * Turns the counts in a PNP descriptor into byte offsets by running sums, each part starting where
 * the one before it ends. Writer and reader of the DEF record both depend on this order.
 */
#include "DefLayout.h"

namespace config {

IoStructLayout IoStructLayoutOf(const PnpDescriptor& pnp) {
    IoStructLayout io;
    io.adc = 0;
    io.dioCon = io.adc + pnp.ADCBytes;
    io.dio = io.dioCon + pnp.DIOConBytes;
    io.ctr = io.dio + pnp.DIOBytes;
    io.dac = io.ctr + IoStructLayout::CounterBlockBytes * pnp.CTRBlocks;
    io.dacRange = io.dac + 2 * std::size_t{pnp.DACWords};
    io.hasDacRange = pnp.DACWords != 0;
    io.size = io.dacRange + (io.hasDacRange ? 1 : 0);
    return io;
}

DefLayout DefLayoutOf(const PnpDescriptor& pnp) {
    DefLayout layout;
    layout.pwmChannels = pnp.PWMMaxChannels;
    layout.mapOperations = pnp.MAPMaxOps;
    layout.io = IoStructLayoutOf(pnp);
    return layout;
}

} // namespace config
