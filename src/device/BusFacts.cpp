/*
 * Finds a library's optional bus facts by a cross-cast, and falls back to the setup packet's limit
 * without them.
 */
#include "BusFacts.h"

#include "UsbTransport.h"

namespace device {

BusFacts* BusFactsOf(DeviceLibrary& library) {
    return dynamic_cast<BusFacts*>(&library);
}

std::size_t MaxTransferLength(DeviceLibrary& library) {
    const BusFacts* facts = BusFactsOf(library);
    return facts ? facts->maxTransferLength() : SetupPacketMaxLength;
}

} // namespace device
