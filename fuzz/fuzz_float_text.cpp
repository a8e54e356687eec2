// The floating-point field (the counter tools' frequency), fed any text, and its writing
// back, fed any double.
// Input: the text (the whole input), and its first eight bytes as a double.
//
// Besides neither crashing nor reading outside a buffer: a text converts to a finite value
// or fails with the float conversion error; the text written for a finite value converts
// back to one that is written the same (15 significant digits survive the round trip).

#include "codec/FloatText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void RequireWrittenBack(double value) {
    const std::string text = codec::FloatToText(value);
    Require(!text.empty() && text.size() < 32);
    if (!std::isfinite(value))
        return;
    double again = 0;
    try {
        again = codec::FloatFieldValue(text);
    } catch (const codec::FloatConversionError&) {
        // Only a value too small to keep its digits, or one so near the largest double
        // that its 15 digits round beyond it, may fail to read back.
        Require(std::fabs(value) < 1e-300 || std::fabs(value) > 1.7976931348623e308);
        return;
    }
    Require(codec::FloatToText(again) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const double value = codec::FloatFieldValue(text);
        Require(std::isfinite(value));
        RequireWrittenBack(value);
    } catch (const codec::FloatConversionError&) {
    }
    double raw = 0;
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    RequireWrittenBack(raw);
    return 0;
}
