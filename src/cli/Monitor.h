#pragma once

#include "board/MonitorSample.h"
#include "device/DeviceLibrary.h"
#include "files/UserFiles.h"

#include <cstdint>
#include <ostream>
#include <string>

// The live monitor on the command line: samples at a fixed interval, one line each.
namespace cli {

struct MonitorChoice {
    board::MonitorChoice reads;
    std::uint64_t count = 0; // 0: until interrupted
    std::uint32_t intervalMs = 100;
    bool json = false;     // JSON Lines; otherwise CSV with a header line
    bool hex = false;      // CSV values in hex
    bool progress = false; // the samples taken and the rate on one updating line of err
};

struct MonitorOutcome {
    device::ResultCode firstFailure = 0; // of a read; the run went on past it
    bool boardGone = false;
    std::string outputFailure; // the output or the VCD file could not be written
};

// Runs until count samples, an interrupt (SIGINT, SIGTERM, within a few milliseconds at any
// interval), an output that cannot be written or a board that is gone. A read that fails does
// not end the run: its group is written as not read (an empty CSV cell, null, x in the VCD)
// and each failure is said once on err. What was written stays written; vcd, open, is
// written as a Value Change Dump and closed.
MonitorOutcome RunMonitor(device::DeviceLibrary& library, const MonitorChoice& choice,
                          std::uint32_t dioByteCount, std::uint32_t counterBlockCount,
                          std::ostream& out, std::ostream& err, files::OutputStream* vcd = nullptr);

} // namespace cli
