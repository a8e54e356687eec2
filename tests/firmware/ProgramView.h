#pragma once

// What the program makes of a simulated board's PNP table: its own reading of the board's
// reply. The firmware tests hold the board's layout against the program's with it.

#include "config/PnpDescriptor.h"
#include "device/sim/FirmwareRecord.h"

inline config::PnpDescriptor ProgramsDescriptor(const device::sim::PnpTable& pnp) {
    return config::PnpDescriptorFromReply(pnp.reply());
}
