/*
 * Converts field texts to doubles and back. Reading trims blanks, checks the whole text against a
 * small grammar and only then lets from_chars compute the value, so words it would accept, such as
 * inf, are refused first. Writing takes rounded digits from to_chars and places the decimal point
 * or exponent itself.
 */
#include "codec/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace codec {

// The base builds its integer wording too; what() returns message_ in its place.
FloatConversionError::FloatConversionError(std::string text)
    : ConversionError(text), message_("'" + text + "' is not a valid floating point value") {}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A text of blanks alone gives an empty view, which wellFormed refuses for lack of digits.
std::string_view trimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text is sign, mantissa and exponent as FloatFieldValue describes.
bool wellFormed(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // Counts digits on both sides of the point, so a lone "." fails.
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        std::size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return at == text.size();
}

} // namespace

double FloatFieldValue(std::string_view text) {
    std::string_view number = trimmedBlanks(text);
    if (!wellFormed(number))
        throw FloatConversionError(std::string(text));
    // from_chars takes no plus sign.
    const bool negative = number.front() == '-';
    // wellFormed has ensured at least one digit, so front() is valid. The minus is removed too and
    // applied again at the end.
    if (number.front() == '+' || negative)
        number.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A value out of range, such as 1e999, is reported through error.
    if (error != std::errc() || end != number.data() + number.size())
        throw FloatConversionError(std::string(text));
    return negative ? -value : value;
}

std::string FloatToText(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero also compares equal to 0, so "-0" is never written.
    if (value == 0)
        return "0";

    // 15 significant digits, rounded, in the form d.dddddddddddddde[+-]x.
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (isDigit(c))
            digits += c;
    // Read after rounding, which can raise it: 999999999999999.9 becomes 1.00000000000000e+15 and
    // is written "1E15".
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string text = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits.front();
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    // 0.00015 has digits "15" and exponent -4, so three zeros go in after the point.
    if (exponent < 0)
        return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    // Digits before the point: 1234.5 has exponent 3, so four. 100000 keeps only the digit "1" and
    // gets five zeros back.
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole)
        return text + digits + std::string(whole - digits.size(), '0');
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace codec
