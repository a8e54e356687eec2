/*
 * Keeps monitor ticks in a ring of parallel arrays (times, group masks, DIO bytes, counters), all
 * indexed by sequence number modulo capacity. useLayout() has to size the ring before add() can
 * store anything; a Writer then fills the next slot, and its keep() makes the sample visible by
 * moving the end. Readers address samples by sequence number or search for one by time. The lanes
 * for display and recording follow from a layout and a group mask.
 */
#include "config/MonitorSamples.h"

#include <algorithm>

namespace config {

std::size_t SampleLayout::bytes(SampleGroup group) const {
    switch (group) {
    case SampleGroup::Raw:
        return rawBytes;
    case SampleGroup::Counters:
        // Counters are 16-bit values in an array of their own, so they take no DIO bytes.
        return 0;
    default:
        return groupBytes;
    }
}

std::size_t SampleLayout::offset(SampleGroup group) const {
    if (group == SampleGroup::Raw || group == SampleGroup::Counters)
        return 0;
    // Relies on the enum order. With 4 raw bytes and groups of 2, LatchedLow (2) starts at 4 + (2
    // - 1) * 2 = 6.
    return rawBytes + (static_cast<std::size_t>(group) - 1) * groupBytes;
}

MonitorSamples::MonitorSamples(std::size_t samples, std::size_t byteBudget)
    : samplesWanted_(samples), byteBudget_(byteBudget) {}

void MonitorSamples::useLayout(const SampleLayout& layout) {
    // The capacity test lets the first call through even when the layout equals the default one.
    if (layout == layout_ && capacity_ > 0)
        return;
    layout_ = layout;
    // Time, mask byte, DIO bytes and counters: 4 raw bytes, groups of 2 and one counter block cost
    // 8 + 1 + 12 + 6 = 27 bytes.
    const std::size_t sampleBytes =
        sizeof(std::int64_t) + 1 + layout.dioBytes() + layout.counters() * sizeof(std::uint16_t);
    // At least one sample, even if it exceeds the budget, so that slot() never divides by zero
    // once a layout is set.
    capacity_ = std::max<std::size_t>(1, std::min(samplesWanted_, byteBudget_ / sampleBytes));
    // Sized in full now and never again: a long run does not grow the process.
    times_.assign(capacity_, 0);
    groups_.assign(capacity_, 0);
    dio_.assign(capacity_ * layout.dioBytes(), 0);
    counters_.assign(capacity_ * layout.counters(), 0);
    // assign() keeps a larger earlier allocation; this asks for the surplus to be released.
    times_.shrink_to_fit();
    groups_.shrink_to_fit();
    dio_.shrink_to_fit();
    counters_.shrink_to_fit();
    // end_ stays, so with count_ at 0 the first sequence equals the end and numbering runs on.
    count_ = 0;
    groupsKept_ = 0;
    originSet_ = false;
}

std::size_t MonitorSamples::allocatedBytes() const {
    return times_.capacity() * sizeof(std::int64_t) + groups_.capacity() + dio_.capacity() +
           counters_.capacity() * sizeof(std::uint16_t);
}

// The spans point into the ring: they hold only until the slot is written again or the layout
// changes.
MonitorSample MonitorSamples::at(std::uint64_t sequence) const {
    MonitorSample sample;
    const std::size_t s = slot(sequence);
    sample.micros = times_[s];
    const std::uint8_t read = groups_[s];
    sample.groupsRead = read;
    const std::span<const std::uint8_t> dio(dio_.data() + s * layout_.dioBytes(),
                                            layout_.dioBytes());
    for (std::size_t g = 0; g + 1 < SampleGroupCount; ++g) {
        const auto group = static_cast<SampleGroup>(g);
        // A group not read may still have bytes of an older sample in this slot; the mask keeps
        // them from showing.
        if (read & groupBit(group))
            sample.groups[g] = dio.subspan(layout_.offset(group), layout_.bytes(group));
    }
    if (read & groupBit(SampleGroup::Counters))
        sample.counters = std::span<const std::uint16_t>(counters_.data() + s * layout_.counters(),
                                                         layout_.counters());
    return sample;
}

// Binary search, so the times must not decrease from sample to sample. An empty ring gives
// endSequence().
std::uint64_t MonitorSamples::firstAtOrAfter(std::int64_t when) const {
    std::uint64_t low = firstSequence(), high = end_;
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (micros(middle) < when)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

MonitorSamples::Writer MonitorSamples::add(std::int64_t when) {
    return Writer(*this, when);
}

void MonitorSamples::keep(const MonitorSample& sample) {
    Writer writer = add(sample.micros);
    // copy() uses ring_ unchecked, so a writer without a ring has to stop here.
    if (!writer.ring_)
        return;
    for (std::size_t g = 0; g + 1 < SampleGroupCount; ++g) {
        const auto group = static_cast<SampleGroup>(g);
        if (sample.wasRead(group))
            writer.copy(group, sample.groups[g], 0);
    }
    if (sample.wasRead(SampleGroup::Counters))
        writer.counters(sample.counters);
    writer.keep();
}

MonitorSamples::Writer::Writer(MonitorSamples& ring, std::int64_t micros)
    : ring_(ring.capacity_ ? &ring : nullptr), slot_(ring.capacity_ ? ring.slot(ring.end_) : 0) {
    // With capacity 4, end 10 and count 4, the slot is 10 % 4 = 2, which holds sequence 6.
    // Lowering the count moves firstSequence() from 6 to 7 before that slot is overwritten.
    if (!ring_)
        return;
    // The slot is the oldest sample's when the ring is full: it goes now.
    if (ring.count_ == ring.capacity_)
        --ring.count_;
    ring.times_[slot_] = micros;
    ring.groups_[slot_] = 0;
}

// Copies the group's part of the bytes, starting at from, and zeroes the rest. With 5 bytes,
// groups of 2 and from 4, one byte is copied and one zeroed. The group counts as read even when
// nothing was delivered.
void MonitorSamples::Writer::copy(SampleGroup group, std::span<const std::uint8_t> bytes,
                                  std::size_t from) {
    const SampleLayout& layout = ring_->layout_;
    const std::size_t wanted = layout.bytes(group);
    std::uint8_t* to = ring_->dio_.data() + slot_ * layout.dioBytes() + layout.offset(group);
    // Clamped so that the subtraction below cannot wrap when the reply ends before from.
    const std::size_t start = std::min(from, bytes.size());
    const std::size_t delivered = std::min(wanted, bytes.size() - start);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), delivered, to);
    std::fill(to + delivered, to + wanted, std::uint8_t{0});
    groups_ |= groupBit(group);
}

