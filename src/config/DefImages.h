#pragma once

#include "DefEditorTexts.h"
#include "PnpDescriptor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The board takes at most this many bytes of a DEF or WDG image.
inline constexpr std::size_t ImageBufferBytes = 255;

// The refusal shown for an image the board cannot take; nothing is sent then.
std::string OverlongImageText(std::string_view imageName, std::size_t length);

// The 8254 control word of counter j: counter select j, low byte then high byte, the mode,
// binary counting.
std::uint8_t CounterModeByte(std::size_t counter, int mode);

// The DEF image: the settings, the PWM channels, the MAP operations, then the DEF and the WDG
// I/O record, laid out by the descriptor. Each text is read in its field's number form and
// keeps its low bits; an invert flag sets bit 7 afterwards. Throws codec::ConversionError at
// the first text that is not a number; throws std::out_of_range when the texts hold fewer
// entries than the descriptor counts.
std::vector<std::uint8_t> BuildDefImage(const PnpDescriptor& descriptor,
                                        const DefEditorTexts& texts);

// The WDG image: the watchdog timeout (hex), then the WDG I/O record.
std::vector<std::uint8_t> BuildWdgImage(const PnpDescriptor& descriptor,
                                        std::string_view wdgSeconds, const IoStructTexts& wdgIo);

} // namespace config
