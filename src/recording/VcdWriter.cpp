/*
 * Builds a Value Change Dump as text in a pending buffer and hands it to the output in larger
 * pieces. The constructor queues the header and fixes the list of variables; each sample is then
 * compared, bit by bit, with the value last written for each variable, and the differences are
 * queued. Samples come either one at a time through write or from the ring through writeNew, which
 * remembers its place between calls. finish must come last, as it adds the closing time and
 * flushes the rest.
 */
#include "recording/VcdWriter.h"

#include <algorithm>

namespace recording {

using config::SampleGroup;
using config::SampleGroupCount;

namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr std::int64_t kFlushMicros = 1'000'000;

// Identifiers are short codes of the printable characters '!' to '~'.
std::string identifier(std::size_t number) {
    // Digits in base 94, lowest first: 0 gives "!", 93 gives "~" and 94 gives "!" followed by a
    // double quote. The loop tests at its end so that number 0 still yields one character.
    std::string id;
    do {
        id += static_cast<char>('!' + number % 94);
        number /= 94;
    } while (number > 0);
    return id;
}

const char* groupName(SampleGroup group) {
    static constexpr const char* names[] = {"raw",          "latched_raw", "latched_low",
                                            "latched_high", "debounced",   "ctr"};
    return names[static_cast<std::size_t>(group)];
}

// '0' or '1', or 'x' where the sample did not read the value.
char bitOf(const config::MonitorSample& sample, SampleGroup group, std::size_t index,
           unsigned bit) {
    // A group not read and an index past the end of the sample's data both give x, so a short
    // sample is never read out of bounds.
    if (!sample.wasRead(group))
        return 'x';
    unsigned value = 0;
    if (group == SampleGroup::Counters) {
        if (index >= sample.counters.size())
            return 'x';
        value = sample.counters[index];
    } else {
        const std::span<const std::uint8_t> bytes = sample.bytes(group);
        if (index >= bytes.size())
            return 'x';
        value = bytes[index];
    }
    return (value >> bit) & 1u ? '1' : '0';
}

} // namespace

// The header only goes into pending_ here; the output is first called at a flush, so a failing
// output does not show before then.
VcdWriter::VcdWriter(const RecordingShape& shape, TextOut out, std::string_view date)
    : out_(std::move(out)) {
    declare(shape, date);
}

void VcdWriter::declare(const RecordingShape& shape, std::string_view date) {
    const config::SampleLayout& layout = shape.layout;
    pending_ += "$date\n   ";
    pending_ += date;
    pending_ +=
        "\n$end\n$version\n   USB Trevalon Diagnostic and Control Utility (Engineering "
        "Test) v1.0b, live monitor\n$end\n$timescale 1 us $end\n$scope module monitor $end\n";
    // The identifier is made from the variable's position in the list, which keeps it unique
    // within the dump. The header line and the list entry are added together, so both hold the
    // same variables in the same order.
    const auto add = [&](SampleGroup group, std::size_t index, unsigned bit, std::string name) {
        Variable variable{group, index, bit, identifier(variables_.size())};
        pending_ += "$var wire 1 " + variable.id + ' ' + name + " $end\n";
        variables_.push_back(std::move(variable));
    };
    const auto declared = [&](SampleGroup group) { return shape.groups & config::groupBit(group); };
    pending_ += "$scope module dio $end\n";
    for (std::size_t g = 0; g + 1 < SampleGroupCount; ++g) {
        const auto group = static_cast<SampleGroup>(g);
        if (!declared(group))
            continue;
        // The bit is tested before it is lowered, so the body sees 7 down to 0 and the unsigned
        // counter ends the loop correctly.
        for (std::size_t byte = 0; byte < layout.bytes(group); ++byte)
            for (unsigned bit = 8; bit-- > 0;)
                add(group, byte, bit,
                    groupName(group) + std::to_string(byte) + '[' + std::to_string(bit) + ']');
    }
    pending_ += "$upscope $end\n$scope module counters $end\n";
    if (declared(SampleGroup::Counters))
        for (std::size_t counter = 0; counter < layout.counters(); ++counter)
            for (unsigned bit = 16; bit-- > 0;)
                add(SampleGroup::Counters, counter, bit,
                    "block" + std::to_string(counter / 3) + "_ctr" + std::to_string(counter % 3) +
                        '[' + std::to_string(bit) + ']');
    pending_ += "$upscope $end\n$upscope $end\n$enddefinitions $end\n";
}

void VcdWriter::write(const config::MonitorSample& sample) {
    if (failed_)
        return;
    // The origin has to be set before the time is worked out below, so that the first sample falls
    // at 0.
    if (!started_) {
        origin_ = sample.micros;
        lastFlush_ = sample.micros;
    }
    // A clock that steps back does not take the dump back with it.
    const std::int64_t time = std::max(sample.micros - origin_, lastTime_);
    std::string& changes = changes_;
    changes.clear();
    for (Variable& variable : variables_) {
        const char value = bitOf(sample, variable.group, variable.index, variable.bit);
        // last starts as 0, which bitOf never returns, so the first sample puts every variable, x
        // included, into the $dumpvars block.
        if (value == variable.last)
            continue;
        variable.last = value;
        changes += value;
        changes += variable.id;
        changes += '\n';
    }
    if (!started_) {
        pending_ += "#0\n$dumpvars\n" + changes + "$end\n";
        started_ = true;
    } else if (!changes.empty()) {
        if (time > lastTime_)
            pending_ += '#' + std::to_string(time) + '\n';
        pending_ += changes;
    }
    lastTime_ = time;
    // Whichever limit is met first causes the flush. The second is measured on the sample clock
    // and tested only when a sample arrives, so a pause in sampling leaves the text pending.
    if (pending_.size() >= kFlushBytes || sample.micros - lastFlush_ >= kFlushMicros) {
        lastFlush_ = sample.micros;
        flush();
    }
}

std::uint64_t VcdWriter::writeNew(const config::MonitorSamples& ring) {
    // The first call starts at the ring's end and so writes nothing; it only marks the place from
    // which later calls go on.
    if (!sequenceKnown_) {
        nextSequence_ = ring.endSequence();
        sequenceKnown_ = true;
    }
    std::uint64_t lost = 0;
    // The ring has moved past the next sample due: with 100 due and 130 the oldest kept, 30 are
    // lost and writing resumes at 130.
    if (nextSequence_ < ring.firstSequence()) {
        lost = ring.firstSequence() - nextSequence_;
        nextSequence_ = ring.firstSequence();
    }
    for (; nextSequence_ < ring.endSequence(); ++nextSequence_)
        write(ring.at(nextSequence_));
    return lost;
}

bool VcdWriter::finish(std::int64_t endMicros) {
    if (!failed_) {
        // With the last sample at 500 and an end at 500 too, the closing time is 501. A recording
        // without samples closes at 0.
        const std::int64_t end =
            started_ ? std::max(endMicros - origin_, lastTime_ + 1) : std::int64_t{0};
        pending_ += '#' + std::to_string(end) + '\n';
        flush();
    }
    return !failed_;
}

void VcdWriter::flush() {
    if (failed_ || pending_.empty())
        return;
    // The text is dropped whether or not the output took it; after a failure nothing is tried
    // again.
    failed_ = !out_(pending_);
    pending_.clear();
}

} // namespace recording
