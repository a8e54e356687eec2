/*
 * Builds the message from the text first, then moves the text in.
 */
#include "codec/ConversionError.h"

#include <utility>

namespace codec {

ConversionError::ConversionError(std::string text)
    : std::runtime_error("'" + text + "' is not a valid integer value"), text_(std::move(text)) {}

} // namespace codec
