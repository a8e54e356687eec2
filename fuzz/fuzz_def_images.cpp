// The DEF and WDG image builders, fed any editor texts with any counts.
// Input, read front to back (a read past the end gives the byte 0 or the text "0"):
// - 14 bytes: a descriptor reply (the length byte, then the thirteen counts and limits);
// - 12 bytes: for each editor array (PWM, MAP, then ADC, DIOCon, DIO, CTR and DAC of the DEF
//   record, then the same five of the WDG record) a signed change of its entry count against
//   the descriptor's, so that 0 gives the count the descriptor calls for;
// - 2 bytes: whether the DEF and the WDG record have a dac range text (bit 0);
// - the texts, each ending at a line break, in the order the image lays them out; a PWM or
//   MAP row is a text, a byte for its invert box (bit 0), a text; a counter is a byte for its
//   mode, a byte for its load box (bit 0), then its load value text.
//
// A build either gives an image of the layout's size, or fails with a conversion error (a text
// that is no number) or std::out_of_range (fewer entries than the descriptor counts); then a
// text really is no number, or an array really is short. A built image read back as the
// board's record gives editors that build the same image again.

#include "DefLayoutCap.h"
#include "codec/ConversionError.h"
#include "codec/NumberText.h"

#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    std::string text() {
        if (at_ >= bytes_.size())
            return "0";
        const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(at_);
        const auto end = std::find(begin, bytes_.end(), std::uint8_t{'\n'});
        std::string text(begin, end);
        at_ += text.size() + 1;
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::size_t Count(std::size_t called, std::uint8_t change) {
    const long count = static_cast<long>(called) + static_cast<std::int8_t>(change);
    return count < 0 ? 0 : static_cast<std::size_t>(count);
}

struct IoCounts {
    std::size_t adc, dioCon, dio, ctr, dac;
    bool dacRange;
};

IoCounts ReadIoCounts(Input& in, const config::PnpDescriptor& d) {
    IoCounts counts{};
    counts.adc = Count(d.ADCBytes, in.byte());
    counts.dioCon = Count(d.DIOConBytes, in.byte());
    counts.dio = Count(d.DIOBytes, in.byte());
    counts.ctr = Count(d.CTRBlocks, in.byte());
    counts.dac = Count(d.DACWords, in.byte());
    return counts;
}

config::BitRowTexts ReadRow(Input& in) {
    config::BitRowTexts row;
    row.left = in.text();
    row.invert = in.flag();
    row.right = in.text();
    return row;
}

config::IoStructTexts ReadIo(Input& in, const IoCounts& counts) {
    config::IoStructTexts io;
    for (std::size_t i = 0; i < counts.adc; ++i)
        io.adc.push_back(in.text());
    for (std::size_t i = 0; i < counts.dioCon; ++i)
        io.dioCon.push_back(in.text());
    for (std::size_t i = 0; i < counts.dio; ++i)
        io.dio.push_back(in.text());
    io.ctr.resize(counts.ctr);
    for (config::CounterBlockTexts& block : io.ctr) {
        for (config::CounterTexts& counter : block) {
            counter.mode = in.byte();
            counter.load = in.flag();
            counter.loadValue = in.text();
        }
    }
    for (std::size_t i = 0; i < counts.dac; ++i)
        io.dac.push_back(in.text());
    if (counts.dacRange)
        io.dacRange = in.text();
    return io;
}

bool ShortOf(const config::IoStructTexts& io, const config::PnpDescriptor& d) {
    return io.adc.size() < d.ADCBytes || io.dioCon.size() < d.DIOConBytes ||
           io.dio.size() < d.DIOBytes || io.ctr.size() < d.CTRBlocks ||
           io.dac.size() < d.DACWords || (d.DACWords != 0 && !io.dacRange);
}

// The editors' numbers as the board's record: the length byte, the revision, the image.
std::vector<std::uint8_t> AsRecord(const std::vector<std::uint8_t>& image) {
    std::vector<std::uint8_t> record{static_cast<std::uint8_t>(image.size() + 1), 0x01};
    record.insert(record.end(), image.begin(), image.end());
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in({data, size});
    std::uint8_t reply[14];
    for (std::uint8_t& byte : reply)
        byte = in.byte();
    const config::PnpDescriptor d = config::PnpDescriptorFromReply(reply);
    const config::DefLayout layout = config::DefLayoutOf(d);

    if (!fuzz::LayoutWithinReach(d))
        return 0;
    const std::size_t pwmCount = Count(d.PWMMaxChannels, in.byte());
    const std::size_t mapCount = Count(d.MAPMaxOps, in.byte());
    IoCounts defCounts = ReadIoCounts(in, d);
    IoCounts wdgCounts = ReadIoCounts(in, d);
    defCounts.dacRange = in.flag();
    wdgCounts.dacRange = in.flag();

    config::DefEditorTexts texts;
    texts.globalTick = in.text();
    texts.wdgSeconds = in.text();
    texts.debTick = in.text();
    texts.debTime = in.text();
    texts.latchTick = in.text();
    texts.pwmTick = in.text();
    for (std::size_t i = 0; i < pwmCount; ++i)
        texts.pwm.push_back(ReadRow(in));
    texts.pwmCount = in.text();
    texts.mapTick = in.text();
    for (std::size_t i = 0; i < mapCount; ++i)
        texts.map.push_back(ReadRow(in));
    texts.mapCount = in.text();
    texts.defIo = ReadIo(in, defCounts);
    texts.wdgIo = ReadIo(in, wdgCounts);

    try {
        const std::vector<std::uint8_t> image = config::BuildDefImage(d, texts);
        Require(image.size() == layout.size());
        // Read back as the board's record, the image builds the same image again.
        const config::DefReading reading = config::ReadDefRecord(d, AsRecord(image), '.');
        Require(config::BuildDefImage(d, reading.editors) == image);
    } catch (const codec::ConversionError&) {
    } catch (const std::out_of_range&) {
        Require(texts.pwm.size() < d.PWMMaxChannels || texts.map.size() < d.MAPMaxOps ||
                ShortOf(texts.defIo, d) || ShortOf(texts.wdgIo, d));
    }

    try {
        const std::vector<std::uint8_t> wdg =
            config::BuildWdgImage(d, texts.wdgSeconds, texts.wdgIo);
        Require(wdg.size() == layout.wdgImageSize());
        Require(codec::HexFieldValue(texts.wdgSeconds) % 0x10000 == (wdg[0] | wdg[1] << 8));
    } catch (const codec::ConversionError&) {
    } catch (const std::out_of_range&) {
        Require(ShortOf(texts.wdgIo, d));
    }
    return 0;
}
