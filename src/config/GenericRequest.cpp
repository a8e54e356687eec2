/*
 * Turns the generic request tool's texts into request fields and byte counts, words the refusals
 * for lengths one transfer cannot carry, and formats what a read returned. The functions share no
 * state. Bad hex in the setup fields throws, while bad write data gives an empty result.
 */
#include "config/GenericRequest.h"

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"

namespace config {

RequestFields RequestFieldsFromTexts(std::string_view request, std::string_view value,
                                     std::string_view index) {
    RequestFields fields;
    // Separate statements fix the order; as arguments of one call the fields could convert in any
    // order.
    fields.index = static_cast<std::uint16_t>(codec::HexFieldValue(index));
    fields.value = static_cast<std::uint16_t>(codec::HexFieldValue(value));
    fields.request = static_cast<std::uint8_t>(codec::HexFieldValue(request));
    return fields;
}

std::optional<std::size_t> WriteDataByteCount(std::string_view writeData) {
    try {
        return codec::ParseHexBytes(writeData).size();
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadLengthRefusal(std::int32_t length, std::size_t maxTransfer) {
    // Tested before the cast below, which would turn -1 into a huge size and pick the wrong
    // message.
    if (length < 0)
        return "The read length " + std::to_string(length) +
               " is negative: a read needs a length of 0 bytes or more.";
    if (static_cast<std::size_t>(length) > maxTransfer)
        return "The read length " + std::to_string(length) +
               " is more than one request can read (" + std::to_string(maxTransfer) + " bytes).";
    return std::nullopt;
}

std::optional<std::string> WriteLengthRefusal(std::size_t count, std::size_t maxTransfer) {
    if (count > maxTransfer)
        return "The write data has " + std::to_string(count) +
               " bytes, more than one request can write (" + std::to_string(maxTransfer) +
               " bytes). Nothing was sent.";
    return std::nullopt;
}

ReadReplyTexts ReadReplyTextsOf(std::span<const std::uint8_t> received) {
    std::string data = codec::BytesToHex(received);
    // The hex text opens with its separator, so the first character goes.
    if (!data.empty())
        data.erase(0, 1);
    return {std::move(data), std::to_string(received.size())};
}

} // namespace config
