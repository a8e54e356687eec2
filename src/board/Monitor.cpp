/*
 * Takes one monitor sample from the board: the chosen input groups and counters are read into
 * buffers that are reused from sample to sample, each read with its own result code.
 * ReadMonitorSample fills the reading and records which groups were asked for and their sizes. The
 * methods of MonitorReading depend on that record, and sample() hands on only the groups that were
 * read successfully.
 */
#include "BoardOperations.h"
#include "MonitorSample.h"

#include "device/ResultCodes.h"

#include <algorithm>

namespace board {

namespace {

Read ReadInputs(DeviceLibrary& library, std::uint8_t request, std::span<std::uint8_t> into) {
    Read read;
    // Goes in as the size asked for and comes back as the library's count; a failure sets it to 0.
    read.received = static_cast<std::uint32_t>(into.size());
    read.code = library.GenericVendorRead(device::diOnly, request, 0, 0, read.received, into);
    if (read.code != 0)
        read.received = 0;
    return read;
}

// A reply shorter than asked did not read the group.
ResultCode WholeRead(const Read& read, std::size_t asked) {
    // Only a success is turned into ShortRead; a device error keeps its own code. 12 bytes of 16
    // asked count as a failure.
    if (read.code == 0 && read.received < asked)
        return device::result::ShortRead;
    return read.code;
}

// Clearing the reused buffer keeps bytes of the previous sample from showing where a read delivers
// nothing.
template <typename T> std::span<T> Fresh(std::vector<T>& buffer, std::size_t size) {
    buffer.resize(size);
    std::fill(buffer.begin(), buffer.end(), T{0});
    return buffer;
}

} // namespace

ResultCode ReadDioInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return library.DIO_ReadAll(device::diOnly, into);
}

Read ReadLatchedInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return ReadInputs(library, device::vendor::LatchedInputsRequest, into);
}

Read ReadDebouncedInputs(DeviceLibrary& library, std::span<std::uint8_t> into) {
    return ReadInputs(library, device::vendor::DebouncedInputsRequest, into);
}

ResultCode ReadCounters(DeviceLibrary& library, std::span<std::uint16_t> readings) {
    // Readings that the library does not fill come back as 0, not as those of the last sample.
    std::fill(readings.begin(), readings.end(), std::uint16_t{0});
    return library.CTR_8254ReadAll(device::diOnly, readings);
}

std::uint8_t MonitorChoice::groups() const {
    using config::SampleGroup, config::groupBit;
    std::uint8_t mask = 0;
    if (dio)
        mask |= groupBit(SampleGroup::Raw);
    // One latched read yields several groups, so the one choice sets all their bits.
    if (latched)
        mask |= config::LatchedGroups;
    if (debounced)
        mask |= groupBit(SampleGroup::Debounced);
    if (counters)
        mask |= groupBit(SampleGroup::Counters);
    return mask;
}

device::ResultCode MonitorReading::code(config::SampleGroup group) const {
    // Codes are only written for chosen groups, so that of an unasked one may date from an earlier
    // sample.
    if (!(asked & config::groupBit(group)))
        return 0;
    switch (group) {
    case config::SampleGroup::Raw:
        return rawCode;
    case config::SampleGroup::Debounced:
        return debouncedCode;
    case config::SampleGroup::Counters:
        return countersCode;
    default:
        // The latched groups share one read and therefore one code.
        return latchedCode;
    }
}

std::uint8_t MonitorReading::groupsRead() const {
    std::uint8_t read = 0;
    for (std::size_t g = 0; g < config::SampleGroupCount; ++g) {
        const auto group = static_cast<config::SampleGroup>(g);
        // The asked bit must be tested too, because code() also gives 0 for a group that was not
        // asked for.
        if ((asked & config::groupBit(group)) && code(group) == 0)
            read |= config::groupBit(group);
    }
    return read;
}

config::MonitorSample MonitorReading::sample(std::int64_t micros) const {
    using config::SampleGroup;
    config::MonitorSample kept;
    kept.micros = micros;
    const std::uint8_t read = groupsRead();
    kept.groupsRead = read;
    const config::SampleLayout layout = config::SampleLayout::of(sizes);
    const auto keep = [&](SampleGroup group, std::span<const std::uint8_t> bytes,
                          std::size_t from) {
        if (read & config::groupBit(group))
            kept.groups[static_cast<std::size_t>(group)] = bytes.subspan(from, layout.bytes(group));
    };
    // rawBytes of the raw buffer, which may be larger (the window's one DIO buffer size).
    if (read & config::groupBit(SampleGroup::Raw))
        kept.groups[static_cast<std::size_t>(SampleGroup::Raw)] =
            std::span<const std::uint8_t>(raw).first(sizes.rawBytes);
    // The latched buffer holds its groups back to back: with a groupBytes of 4, raw starts at 0,
    // low at 4 and high at 8.
    keep(SampleGroup::LatchedRaw, latched, 0);
    keep(SampleGroup::LatchedLow, latched, sizes.groupBytes);
    keep(SampleGroup::LatchedHigh, latched, 2 * sizes.groupBytes);
    keep(SampleGroup::Debounced, debounced, 0);
    if (read & config::groupBit(SampleGroup::Counters))
        kept.counters = counters;
    return kept;
}

void ReadMonitorSample(DeviceLibrary& library, const config::MonitorSizes& sizes,
                       const MonitorChoice& choice, MonitorReading& reading) {
    reading.sizes = sizes;
    reading.asked = choice.groups();
    if (choice.dio)
        reading.rawCode = ReadDioInputs(library, Fresh(reading.raw, sizes.dioBufferBytes()));
    if (choice.latched) {
        const auto into = Fresh(reading.latched, sizes.latchedReadBytes());
        // Measured against the full size, so a short reply fails all the latched groups together.
        reading.latchedCode = WholeRead(ReadLatchedInputs(library, into), into.size());
    }
    if (choice.debounced) {
        const auto into = Fresh(reading.debounced, sizes.groupBytes);
        reading.debouncedCode = WholeRead(ReadDebouncedInputs(library, into), into.size());
    }
    if (choice.counters) {
        // Resizing is enough here, as ReadCounters clears the readings itself.
        reading.counters.resize(sizes.counterReadings());
        reading.countersCode = ReadCounters(library, reading.counters);
    }
}

} // namespace board
