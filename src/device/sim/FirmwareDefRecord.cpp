#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include "config/DefLayout.h"

#include <algorithm>

namespace device::sim {

config::PnpDescriptor FirmwareModel::DefaultDescriptor(const BoardDescription& description) {
    config::PnpDescriptor d;
    d.RevMinor = 0x05;
    d.RevMajor = 0x02;
    d.DIOConBytes = 1;
    d.DIOBytes = static_cast<std::uint8_t>(description.dioByteCount);
    d.CTRBlocks = static_cast<std::uint8_t>(description.counterBlockCount);
    d.DEBSupport = 0xFF;
    d.LATCHSupport = 0xFF;
    d.PWMMaxChannels = 4;
    d.MAPMaxOps = 8;
    d.MAPMaxSrcIdx = 31;
    d.MAPMaxDstIdx = 31;
    return d;
}

std::vector<std::uint8_t> FirmwareModel::FactoryDefImage(const config::PnpDescriptor& descriptor) {
    const config::DefLayout layout = config::DefLayoutOf(descriptor);
    std::vector<std::uint8_t> image(layout.size(), 0);
    auto word = [&](std::size_t at, std::uint16_t value) {
        image[at] = static_cast<std::uint8_t>(value);
        image[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    word(config::DefLayout::GlobalTick, 0xFB4F); // 10 kHz
    image[config::DefLayout::DebTick] = 0x0A;
    image[config::DefLayout::DebTime] = 0x64;
    image[config::DefLayout::LatchTick] = 0x10;
    image[config::DefLayout::PwmTick] = 200;
    for (std::size_t i = 0; i < layout.pwmChannels; ++i) {
        image[layout.pwmEntry(i)] = static_cast<std::uint8_t>(i & 0x7F);
        image[layout.pwmEntry(i) + 1] = 50;
    }
    image[layout.mapTick()] = 200;
    for (std::size_t i = 0; i < layout.mapOperations; ++i) {
        image[layout.mapEntry(i)] = static_cast<std::uint8_t>(i);
        image[layout.mapEntry(i) + 1] = static_cast<std::uint8_t>((i + 8) & 0x7F);
    }
    // Every counter in mode 3, a square wave, with nothing to load.
    for (const std::size_t io : {layout.defIo(), layout.wdgIo()}) {
        for (std::size_t block = 0; block < descriptor.CTRBlocks; ++block) {
            for (std::size_t counter = 0; counter < 3; ++counter) {
                const std::size_t at = io + layout.io.ctr +
                                       config::IoStructLayout::CounterBlockBytes * block +
                                       config::IoStructLayout::CounterBytes * counter;
                image[at] = static_cast<std::uint8_t>(counter * 64 + 0x30 + 3 * 2);
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> FirmwareModel::defRecord() const {
    std::lock_guard lock(mutex_);
    return defRecordLocked();
}

std::vector<std::uint8_t> FirmwareModel::defRecordLocked() const {
    // The length byte cannot count past 0xFE: a longer image is cut there.
    const std::size_t imageBytes = std::min<std::size_t>(defImage_.size(), 0xFE - 1);
    std::vector<std::uint8_t> record(2 + imageBytes);
    record[0] = static_cast<std::uint8_t>(imageBytes + 1);
    record[1] = DefRecordRevision;
    std::copy_n(defImage_.begin(), imageBytes, record.begin() + 2);
    return record;
}

// The descriptor and the DEF record are not modelled yet: their requests stall.
ResultCode FirmwareModel::readPnp(const ControlSetup&, std::span<std::uint8_t> data,
                                  std::uint32_t& received) {
    // Length first, then the thirteen fields in their order.
    const std::uint8_t reply[] = {13,
                                  pnp_.RevMinor,
                                  pnp_.RevMajor,
                                  pnp_.ADCBytes,
                                  pnp_.DIOConBytes,
                                  pnp_.DIOBytes,
                                  pnp_.CTRBlocks,
                                  pnp_.DACWords,
                                  pnp_.DEBSupport,
                                  pnp_.LATCHSupport,
                                  pnp_.PWMMaxChannels,
                                  pnp_.MAPMaxOps,
                                  pnp_.MAPMaxSrcIdx,
                                  pnp_.MAPMaxDstIdx};
    const std::size_t count = std::min(data.size(), std::size(reply));
    std::copy_n(reply, count, data.begin());
    received = static_cast<std::uint32_t>(count);
    return result::Success;
}

ResultCode FirmwareModel::readDefRecord(const ControlSetup&, std::span<std::uint8_t>,
                                        std::uint32_t&) {
    return result::GeneralFailure;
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

ResultCode FirmwareModel::loadDefImage(std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

ResultCode FirmwareModel::loadWdgImage(std::span<const std::uint8_t>) {
    return result::GeneralFailure;
}

} // namespace device::sim
