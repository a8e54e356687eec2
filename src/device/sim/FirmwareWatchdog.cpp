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

#include "config/DefLayout.h"

#include <algorithm>

namespace device::sim {

namespace {

constexpr std::uint16_t kRamOnly = 0;
constexpr std::uint16_t kRamAndEeprom = 1;

} // namespace

std::vector<std::uint8_t> FirmwareModel::watchdogSetupLocked() const {
    const config::DefLayout layout = config::DefLayoutOf(pnp_);
    std::vector<std::uint8_t> setup(layout.wdgImageSize());
    std::copy_n(defImage_.begin() + config::DefLayout::WatchdogSeconds, 2,
                setup.begin() + config::DefLayout::WdgImageSeconds);
    std::copy_n(defImage_.begin() + static_cast<std::ptrdiff_t>(layout.wdgIo()), layout.io.size,
                setup.begin() + config::DefLayout::WdgImageIo);
    return setup;
}

bool FirmwareModel::watchdogSetupStoredLocked() const {
    const std::vector<std::uint8_t> record = defRecordLocked();
    const auto stored = eeprom_.begin() + vendor::DefTableAddress;
    if (stored[0] != record[0])
        return false;
    const config::DefLayout layout = config::DefLayoutOf(pnp_);
    const auto same = [&](std::size_t imageOffset, std::size_t count) {
        const std::size_t at = config::DefLayout::RecordHeader + imageOffset;
        return at + count <= record.size() &&
               std::equal(record.begin() + at, record.begin() + at + count, stored + at);
    };
    return same(config::DefLayout::WatchdogSeconds, 2) && same(layout.wdgIo(), layout.io.size);
}

ResultCode FirmwareModel::readWatchdog(const ControlSetup&, std::span<std::uint8_t> data,
                                       std::uint32_t& received) {
    const std::vector<std::uint8_t> setup = watchdogSetupLocked();
    const bool running = setup[config::DefLayout::WdgImageSeconds] != 0 ||
                         setup[config::DefLayout::WdgImageSeconds + 1] != 0;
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
    if (stored[0] != record[0]) {
        std::copy(record.begin(), record.end(), stored);
        return result::Success;
    }
    const config::DefLayout layout = config::DefLayoutOf(pnp_);
    const auto copy = [&](std::size_t imageOffset, std::size_t count) {
        const std::size_t at = config::DefLayout::RecordHeader + imageOffset;
        const std::size_t end = std::min(at + count, record.size());
        if (at < end)
            std::copy(record.begin() + at, record.begin() + end, stored + at);
    };
    copy(config::DefLayout::WatchdogSeconds, 2);
    copy(layout.wdgIo(), layout.io.size);
    return result::Success;
}

} // namespace device::sim