void MonitorSamples::Writer::raw(std::span<const std::uint8_t> bytes) {
    if (ring_)
        copy(SampleGroup::Raw, bytes, 0);
}

void MonitorSamples::Writer::latched(std::span<const std::uint8_t> reply) {
    if (!ring_)
        return;
    const std::size_t group = ring_->layout_.groupBytes;
    copy(SampleGroup::LatchedRaw, reply, 0);
    copy(SampleGroup::LatchedLow, reply, group);
    copy(SampleGroup::LatchedHigh, reply, 2 * group);
}

void MonitorSamples::Writer::debounced(std::span<const std::uint8_t> bytes) {
    if (ring_)
        copy(SampleGroup::Debounced, bytes, 0);
}

void MonitorSamples::Writer::counters(std::span<const std::uint16_t> readings) {
    if (!ring_)
        return;
    const std::size_t wanted = ring_->layout_.counters();
    std::uint16_t* to = ring_->counters_.data() + slot_ * wanted;
    const std::size_t delivered = std::min(wanted, readings.size());
    std::copy_n(readings.begin(), delivered, to);
    std::fill(to + delivered, to + wanted, std::uint16_t{0});
    groups_ |= groupBit(SampleGroup::Counters);
}

// Publishes the sample. end_ moves only here, so a second add() before this call would get the
// same slot, and the layout must not change in between.
void MonitorSamples::Writer::keep() {
    if (!ring_)
        return;
    ring_->groups_[slot_] = groups_;
    // The first sample kept after a layout change sets the origin; later ones leave it.
    if (!ring_->originSet_)
        ring_->origin_ = ring_->times_[slot_];
    ring_->originSet_ = true;
    ring_->groupsKept_ |= groups_;
    ++ring_->end_;
    ++ring_->count_;
    ring_ = nullptr; // kept once
}

std::string SampleLane::name() const {
    // Counter 5 is "block 1 ctr2": 5 / 3 and 5 % 3.
    if (isCounter())
        return "block " + std::to_string(byte / 3) + " ctr" + std::to_string(byte % 3);
    static constexpr const char* labels[] = {"Raw", "L Raw", "L Low", "L Hi", "DEB"};
    return std::string(labels[static_cast<std::size_t>(group)]) + ' ' + std::to_string(byte) + '.' +
           std::to_string(bit);
}

std::vector<SampleLane> LanesFor(const SampleLayout& layout, std::uint8_t groups) {
    std::vector<SampleLane> lanes;
    // Runs to the longer of the two sizes; with 2 raw bytes and groups of 1, byte 1 yields raw
    // lanes only.
    const std::size_t bytes = std::max(layout.rawBytes, layout.groupBytes);
    for (std::size_t byte = 0; byte < bytes; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit)
            for (std::size_t g = 0; g + 1 < SampleGroupCount; ++g) {
                const auto group = static_cast<SampleGroup>(g);
                if ((groups & groupBit(group)) && byte < layout.bytes(group))
                    lanes.push_back({group, byte, bit});
            }
    if (groups & groupBit(SampleGroup::Counters))
        for (std::size_t counter = 0; counter < layout.counters(); ++counter)
            lanes.push_back({SampleGroup::Counters, counter, 0});
    return lanes;
}

} // namespace config
