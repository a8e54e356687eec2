// The watchdog setup request. Its setup is the board's WDG image: the timeout in seconds,
// then the I/O state the watchdog puts out when it expires. The number of setup bytes is
// kept in EEPROM at WatchdogLengthAddress for the host to read.
//   WatchdogRequest, write, wValue and wIndex 0: loads the setup into RAM.
//   WatchdogRequest, write, wValue and wIndex 1: loads it and stores it in the DEF table in
//     EEPROM as well, so that it holds from the next power-on.
//   WatchdogRequest, read: three status bytes, then the setup in RAM: the state (0 disabled,
//     1 running), 1 when the DEF table in EEPROM holds the same setup (else 0), and the
//     number of setup bytes that follow.
// The firmware restarts the watchdog at every request, so the host never sees it expire.

#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <algorithm>

namespace device::sim {

namespace {

constexpr std::uint16_t kRamOnly = 0;
constexpr std::uint16_t kRamAndEeprom = 1;

} // namespace

std::vector<std::uint8_t> FirmwareModel::watchdogSetupLocked() const {
    const auto seconds = record_.begin() + DefRecordLayout::WatchdogSeconds;
    const auto io = record_.begin() + static_cast<std::ptrdiff_t>(layout_.watchdogIo());
    std::vector<std::uint8_t> setup(seconds, seconds + 2);
    setup.insert(setup.end(), io, io + static_cast<std::ptrdiff_t>(layout_.io.size));
    return setup;
}

// The DEF table in EEPROM is a copy of the record, at the same offsets.
bool FirmwareModel::watchdogSetupStoredLocked() const {
    const std::vector<std::uint8_t> record = defRecordLocked();
    const auto stored = eeprom_.begin() + vendor::DefTableAddress;
    if (stored[DefRecordLayout::Length] != record[DefRecordLayout::Length])
        return false;
    const auto same = [&](std::size_t at, std::size_t count) {
        return at + count <= record.size() &&
               std::equal(record.begin() + at, record.begin() + at + count, stored + at);
    };
    return same(DefRecordLayout::WatchdogSeconds, 2) && same(layout_.watchdogIo(), layout_.io.size);
}

ResultCode FirmwareModel::readWatchdog(const ControlSetup&, std::span<std::uint8_t> data,
                                       std::uint32_t& received) {
    const std::vector<std::uint8_t> setup = watchdogSetupLocked();
    const bool running = setup[0] != 0 || setup[1] != 0;
    std::vector<std::uint8_t> reply = {
        static_cast<std::uint8_t>(running ? 1 : 0),
        static_cast<std::uint8_t>(watchdogSetupStoredLocked() ? 1 : 0),
        static_cast<std::uint8_t>(std::min<std::size_t>(setup.size(), 0xFF))};
    reply.insert(reply.end(), setup.begin(), setup.end());
    received = deliver(reply, data);
    return result::Success;
}

ResultCode FirmwareModel::writeWatchdog(const ControlSetup& setup,
                                        std::span<const std::uint8_t> data) {
    if (setup.value != kRamOnly && setup.value != kRamAndEeprom)
        return result::GeneralFailure;
    if (const ResultCode code = loadWdgImage(data); code != result::Success)
        return code;
    if (setup.value == kRamOnly)
        return result::Success;
    // Into the stored DEF table: only the watchdog's part when the table is the board's own,
    // else the whole record, so that the table is never half of one layout.
    const std::vector<std::uint8_t> record = defRecordLocked();
    const auto stored = eeprom_.begin() + vendor::DefTableAddress;
    if (stored[DefRecordLayout::Length] != record[DefRecordLayout::Length]) {
        std::copy(record.begin(), record.end(), stored);
        return result::Success;
    }
    const auto copy = [&](std::size_t at, std::size_t count) {
        const std::size_t end = std::min(at + count, record.size());
        if (at < end)
            std::copy(record.begin() + at, record.begin() + end, stored + at);
    };
    copy(DefRecordLayout::WatchdogSeconds, 2);
    copy(layout_.watchdogIo(), layout_.io.size);
    return result::Success;
}

} // namespace device::sim
