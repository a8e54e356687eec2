// The generic vendor request tool's fields: request, value and index (hex), the write data
// (a hex byte list), the read length (decimal) with the bus's transfer limit, and the reply
// shown after a read.
// Input: the request, value, index, write-data and read-length texts (each ended by a NUL),
// the transfer limit (two bytes), then the reply bytes (the rest).
//
// Besides neither crashing nor reading outside a buffer: each field keeps the low bits of
// its hex value, the write-data count is that of the byte list, a length is refused exactly
// when it is negative or beyond the limit, and the reply shows each byte once, in order.

#include "FuzzInput.h"

#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/GenericRequest.h"

#include <optional>
#include <string>

namespace {

using fuzz::Require;

std::optional<std::uint32_t> HexOf(std::string_view text) {
    try {
        return codec::HexFieldValue(text);
    } catch (const codec::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view request = input.text(), value = input.text(), index = input.text();
    const std::string_view writeData = input.text(), readLength = input.text();
    const auto limit = static_cast<std::size_t>(input.number(2));
    const std::span<const std::uint8_t> reply = input.rest();

    const auto requestValue = HexOf(request), valueValue = HexOf(value), indexValue = HexOf(index);
    try {
        const config::RequestFields fields = config::RequestFieldsFromTexts(request, value, index);
        Require(requestValue && valueValue && indexValue);
        Require(fields.request == static_cast<std::uint8_t>(*requestValue));
        Require(fields.value == static_cast<std::uint16_t>(*valueValue));
        Require(fields.index == static_cast<std::uint16_t>(*indexValue));
    } catch (const codec::ConversionError& error) {
        // The first that does not convert, in the order index, value, request.
        const std::string_view named = !indexValue ? index : !valueValue ? value : request;
        Require(!(requestValue && valueValue && indexValue));
        Require(error.text() == named);
    }

    std::optional<std::size_t> parsed;
    try {
        parsed = codec::ParseHexBytes(writeData).size();
    } catch (const codec::ConversionError&) {
    }
    const std::optional<std::size_t> count = config::WriteDataByteCount(writeData);
    Require(count == parsed);
    if (count) {
        const auto refusal = config::WriteLengthRefusal(*count, limit);
        Require(refusal.has_value() == (*count > limit));
        if (refusal)
            Require(refusal->find("(" + std::to_string(limit) + " bytes)") != std::string::npos);
    }

    try {
        const std::int32_t length = codec::DecimalFieldValue(readLength);
        const auto refusal = config::ReadLengthRefusal(length, limit);
        Require(refusal.has_value() == (length < 0 || static_cast<std::size_t>(length) > limit));
        if (refusal)
            Require(refusal->find(std::to_string(length)) != std::string::npos);
    } catch (const codec::ConversionError&) {
    }

    const config::ReadReplyTexts texts = config::ReadReplyTextsOf(reply);
    Require(texts.length == std::to_string(reply.size()));
    Require(texts.data.size() == (reply.empty() ? 0 : 3 * reply.size() - 1));
    for (std::size_t n = 0; n < reply.size(); ++n) {
        Require(n == 0 || texts.data[3 * n - 1] == ' ');
        Require(HexOf(std::string_view(texts.data).substr(3 * n, 2)) == reply[n]);
    }
    return 0;
}
