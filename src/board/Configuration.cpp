#include "BoardOperations.h"

namespace board {

namespace {

TableReply ReadTable(DeviceLibrary& library, const device::vendor::VendorRead& request) {
    TableReply reply;
    reply.read = device::vendor::ReadLengthPrefixed(library, request, reply.bytes);
    return reply;
}

ResultCode WriteImage(DeviceLibrary& library, std::uint16_t index,
                      std::span<const std::uint8_t> image) {
    return library.GenericVendorWrite(device::diOnly, device::vendor::DefRequest, 0, index, image);
}

} // namespace

DescriptorReply ReadDescriptor(DeviceLibrary& library) {
    DescriptorReply reply;
    reply.table = ReadTable(library, device::vendor::PnpDescriptorRead);
    if (reply.valid())
        reply.descriptor = config::PnpDescriptorFromReply(reply.table.bytes);
    return reply;
}

TableReply ReadDefRecord(DeviceLibrary& library) {
    return ReadTable(library, device::vendor::DefRecordRead);
}

ResultCode WriteDefImage(DeviceLibrary& library, std::span<const std::uint8_t> image) {
    return WriteImage(library, device::vendor::DefImageIndex, image);
}

ResultCode WriteWdgImage(DeviceLibrary& library, std::span<const std::uint8_t> image) {
    return WriteImage(library, device::vendor::WdgImageIndex, image);
}

} // namespace board
