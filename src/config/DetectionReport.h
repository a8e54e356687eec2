#pragma once

#include "device/VendorRequests.h"

#include <cstdint>
#include <string>
#include <vector>

// The card detection's findings and the report that the detection memo shows of them.
namespace config {

// What one detection found out about the attached board.
struct DetectionFacts {
    std::uint32_t mask = 0;   // GetDevices: bit n set, board n attached
    std::uint32_t result = 0; // QueryDeviceInfo's result: 0 when exactly one board answers
    // The rest is known only when result is 0.
    std::uint16_t productId = 0;
    std::string name;
    std::uint16_t productWord = 0; // the EEPROM word at address 3; 0 when it did not arrive
    device::vendor::IdentityBytes identity{}; // 0 where they did not arrive
    std::uint32_t dioByteCount = 0;
    std::uint32_t counterBlockCount = 0;

    bool found() const { return result == 0; }
    bool compatible() const { return found() && device::vendor::IsTrevalonIdentity(identity); }
};

// The memo's lines: for a failed detection the two error lines (added below what the memo
// holds, after clearing it when no board is attached); otherwise the report that replaces
// the memo's text.
std::vector<std::string> DetectionReportLines(const DetectionFacts& facts);

// The lines joined by a single carriage return, as the memo takes its whole text.
std::string DetectionReportText(const std::vector<std::string>& lines);

} // namespace config
