#pragma once

#include "codec/ConversionError.h"

#include <string>
#include <string_view>

namespace codec {

// A floating-point field that does not convert. It is a ConversionError, so it ends the
// handler in the same place, with the platform's wording for a floating-point value.
class FloatConversionError : public ConversionError {
public:
    explicit FloatConversionError(std::string text);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A decimal floating-point field: blanks around it, an optional sign, decimal digits with
// at most one decimal point ("5", "5.", ".5"), an optional exponent (e or E, a sign,
// digits). No hex, no "inf" or "nan", nothing else; an empty text or a value beyond the
// range of a double fails. Throws FloatConversionError.
double FloatFieldValue(std::string_view text);

// General notation: at most 15 significant digits and no trailing zeros; a whole number has
// no decimal point (100000). Values from 1E-5 up to below 1E15 are written in full, others
// with an exponent ("1.5E-6", "1E20").
std::string FloatToText(double value);

} // namespace codec
