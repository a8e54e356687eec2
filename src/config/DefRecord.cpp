/*
 * Decodes a DEF record into editor texts and log lines, and formats the frequency and time shown
 * there. ReadDefRecord takes its offsets from DefLayoutOf, shifts them past the two header bytes
 * and fetches the bytes through RecordBytes; ReadIoStruct does the same for the two I/O records.
 * The editor texts are the input BuildDefImage expects, so a field's number form, byte order and
 * flag bit must be the same on both sides.
 */
#include "DefRecord.h"

#include "DefLayout.h"

#include "codec/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace config {

namespace {

constexpr long double TickClockHz = 12000000.0L;

std::string hex2(std::uint32_t value) {
    return codec::ToHex(value, 2);
}
std::string hex4(std::uint32_t value) {
    return codec::ToHex(value, 4);
}
// Fills the editors that BuildDefImage reads with decimalByte; the other number fields get hex.
// The forms cannot be swapped: byte 0x10 is "16" here, and a hex "10" read as decimal would come
// back as 10.
std::string decimal(std::uint32_t value) {
    return std::to_string(value);
}

// The record's bytes; a field past its end reads as 0, so a long layout never reads outside.
class RecordBytes {
public:
    explicit RecordBytes(std::span<const std::uint8_t> record) : record_(record) {}
    std::uint8_t byte(std::size_t offset) const {
        return offset < record_.size() ? record_[offset] : 0;
    }
    std::uint16_t word(std::size_t offset) const {
        // Low byte first. When the record ends between the two bytes, the high one counts as 0.
        return static_cast<std::uint16_t>(byte(offset) | byte(offset + 1) << 8);
    }

private:
    std::span<const std::uint8_t> record_;
};

// The reverse of ImageWriter::ioStruct. start is the I/O record's offset in the whole DEF record,
// header included, while the offsets in io count from start, so one layout serves both the DEF and
// the WDG part.
IoStructTexts ReadIoStruct(const RecordBytes& bytes, std::size_t start, const PnpDescriptor& d,
                           const IoStructLayout& io) {
    IoStructTexts texts;
    for (std::size_t i = 0; i < d.ADCBytes; ++i)
        texts.adc.push_back(hex2(bytes.byte(start + io.adc + i)));
    for (std::size_t i = 0; i < d.DIOConBytes; ++i)
        texts.dioCon.push_back(hex2(bytes.byte(start + io.dioCon + i)));
    for (std::size_t i = 0; i < d.DIOBytes; ++i)
        texts.dio.push_back(hex2(bytes.byte(start + io.dio + i)));
    texts.ctr.resize(d.CTRBlocks);
    for (std::size_t b = 0; b < d.CTRBlocks; ++b) {
        for (std::size_t j = 0; j < IoStructLayout::CountersPerBlock; ++j) {
            const std::size_t at = start + io.counter(b, j);
            CounterTexts& counter = texts.ctr[b][j];
            // Undoes CounterModeByte: 0xB6 shifted right is 0x5B, and its low three bits give mode
            // 3. The counter select is dropped, as j already tells it.
            counter.mode = (bytes.byte(at) >> 1) & 7;
            counter.load = bytes.byte(at + 1) != 0;
            counter.loadValue = hex4(bytes.word(at + 2));
        }
    }
    for (std::size_t i = 0; i < d.DACWords; ++i)
        texts.dac.push_back(hex4(bytes.word(start + io.dac + 2 * i)));
    // The range byte exists only beside DAC words; reading it without them would take the first
    // byte of whatever follows this I/O record.
    if (io.hasDacRange)
        texts.dacRange = hex2(bytes.byte(start + io.dacRange));
    return texts;
}

} // namespace

bool HasGlobalTickFrequency(std::uint16_t divisor) {
    // 0xFFFF would make the divisor in GlobalTickFrequency 65535 - 65535 = 0, so callers ask here
    // first.
    return divisor != 0xFFFF;
}

long double GlobalTickFrequency(std::uint16_t divisor) {
    // The divisor 0xFB4F (64335) leaves 1200 ticks, hence 10000 Hz.
    const int ticks = 65535 - divisor;
    return TickClockHz / static_cast<long double>(ticks);
}

long double DebTimeConstant(std::uint16_t globalDivisor, std::uint8_t debDivisor,
                            std::uint8_t debTime) {
    return TickClockHz / static_cast<long double>(globalDivisor) /
           static_cast<long double>(debDivisor) / static_cast<long double>(debTime);
}

std::string DecimalText(long double value, char decimalSeparator) {
    // log10 has no finite result for 0 or infinity, and the digit count below needs one.
    if (value == 0 || !std::isfinite(value))
        return "0";
    constexpr int significantDigits = 15;
    // The place of the first significant digit, corrected where log10 rounds across a power
    // of ten.
    const long double magnitude = std::fabs(value);
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    if (magnitude >= std::pow(10.0L, exponent + 1))
        ++exponent;
    else if (magnitude < std::pow(10.0L, exponent))
        --exponent;
    // Digits after the point that make 15 with those before it: 10000 has exponent 4 and gets 10
    // decimals, 0.05 has exponent -2 and gets 16. From exponent 14 up there are none, and the
    // integer part is printed in full.
    const int decimals = std::max(0, significantDigits - 1 - exponent);

    // Room for every integer digit, the point, the decimals and the sign: fixed notation of a
    // very large or very small value is long.
    std::string text(static_cast<std::size_t>(std::max(exponent, 0) + decimals + 3), '\0');
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::fixed, decimals);
    text.resize(written.ec == std::errc{} ? static_cast<std::size_t>(written.ptr - text.data())
                                          : 0);
    // Trims only behind a point; the zeros that end a whole number printed without one belong to
    // its value.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // Comes last because the trimming above looks for '.'.
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

