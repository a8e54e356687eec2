// The PNP descriptor and DEF record parses, fed any descriptor reply and any DEF record.
// Input: one byte n, then n bytes of descriptor reply (fewer when the input ends), then a
// byte for the decimal separator, then the DEF record reply (the rest).
//
// Besides neither crashing nor reading outside a buffer, the parse must:
// - give every editor array exactly as many entries as the descriptor counts;
// - give editors that build back into the record's DEF and WDG images: the same bytes, zeros
//   where a record shorter than its layout ended, and a counter's mode byte and load flag in
//   their normal form.

#include "DefLayoutCap.h"

#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void RequireSized(const config::IoStructTexts& io, const config::PnpDescriptor& d) {
    Require(io.adc.size() == d.ADCBytes);
    Require(io.dioCon.size() == d.DIOConBytes);
    Require(io.dio.size() == d.DIOBytes);
    Require(io.ctr.size() == d.CTRBlocks);
    Require(io.dac.size() == d.DACWords);
    Require(io.dacRange.has_value() == (d.DACWords != 0));
    for (const config::CounterBlockTexts& block : io.ctr)
        for (const config::CounterTexts& counter : block)
            Require(counter.mode >= 0 && counter.mode <= 7);
}

// The image the record holds, as the editors give it back: the bytes past the record read as
// zeros, each counter's mode byte is the control word of its mode, its load flag 0 or 1.
std::vector<std::uint8_t> ExpectedImage(const config::PnpDescriptor& d,
                                        std::span<const std::uint8_t> record) {
    const config::DefLayout layout = config::DefLayoutOf(d);
    std::vector<std::uint8_t> image(layout.size(), 0);
    for (std::size_t n = 0; n < image.size(); ++n) {
        const std::size_t at = config::DefLayout::RecordHeader + n;
        image[n] = at < record.size() ? record[at] : 0;
    }
    for (const std::size_t io : {layout.defIo(), layout.wdgIo()}) {
        for (std::size_t b = 0; b < d.CTRBlocks; ++b) {
            for (std::size_t j = 0; j < config::IoStructLayout::CountersPerBlock; ++j) {
                const std::size_t at = io + layout.io.counter(b, j);
                image[at] = config::CounterModeByte(j, (image[at] >> 1) & 7);
                image[at + 1] = image[at + 1] != 0 ? 1 : 0;
            }
        }
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t pnpLength = input.empty() ? 0 : std::min<std::size_t>(input[0], size - 1);
    const auto pnpReply = input.subspan(input.empty() ? 0 : 1, pnpLength);
    auto rest = input.subspan(input.empty() ? 0 : 1 + pnpLength);
    const char separator = rest.empty() ? ',' : static_cast<char>(rest[0]);
    const auto record = rest.subspan(rest.empty() ? 0 : 1);

    const config::PnpDescriptor d = config::PnpDescriptorFromReply(pnpReply);
    // The descriptor a board would send for these counts reads back the same.
    Require(config::PnpDescriptorFromReply(config::PnpDescriptorReply(d)) == d);
    Require(config::PnpDescriptionLines(d).size() >= 11);
    if (!fuzz::LayoutWithinReach(d))
        return 0;

    const config::DefReading reading = config::ReadDefRecord(d, record, separator);
    Require(reading.editors.pwm.size() == d.PWMMaxChannels);
    Require(reading.editors.map.size() == d.MAPMaxOps);
    RequireSized(reading.editors.defIo, d);
    RequireSized(reading.editors.wdgIo, d);

    // The image the editors give back has zeros where the record ended.
    const config::DefLayout layout = config::DefLayoutOf(d);
    const std::vector<std::uint8_t> image = ExpectedImage(d, record);
    Require(config::BuildDefImage(d, reading.editors) == image);
    // The WDG image is the watchdog timeout and the WDG I/O record of the same image.
    std::vector<std::uint8_t> wdg(image.begin() + config::DefLayout::WatchdogSeconds,
                                  image.begin() + config::DefLayout::WatchdogSeconds + 2);
    wdg.insert(wdg.end(), image.begin() + static_cast<std::ptrdiff_t>(layout.wdgIo()), image.end());
    Require(config::BuildWdgImage(d, reading.editors.wdgSeconds, reading.editors.wdgIo) == wdg);
    return 0;
}
