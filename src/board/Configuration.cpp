/*
 * Reads the descriptor and DEF record tables from the board and writes DEF and WDG images to it.
 * An image's size is checked before its write is sent: an overlong one throws Refused, while
 * device failures come back as result codes. CheckImageSize applies the same bound to the size a
 * descriptor implies, so it needs neither an image nor the library.
 */
#include "BoardOperations.h"

#include "config/DefImages.h"
#include "config/DefLayout.h"

namespace board {

namespace {

TableReply ReadTable(DeviceLibrary& library, const device::vendor::VendorRead& request) {
    TableReply reply;
    reply.read = device::vendor::ReadLengthPrefixed(library, request, reply.bytes);
    return reply;
}

void RefuseOverlong(Image kind, std::size_t length) {
    // A length of exactly ImageBufferBytes still passes.
    if (length > config::ImageBufferBytes)
        throw Refused(config::OverlongImageText(kind == Image::Def ? "DEF" : "WDG", length));
}

ResultCode WriteImage(DeviceLibrary& library, Image kind, std::uint16_t index,
                      std::span<const std::uint8_t> image) {
    RefuseOverlong(kind, image.size());
    return library.GenericVendorWrite(device::diOnly, device::vendor::DefRequest, 0, index, image);
}

} // namespace

void CheckImageSize(Image image, const config::PnpDescriptor& descriptor) {
    const config::DefLayout layout = config::DefLayoutOf(descriptor);
    RefuseOverlong(image, image == Image::Def ? layout.size() : layout.wdgImageSize());
}

DescriptorReply ReadDescriptor(DeviceLibrary& library) {
    DescriptorReply reply;
    reply.table = ReadTable(library, device::vendor::PnpDescriptorRead);
    // After an invalid read the descriptor keeps its initial value, so callers must ask valid()
    // before using it.
    if (reply.valid())
        reply.descriptor = config::PnpDescriptorFromReply(reply.table.bytes);
    return reply;
}

TableReply ReadDefRecord(DeviceLibrary& library) {
    return ReadTable(library, device::vendor::DefRecordRead);
}

ResultCode WriteDefImage(DeviceLibrary& library, std::span<const std::uint8_t> image) {
    return WriteImage(library, Image::Def, device::vendor::DefImageIndex, image);
}

ResultCode WriteWdgImage(DeviceLibrary& library, std::span<const std::uint8_t> image) {
    return WriteImage(library, Image::Wdg, device::vendor::WdgImageIndex, image);
}

} // namespace board
