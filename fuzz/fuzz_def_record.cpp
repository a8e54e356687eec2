// The DEF record read by any descriptor from any reply: never outside the buffer, and the
// editors it fills build an image of the descriptor's layout that reads back the same.

#include "DefLayoutCap.h"

#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t descriptorBytes = 14; // the length byte and the thirteen kept
    if (size < descriptorBytes)
        return 0;
    const std::span<const std::uint8_t> input(data, size);
    const config::PnpDescriptor d = config::PnpDescriptorFromReply(input.first(descriptorBytes));
    if (!fuzz::LayoutWithinReach(d))
        return 0;
    // The reply lands in a zeroed buffer of 256 bytes, as on "Read PNP+DEF"; a copy on the
    // heap of exactly that size, so that a read past it is caught.
    std::vector<std::uint8_t> record(256, 0);
    const auto reply = input.subspan(descriptorBytes);
    std::copy_n(reply.begin(), std::min(reply.size(), record.size()), record.begin());

    const config::DefReading reading = config::ReadDefRecord(d, record, ',');
    const config::DefLayout layout = config::DefLayoutOf(d);
    const std::vector<std::uint8_t> image = config::BuildDefImage(d, reading.editors);
    if (image.size() != layout.size())
        std::abort();
    if (layout.recordSize() <= record.size()) {
        std::vector<std::uint8_t> again{record[0], record[1]};
        again.insert(again.end(), image.begin(), image.end());
        if (config::ReadDefRecord(d, again, ',').editors != reading.editors)
            std::abort();
    }
    return 0;
}
