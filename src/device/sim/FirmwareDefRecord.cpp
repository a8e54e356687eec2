// The PNP table and the DEF record: the record read whole, the DEF image that replaces it
// from the global tick on, and the WDG image that replaces the watchdog's part of it.

#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include <algorithm>

namespace device::sim {

namespace {

void PutWord(std::vector<std::uint8_t>& record, std::size_t at, std::uint16_t value) {
    record[at] = static_cast<std::uint8_t>(value);
    record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// An 8254 control word: counter j, low byte then high byte, the mode, binary counting.
std::uint8_t ControlWord(std::size_t counter, std::size_t mode) {
    return static_cast<std::uint8_t>(counter << 6 | 0x30 | mode << 1);
}

} // namespace

PnpTable FirmwareModel::DefaultPnpTable(const BoardDescription& description) {
    const auto byte = [](std::uint32_t count) {
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 0xFF));
    };
    const std::uint32_t dioBits = description.dioByteCount * 8;
    PnpTable pnp;
    pnp.revisionMinor = 0x05;
    pnp.revisionMajor = 0x02;
    pnp.adcBytes = 2;
    pnp.dioControlBytes = 1;
    pnp.dioBytes = byte(description.dioByteCount);
    pnp.counterBlocks = byte(description.counterBlockCount);
    pnp.dacWords = 2;
    pnp.debSupport = 0xFF;
    pnp.latchSupport = 0xFF;
    pnp.pwmChannels = 8;
    pnp.mapOperations = 32;
    pnp.mapHighestSource = byte(dioBits == 0 ? 0 : dioBits - 1);
    pnp.mapHighestDestination = pnp.mapHighestSource;
    return pnp;
}

std::vector<std::uint8_t> FirmwareModel::FactoryRecord(const PnpTable& pnp) {
    const DefRecordLayout layout(pnp);
    std::vector<std::uint8_t> record(layout.size(), 0);
    // The length byte cannot count past 0xFE: a longer record is reported cut there.
    record[DefRecordLayout::Length] =
        static_cast<std::uint8_t>(std::min<std::size_t>(record.size() - 1, 0xFE));
    record[DefRecordLayout::Revision] = DefRecordRevision;
    PutWord(record, DefRecordLayout::GlobalTick, 0xFB4F); // 10 kHz
    record[DefRecordLayout::DebTick] = 0x0A;
    record[DefRecordLayout::DebTime] = 0x64;
    record[DefRecordLayout::LatchTick] = 0x10;
    record[DefRecordLayout::PwmTick] = 200;
    for (std::size_t i = 0; i < layout.pwmChannels; ++i) {
        record[layout.pwmChannel(i)] = static_cast<std::uint8_t>(i & 0x7F);
        record[layout.pwmChannel(i) + 1] = 50;
    }
    record[layout.mapTick()] = 200;
    // Each operation copies one input bit to the next byte's bit, none of them active yet.
    const std::size_t bits = std::size_t{pnp.mapHighestDestination} + 1;
    for (std::size_t i = 0; i < layout.mapOperations; ++i) {
        record[layout.mapOperation(i)] = static_cast<std::uint8_t>(i % bits);
        record[layout.mapOperation(i) + 1] = static_cast<std::uint8_t>(((i + 8) % bits) & 0x7F);
    }
    // Every counter a square wave (mode 3), with nothing to load.
    for (const std::size_t io : {layout.powerOnIo(), layout.watchdogIo()}) {
        for (std::size_t block = 0; block < pnp.counterBlocks; ++block) {
            for (std::size_t j = 0; j < IoRecordLayout::CountersPerBlock; ++j)
                record[io + layout.io.counter(block, j)] = ControlWord(j, 3);
        }
    }
    return record;
}

std::vector<std::uint8_t> FirmwareModel::FactoryDefImage(const PnpTable& pnp) {
    const std::vector<std::uint8_t> record = FactoryRecord(pnp);
    return {record.begin() + DefRecordLayout::ImageStart, record.end()};
}

std::vector<std::uint8_t> FirmwareModel::defImage() const {
    std::lock_guard lock(mutex_);
    return imageLocked();
}

std::vector<std::uint8_t> FirmwareModel::imageLocked() const {
    return {record_.begin() + DefRecordLayout::ImageStart, record_.end()};
}

std::vector<std::uint8_t> FirmwareModel::defRecord() const {
    std::lock_guard lock(mutex_);
    return defRecordLocked();
}

std::vector<std::uint8_t> FirmwareModel::defRecordLocked() const {
    const std::size_t reported = std::size_t{record_[DefRecordLayout::Length]} + 1;
    return {record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(reported)};
}

// Both tables go out length byte first, as much of them as the host asks for.
ResultCode FirmwareModel::readPnp(const ControlSetup&, std::span<std::uint8_t> data,
                                  std::uint32_t& received) {
    received = deliver(pnp_.reply(), data);
    return result::Success;
}

ResultCode FirmwareModel::readDefRecord(const ControlSetup&, std::span<std::uint8_t> data,
                                        std::uint32_t& received) {
    received = deliver(defRecordLocked(), data);
    return result::Success;
}

ResultCode FirmwareModel::writeDef(const ControlSetup& setup, std::span<const std::uint8_t> data) {
    switch (setup.index) {
    case vendor::DefImageIndex:
        return loadDefImage(data);
    case vendor::WdgImageIndex:
        return loadWdgImage(data);
    default:
        return featureCommand(setup, data);
    }
}

// An image of another length than the board's own layout is refused whole.
ResultCode FirmwareModel::loadDefImage(std::span<const std::uint8_t> data) {
    if (data.size() != layout_.imageSize())
        return result::GeneralFailure;
    std::copy(data.begin(), data.end(), record_.begin() + DefRecordLayout::ImageStart);
    return result::Success;
}

// The timeout, then the watchdog's I/O record.
ResultCode FirmwareModel::loadWdgImage(std::span<const std::uint8_t> data) {
    if (data.size() != layout_.wdgImageSize())
        return result::GeneralFailure;
    std::copy_n(data.begin(), 2, record_.begin() + DefRecordLayout::WatchdogSeconds);
    std::copy(data.begin() + 2, data.end(),
              record_.begin() + static_cast<std::ptrdiff_t>(layout_.watchdogIo()));
    return result::Success;
}

} // namespace device::sim
