/*
 * Builds and serves the board's configuration tables: the PNP descriptor and the DEF image laid
 * out from it. A board description becomes a descriptor, the descriptor determines the factory
 * image, and the model keeps both in pnp_ and defImage_. Host reads wrap the image in a record,
 * while host writes replace the whole image or just its watchdog part. The request handlers rely
 * on controlIn and controlOut having locked mutex_.
 */
#include "FirmwareModel.h"

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include "config/DefLayout.h"

#include <algorithm>

namespace device::sim {

// Counts too large for a one-byte field are capped at 255 instead of wrapping. The MAP limits are
// the highest bit number, not a count: 4 DIO bytes make 32 bits and a limit of 31, and a board
// without DIO gets 0 rather than an underflow.
config::PnpDescriptor FirmwareModel::DefaultDescriptor(const BoardDescription& description) {
    const auto byte = [](std::uint32_t count) {
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 0xFF));
    };
    const std::uint32_t dioBits = description.dioByteCount * 8;
    config::PnpDescriptor d;
    d.RevMinor = 0x05;
    d.RevMajor = 0x02;
    d.ADCBytes = 2;
    d.DIOConBytes = 1;
    d.DIOBytes = byte(description.dioByteCount);
    d.CTRBlocks = byte(description.counterBlockCount);
    d.DACWords = 2;
    d.DEBSupport = 0xFF;
    d.LATCHSupport = 0xFF;
    d.PWMMaxChannels = 8;
    d.MAPMaxOps = 32;
    d.MAPMaxSrcIdx = byte(dioBits == 0 ? 0 : dioBits - 1);
    d.MAPMaxDstIdx = d.MAPMaxSrcIdx;
    return d;
}

std::vector<std::uint8_t> FirmwareModel::FactoryDefImage(const config::PnpDescriptor& descriptor) {
    const config::DefLayout layout = config::DefLayoutOf(descriptor);
    std::vector<std::uint8_t> image(layout.size(), 0);
    // Stores the low byte first: 0xFB4F becomes 4F, then FB at the next offset.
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
    // Each operation copies one input bit to the next byte's bit, none of them active yet.
    const std::size_t bits = std::max<std::size_t>(descriptor.MAPMaxDstIdx + 1u, 1u);
    // With 32 bits, operation 0 copies bit 0 to bit 8, and operation 24 wraps round to copy bit 24
    // to bit 0.
    for (std::size_t i = 0; i < layout.mapOperations; ++i) {
        image[layout.mapEntry(i)] = static_cast<std::uint8_t>(i % bits);
        image[layout.mapEntry(i) + 1] = static_cast<std::uint8_t>(((i + 8) % bits) & 0x7F);
    }
    // Every counter in mode 3, a square wave, with nothing to load.
    for (const std::size_t io : {layout.defIo(), layout.wdgIo()}) {
        for (std::size_t block = 0; block < descriptor.CTRBlocks; ++block) {
            for (std::size_t counter = 0; counter < 3; ++counter) {
                // This is an 8254 control word: counter number in the top two bits, 0x30 for low
                // byte then high byte, mode in bits 1 to 3. Counters 0, 1 and 2 get 0x36, 0x76 and
                // 0xB6.
                image[io + layout.io.counter(block, counter)] =
                    static_cast<std::uint8_t>(counter * 64 + 0x30 + 3 * 2);
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> FirmwareModel::defRecord() const {
    std::lock_guard lock(mutex_);
    return defRecordLocked();
}

// Expects mutex_ to be held; a handler calling defRecord instead would lock the mutex twice.
std::vector<std::uint8_t> FirmwareModel::defRecordLocked() const {
    // The length byte cannot count past 0xFE: a longer image is cut there.
    const std::size_t imageBytes = std::min<std::size_t>(defImage_.size(), 0xFE - 1);
    std::vector<std::uint8_t> record(2 + imageBytes);
    // The length counts the revision byte but not itself: a 100-byte image gives 101, in a record
    // of 102 bytes.
    record[0] = static_cast<std::uint8_t>(imageBytes + 1);
    record[1] = DefRecordRevision;
    std::copy_n(defImage_.begin(), imageBytes, record.begin() + 2);
    return record;
}

// Both tables go out length byte first, as much of them as the host asks for.
ResultCode FirmwareModel::readPnp(const ControlSetup&, std::span<std::uint8_t> data,
                                  std::uint32_t& received) {
    received = deliver(config::PnpDescriptorReply(pnp_), data);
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
    if (data.size() != defImage_.size())
        return result::GeneralFailure;
    std::copy(data.begin(), data.end(), defImage_.begin());
    return result::Success;
}

// Overlays the timeout and the watchdog's I/O state on defImage_ and leaves the rest alone. The
// length is checked before anything is copied, so a refused image changes nothing. writeWatchdog
// loads its setup through here too.
ResultCode FirmwareModel::loadWdgImage(std::span<const std::uint8_t> data) {
    const config::DefLayout layout = config::DefLayoutOf(pnp_);
    if (data.size() != layout.wdgImageSize())
        return result::GeneralFailure;
    const auto seconds = data.subspan(config::DefLayout::WdgImageSeconds, 2);
    std::copy(seconds.begin(), seconds.end(),
              defImage_.begin() + config::DefLayout::WatchdogSeconds);
    const auto io = data.subspan(config::DefLayout::WdgImageIo);
    std::copy(io.begin(), io.end(), defImage_.begin() + layout.wdgIo());
    return result::Success;
}

} // namespace device::sim
