#include "BoardOperations.h"

#include "device/ResultCodes.h"

#include <algorithm>
#include <string_view>

namespace board {

ResultCode CheckOneBoard(DeviceLibrary& library) {
    return library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, nullptr, nullptr);
}

config::DetectionFacts DetectCard(DeviceLibrary& library) {
    config::DetectionFacts facts;
    facts.mask = library.GetDevices();

    std::uint32_t productId = 0;
    std::array<char, 256> name{};
    std::uint32_t nameLength = 255;
    facts.result = library.QueryDeviceInfo(device::diOnly, &productId, &nameLength, name,
                                           &facts.dioByteCount, &facts.counterBlockCount);
    if (!facts.found()) {
        // None or several: the library looks for boards afresh next time.
        library.ClearDevices();
        facts.dioByteCount = facts.counterBlockCount = 0;
        return facts;
    }
    facts.productId = static_cast<std::uint16_t>(productId);
    // The library's name is a C string: a NUL ends it even within the length reported.
    std::string_view shown(name.data(), std::min<std::size_t>(nameLength, name.size()));
    facts.name = shown.substr(0, shown.find('\0'));

    // Neither read is checked: bytes that do not arrive stay 0.
    std::array<std::uint8_t, 2> word{};
    std::uint32_t wordLength = word.size();
    device::vendor::EEPROMRead(library, device::vendor::ProductWordAddress, wordLength, word);
    facts.productWord = static_cast<std::uint16_t>(word[0] | word[1] << 8);

    std::uint32_t identityLength = facts.identity.size();
    library.GenericVendorRead(device::diOnly, device::vendor::IdentityRequest,
                              device::vendor::IdentityValue, device::vendor::IdentityIndex,
                              identityLength, facts.identity);
    return facts;
}

} // namespace board