DefReading ReadDefRecord(const PnpDescriptor& d, std::span<const std::uint8_t> record,
                         char decimalSeparator) {
    const DefLayout layout = DefLayoutOf(d);
    const RecordBytes bytes(record);
    // Offsets of the layout count from the image, which follows the record's header.
    const auto at = [](std::size_t imageOffset) { return DefLayout::RecordHeader + imageOffset; };

    DefReading reading;
    DefEditorTexts& editors = reading.editors;
    std::vector<std::string>& lines = reading.lines;

    // The length byte stands after the point.
    lines.push_back("Revision:               " + hex2(bytes.byte(1)) + "." + hex2(bytes.byte(0)));

    const std::uint16_t globalTick = bytes.word(at(DefLayout::GlobalTick));
    editors.globalTick = hex4(globalTick);
    // The 0 case must come first: HasGlobalTickFrequency accepts 0, and a frequency would be
    // printed for a disabled tick.
    if (globalTick == 0)
        lines.push_back("Global Tick Divisor:    Disabled");
    else if (!HasGlobalTickFrequency(globalTick))
        lines.push_back("Global Tick Divisor:    " + hex4(globalTick) +
                        "   (out of range, no frequency)");
    else
        lines.push_back("Global Tick Divisor:    " + hex4(globalTick) + "   (" +
                        DecimalText(GlobalTickFrequency(globalTick), decimalSeparator) + " Hz)");

    const std::uint16_t seconds = bytes.word(at(DefLayout::WatchdogSeconds));
    editors.wdgSeconds = hex4(seconds);
    if (seconds == 0)
        lines.push_back("Watchdog Timeout:       Disabled");
    else
        lines.push_back("Watchdog Timeout:      " + hex4(seconds) + " " + decimal(seconds) +
                        " Seconds");

    const std::uint8_t debTick = bytes.byte(at(DefLayout::DebTick));
    const std::uint8_t debTime = bytes.byte(at(DefLayout::DebTime));
    editors.debTick = hex2(debTick);
    lines.push_back("DEB Tick Divisor:       " + hex2(debTick));
    editors.debTime = hex2(debTime);
    lines.push_back("DEB Time Constant:      " + hex2(debTime));
    // Each of the three is a divisor in DebTimeConstant; with one at 0 the log keeps just the raw
    // values above.
    if (globalTick != 0 && debTick != 0 && debTime != 0)
        lines.push_back(
            "DEB Time Constant:      " +
            DecimalText(DebTimeConstant(globalTick, debTick, debTime), decimalSeparator) +
            " Seconds");

    const std::uint8_t latchTick = bytes.byte(at(DefLayout::LatchTick));
    editors.latchTick = hex2(latchTick);
    lines.push_back("LATCH Tick Divisor:     " + hex2(latchTick));

    const std::uint8_t pwmTick = bytes.byte(at(DefLayout::PwmTick));
    lines.push_back("PWM Tick Divisor:       " + hex2(pwmTick));
    editors.pwmTick = decimal(pwmTick);

    for (std::size_t i = 0; i < layout.pwmChannels; ++i) {
        const std::uint8_t bit = bytes.byte(at(layout.pwmEntry(i)));
        const std::uint8_t duty = bytes.byte(at(layout.pwmEntry(i) + 1));
        const bool inverted = (bit & 0x80) != 0;
        // The byte 0x85 becomes the text "5" with the invert flag set, which BuildDefImage joins
        // to 0x85 again. The log line shows the index in hex instead.
        editors.pwm.push_back({decimal(bit & 0x7F), inverted, decimal(duty)});
        lines.push_back("PWM[" + hex2(static_cast<std::uint32_t>(i)) + "] = bit index " +
                        hex2(bit & 0x7F) + " @ " + hex2(duty) +
                        " ticks, start = " + (inverted ? "0" : "1"));
    }

    const std::uint8_t pwmCount = bytes.byte(at(layout.pwmCount()));
    lines.push_back("PWM Active Count:       " + hex2(pwmCount));
    editors.pwmCount = decimal(pwmCount);
    const std::uint8_t mapTick = bytes.byte(at(layout.mapTick()));
    lines.push_back("MAP Tick Divisor:       " + hex2(mapTick));
    editors.mapTick = decimal(mapTick);

    for (std::size_t i = 0; i < layout.mapOperations; ++i) {
        // The source byte is taken whole; in a MAP entry bit 7 of the target carries the flag.
        const std::uint8_t source = bytes.byte(at(layout.mapEntry(i)));
        const std::uint8_t target = bytes.byte(at(layout.mapEntry(i) + 1));
        const bool inverted = (target & 0x80) != 0;
        editors.map.push_back({decimal(source), inverted, decimal(target & 0x7F)});
        lines.push_back("MAP[" + hex2(static_cast<std::uint32_t>(i)) + "] = ( " + hex2(source) +
                        ", " + hex2(target & 0x7F) + " ) inverted = " + (inverted ? "1" : "0"));
    }

    const std::uint8_t mapCount = bytes.byte(at(layout.mapCount()));
    lines.push_back("MAP Active Count:      " + hex2(mapCount));
    editors.mapCount = decimal(mapCount);

    // These offsets pass through at() just as those of single fields do, because ReadIoStruct adds
    // no header itself.
    editors.defIo = ReadIoStruct(bytes, at(layout.defIo()), d, layout.io);
    editors.wdgIo = ReadIoStruct(bytes, at(layout.wdgIo()), d, layout.io);

    lines.push_back("parsed DEFBuf data amounted to " +
                    codec::ToHex(static_cast<std::uint32_t>(layout.recordSize()), 2) +
                    " Bytes. Confirm first byte of RAW DEF matches...");
    return reading;
}

} // namespace config
