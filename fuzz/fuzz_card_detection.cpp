// The card detection, fed any answers a device library could give: the mask, the result of
// QueryDeviceInfo with any product id, name, name length and counts, and any reply (and any
// claimed length) to the EEPROM word and identity reads.
// Input: the mask (four bytes); QueryDeviceInfo's result (one byte, 0 for success, else a
// code), product id, name length and the two counts (four bytes each), then the name (ended
// by a NUL); for each of the two reads its result (one byte), claimed length (four bytes)
// and its bytes (the next three).
//
// Besides neither crashing nor reading outside a buffer, the report must follow the rules:
// the two error lines after a failed query, else the product line with the name cut to its
// length and at its first NUL, and "Trevalon detected" exactly for identity bytes 03 xx 03.

#include "FuzzInput.h"

#include "board/BoardOperations.h"
#include "codec/NumberText.h"
#include "config/DetectionReport.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using fuzz::Require;
using namespace device;

struct ReadAnswer {
    ResultCode code = 0;
    std::uint32_t claimed = 0;
    std::array<std::uint8_t, 3> bytes{};
};

// Writes only within the buffers it is given, as the interface promises, but claims what
// the input says.
class ScriptedLibrary final : public DeviceLibrary {
public:
    std::uint32_t mask = 0;
    ResultCode queryCode = 0;
    std::uint32_t productId = 0, nameLength = 0, dio = 0, counters = 0;
    std::string_view name;
    ReadAnswer eeprom, identity;

    std::uint32_t GetDevices() override { return mask; }
    ResultCode QueryDeviceInfo(DeviceIndex, std::uint32_t* id, std::uint32_t* length,
                               std::span<char> buffer, std::uint32_t* dioOut,
                               std::uint32_t* countersOut) override {
        if (queryCode != 0)
            return queryCode;
        if (id)
            *id = productId;
        std::copy_n(name.begin(), std::min(name.size(), buffer.size()), buffer.begin());
        if (length)
            *length = nameLength;
        if (dioOut)
            *dioOut = dio;
        if (countersOut)
            *countersOut = counters;
        return 0;
    }
    ResultCode ClearDevices() override { return 0; }
    ResultCode GenericVendorRead(DeviceIndex, std::uint8_t request, std::uint16_t, std::uint16_t,
                                 std::uint32_t& length, std::span<std::uint8_t> data) override {
        const ReadAnswer& answer = request == 0xA2 ? eeprom : identity;
        std::copy_n(answer.bytes.begin(), std::min(answer.bytes.size(), data.size()), data.begin());
        length = answer.claimed;
        return answer.code;
    }
    ResultCode GenericVendorWrite(DeviceIndex, std::uint8_t, std::uint16_t, std::uint16_t,
                                  std::span<const std::uint8_t>) override {
        return 0;
    }
    ResultCode DIO_ReadAll(DeviceIndex, std::span<std::uint8_t>) override { return 0; }
    ResultCode CTR_8254ReadAll(DeviceIndex, std::span<std::uint16_t>) override { return 0; }
    ResultCode CTR_StartOutputFreq(DeviceIndex, std::uint32_t, double&) override { return 0; }
    ResultCode CTR_8254ModeLoad(DeviceIndex, std::uint32_t, std::uint32_t, std::uint8_t,
                                std::uint16_t) override {
        return 0;
    }
    ResultCode CTR_8254Mode(DeviceIndex, std::uint32_t, std::uint32_t, std::uint8_t) override {
        return 0;
    }
};

ReadAnswer TakeAnswer(fuzz::FuzzInput& input) {
    ReadAnswer answer;
    answer.code = input.byte();
    answer.claimed = static_cast<std::uint32_t>(input.number(4));
    const auto bytes = input.bytes(3);
    std::copy(bytes.begin(), bytes.end(), answer.bytes.begin());
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    ScriptedLibrary library;
    library.mask = static_cast<std::uint32_t>(input.number(4));
    library.queryCode = input.byte();
    library.productId = static_cast<std::uint32_t>(input.number(4));
    library.nameLength = static_cast<std::uint32_t>(input.number(4));
    library.dio = static_cast<std::uint32_t>(input.number(4));
    library.counters = static_cast<std::uint32_t>(input.number(4));
    library.name = input.text();
    library.eeprom = TakeAnswer(input);
    library.identity = TakeAnswer(input);

    const config::DetectionFacts facts = board::DetectCard(library);
    const std::vector<std::string> lines = config::DetectionReportLines(facts);
    Require(facts.mask == library.mask);
    if (library.queryCode != 0) {
        Require(!facts.found() && lines.size() == 2);
        Require(lines[0] ==
                "Error: " + std::to_string(library.queryCode) + " on trying to use diOnly");
        Require(lines[1] == "GetDevices returned " + codec::ToHex(library.mask, 8));
        return 0;
    }
    Require(facts.found() && facts.dioByteCount == library.dio &&
            facts.counterBlockCount == library.counters);
    std::string_view shown = library.name.substr(0, std::min<std::size_t>(library.nameLength, 256));
    shown = shown.substr(0, shown.find('\0'));
    Require(facts.name == shown);
    const std::string& first = lines.at(0);
    // "[" product id "] " name " [" EEPROM word "]"
    Require(first.substr(0, 7) == "[" + codec::ToHex(library.productId & 0xFFFF, 4) + "] ");
    Require(first.substr(7, shown.size()) == shown && first.size() == 7 + shown.size() + 7);

    const auto& identity = library.identity.bytes;
    const bool compatible = identity[0] == 3 && identity[2] == 3;
    Require(facts.compatible() == compatible);
    Require(lines.at(1) ==
            (compatible
                 ? std::string("Trevalon detected")
                 : "incompatible firmware detected /@8000 = " + codec::ToHex(identity[0], 2) + " " +
                       codec::ToHex(identity[1], 2) + " " + codec::ToHex(identity[2], 2) + "/"));
    const bool counted = library.dio != 0 || library.counters != 0;
    Require(lines.size() == (compatible && !counted ? 2u : 3u));
    std::string joined;
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : "\r") + line;
    Require(config::DetectionReportText(lines) == joined);
    return 0;
}
