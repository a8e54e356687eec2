#pragma once

#include "DeviceLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace device {

// How the counter tools group looks after a detection.
enum class CounterPanelChange {
    Unchanged,              // incompatible firmware or failed detection
    EnableWithWindowFont,   // compatible, with counter blocks: normal text colour
    EnableKeepOwnFont,      // compatible, no counter blocks: the text keeps its colour
};

struct DetectionOutcome {
    // QueryDeviceInfo failed: clear the memo first when clearMemo, then append lines.
    // Otherwise the memo's whole text becomes report.
    bool failed = false;
    bool clearMemo = false;
    std::vector<std::string> lines;
    std::string report;  // the report lines joined by CR
    int tag = 1;         // the detection timer's Tag afterwards: 0 idle, 1 detect again
    CounterPanelChange counterPanel = CounterPanelChange::Unchanged;
};

// One detection of the attached board and check of its firmware. The two counts are the
// window's fields, handed to QueryDeviceInfo as its outputs.
DetectionOutcome DetectCard(DeviceLibrary& library, std::uint32_t& dioByteCount,
                            std::uint32_t& counterBlockCount);

} // namespace device
