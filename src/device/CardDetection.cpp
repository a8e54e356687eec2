/*
 * Queries the single attached board, reads its product word and identity bytes, and turns the
 * answers into report lines and settings for the window. A failed query ends the detection early
 * with only its error lines; otherwise the identity bytes decide between a compatible and an
 * incompatible report. The two counts are filled by the query and read again further down, so the
 * query has to come first. The later reads have their result codes ignored and show through their
 * zeroed buffers instead.
 */
#include "CardDetection.h"

#include "ResultCodes.h"
#include "VendorRequests.h"
#include "codec/NumberText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace device {

namespace {

using codec::ToHex;

// The CR goes before each line but the first, so the text does not end in one; an empty list gives
// an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n != 0) {
            text += '\r';
        }
        text += lines[n];
    }
    return text;
}

} // namespace

DetectionOutcome DetectCard(DeviceLibrary& library, std::uint32_t& dioByteCount,
                            std::uint32_t& counterBlockCount) {
    DetectionOutcome outcome;
    const std::uint32_t mask = library.GetDevices();
    outcome.clearMemo = mask == 0;

    std::uint32_t productId = 0;
    std::array<char, 256> nameBuffer{};
    // Goes in as the room for the name and comes back as the number of characters written.
    std::uint32_t nameLength = 255;
    const ResultCode code = library.QueryDeviceInfo(diOnly, &productId, &nameLength, nameBuffer,
                                                    &dioByteCount, &counterBlockCount);
    // On this path report stays empty and the counter panel unchanged; the caller works from
    // lines.
    if (code != result::Success) {
        outcome.failed = true;
        outcome.lines = {"Error: " + std::to_string(code) + " on trying to use diOnly",
                         "GetDevices returned " + ToHex(mask, 8)};
        // Makes the next call search for boards afresh, so that the repeat asked for by tag 1 does
        // not rely on what was found before.
        library.ClearDevices();
        outcome.tag = 1;
        return outcome;
    }
    // The library's name is a C string: a NUL ends it even within the length reported.
    std::string_view name(nameBuffer.data(), std::min<std::size_t>(nameLength, nameBuffer.size()));
    // Without a NUL, find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find('\0'));

    // Bytes not delivered stay 0, so a failed read shows as 0000.
    std::array<std::uint8_t, 2> wordBytes{};
    std::uint32_t wordLength = wordBytes.size();
    vendor::EEPROMRead(library, vendor::ProductWordAddress, wordLength, wordBytes);
    // The low byte comes first: 34 12 reads as 0x1234.
    const std::uint32_t word = wordBytes[0] | wordBytes[1] << 8;
    outcome.lines.push_back("[" + ToHex(productId & 0xFFFF, 4) + "] " + std::string(name) + " [" +
                            ToHex(word, 4) + "]");

    // Bytes that do not arrive stay 0 and cannot match the 3 tested for below, so an unanswered
    // read is reported as incompatible firmware.
    std::array<std::uint8_t, vendor::IdentityLength> identity{};
    std::uint32_t identityLength = identity.size();
    library.GenericVendorRead(diOnly, vendor::IdentityRequest, vendor::IdentityValue,
                              vendor::IdentityIndex, identityLength, identity);

    // Byte 1 takes no part in the decision; it is only shown in the incompatible report.
    if (identity[0] == 3 && identity[2] == 3) {
        outcome.lines.push_back("Trevalon detected");
        // The counts are in hex: 16 blocks and 4 bytes give "10 Counter Blocks and 04 DIO Bytes".
        // When both are 0 the text stays empty and no line is added.
        std::string counts;
        if (counterBlockCount != 0) {
            counts = ToHex(counterBlockCount, 2) + " Counter Blocks";
            if (dioByteCount != 0) {
                counts += " and ";
            }
            outcome.counterPanel = CounterPanelChange::EnableWithWindowFont;
        } else {
            outcome.counterPanel = CounterPanelChange::EnableKeepOwnFont;
        }
        if (dioByteCount != 0) {
            counts += ToHex(dioByteCount, 2) + " DIO Bytes";
        }
        if (!counts.empty()) {
            outcome.lines.push_back(counts);
        }
        outcome.tag = 0;
    } else {
        outcome.lines.push_back("incompatible firmware detected /@8000 = " + ToHex(identity[0], 2) +
                                " " + ToHex(identity[1], 2) + " " + ToHex(identity[2], 2) + "/");
        outcome.lines.push_back(
            "do not use most of this program or you'll experience lockups and other errors.");
        outcome.tag = 1;
    }
    outcome.report = JoinLines(outcome.lines);
    return outcome;
}

} // namespace device
