/*
 * Turns editor texts into the byte images of the DEF and WDG records. BuildDefImage and
 * BuildWdgImage take the size from DefLayoutOf, then append field after field through ImageWriter,
 * so a byte's place depends on nothing but the order of the calls. That order has to stay in step
 * with DefLayout and with ReadDefRecord, which finds the same fields by offset. The builders
 * return whatever length the descriptor leads to; comparing it with ImageBufferBytes is left to
 * the caller.
 */
#include "DefImages.h"

#include "DefLayout.h"

#include "codec/NumberText.h"

#include <stdexcept>

namespace config {

namespace {

class ImageWriter {
public:
    explicit ImageWriter(std::size_t length) { image_.reserve(length); }

    void byte(std::uint32_t value) { image_.push_back(static_cast<std::uint8_t>(value)); }
    // Low byte first: 0x1234 is stored as 34 12, the order RecordBytes::word reads back.
    void word(std::uint32_t value) {
        byte(value);
        byte(value >> 8);
    }
    void hexByte(const std::string& text) { byte(codec::HexFieldValue(text)); }
    void hexWord(const std::string& text) { word(codec::HexFieldValue(text)); }
    void decimalByte(const std::string& text) {
        byte(static_cast<std::uint32_t>(codec::DecimalFieldValue(text)));
    }
    // The flag goes into bit 7 after the value's own low bits.
    void decimalByte(const std::string& text, bool bit7) {
        const auto value = static_cast<std::uint32_t>(codec::DecimalFieldValue(text));
        byte(bit7 ? value | 0x80 : value);
    }

    // Appends one I/O record in the order of IoStructLayoutOf. The descriptor sets how many
    // entries are written: extra texts are ignored, and a missing one makes at() throw
    // std::out_of_range.
    void ioStruct(const PnpDescriptor& d, const IoStructTexts& io) {
        for (std::size_t i = 0; i < d.ADCBytes; ++i)
            hexByte(io.adc.at(i));
        for (std::size_t i = 0; i < d.DIOConBytes; ++i)
            hexByte(io.dioCon.at(i));
        for (std::size_t i = 0; i < d.DIOBytes; ++i)
            hexByte(io.dio.at(i));
        for (std::size_t b = 0; b < d.CTRBlocks; ++b) {
            const CounterBlockTexts& block = io.ctr.at(b);
            for (std::size_t j = 0; j < block.size(); ++j) {
                // Four bytes per counter, as CounterBytes counts them: control word, load flag,
                // then the load value low and high.
                byte(CounterModeByte(j, block[j].mode));
                byte(block[j].load ? 1 : 0);
                hexWord(block[j].loadValue);
            }
        }
        for (std::size_t i = 0; i < d.DACWords; ++i)
            hexWord(io.dac.at(i));
        if (d.DACWords != 0) {
            if (!io.dacRange)
                throw std::out_of_range("no dac range text");
            hexByte(*io.dacRange);
        }
    }

    std::vector<std::uint8_t> image() && { return std::move(image_); }

private:
    std::vector<std::uint8_t> image_;
};

} // namespace

std::string OverlongImageText(std::string_view imageName, std::size_t length) {
    return "The " + std::string(imageName) + " image of this board would be " +
           std::to_string(length) + " bytes long, more than the " +
           std::to_string(ImageBufferBytes) + " bytes the board takes. Nothing was sent.";
}

std::uint8_t CounterModeByte(std::size_t counter, int mode) {
    // Counter 2 in mode 3 gives 128 + 48 + 6 = 0xB6. The mask holds the mode to three bits, so it
    // cannot spill into the 0x30 bits.
    return static_cast<std::uint8_t>(64 * counter + 0x30 + 2 * (mode & 7));
}

std::vector<std::uint8_t> BuildDefImage(const PnpDescriptor& d, const DefEditorTexts& texts) {
    const DefLayout layout = DefLayoutOf(d);
    ImageWriter out(layout.size());
    out.hexWord(texts.globalTick);
    out.hexWord(texts.wdgSeconds);
    out.hexByte(texts.debTick);
    out.hexByte(texts.debTime);
    out.hexByte(texts.latchTick);
    out.decimalByte(texts.pwmTick);
    for (std::size_t i = 0; i < layout.pwmChannels; ++i) {
        const BitRowTexts& channel = texts.pwm.at(i);
        // A PWM entry has its invert flag in the first byte, a MAP entry in the second.
        out.decimalByte(channel.left, channel.invert);
        out.decimalByte(channel.right);
    }
    out.decimalByte(texts.pwmCount);
    out.decimalByte(texts.mapTick);
    for (std::size_t i = 0; i < layout.mapOperations; ++i) {
        const BitRowTexts& operation = texts.map.at(i);
        out.decimalByte(operation.left);
        out.decimalByte(operation.right, operation.invert);
    }
    out.decimalByte(texts.mapCount);
    out.ioStruct(d, texts.defIo);
    out.ioStruct(d, texts.wdgIo);
    return std::move(out).image();
}

std::vector<std::uint8_t> BuildWdgImage(const PnpDescriptor& d, std::string_view wdgSeconds,
                                        const IoStructTexts& wdgIo) {
    ImageWriter out(DefLayoutOf(d).wdgImageSize());
    out.hexWord(std::string(wdgSeconds));
    out.ioStruct(d, wdgIo);
    return std::move(out).image();
}

} // namespace config
