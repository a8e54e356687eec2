/*
 * Formats monitor samples as a text dump of value changes and hands it to a sink in pieces. The
 * constructor queues the header, write() adds the changes of one sample, and flush() passes the
 * queued text on. Each variable remembers the value last dumped, which is how write() finds what
 * changed. Once the sink returns false, failed_ stops further output for good. The destructor does
 * not flush, so finish() has to be the last call or the queued rest is lost.
 */
#include "config/VcdWriter.h"

#include <algorithm>

namespace config {

namespace {

// Text is handed on once this much is queued or a second of sample time has passed, whichever a
// write() meets first.
constexpr std::size_t kFlushBytes = 64 * 1024;
constexpr std::int64_t kFlushMicros = 1'000'000;

// Identifiers are short codes of the printable characters '!' to '~'.
std::string identifier(std::size_t number) {
    std::string id;
    do {
        // Digits in base 94, lowest first: 0 gives "!", 93 gives "~" and 94 gives "!" followed by
        // a double quote. The loop runs at least once, so 0 also gets a character.
        id += static_cast<char>('!' + number % 94);
        number /= 94;
    } while (number > 0);
    return id;
}

const char* groupName(SampleGroup group) {
    // Indexed by the enumerator's value, so the names must stay in the order of SampleGroup.
    static constexpr const char* names[] = {"raw",          "latched_raw", "latched_low",
                                            "latched_high", "debounced",   "ctr"};
    return names[static_cast<std::size_t>(group)];
}

} // namespace

VcdWriter::VcdWriter(const SampleLayout& layout, Sink sink, std::string_view date)
    : sink_(std::move(sink)) {
    declare(layout, date);
}

void VcdWriter::declare(const SampleLayout& layout, std::string_view date) {
    pending_ += "$date\n   ";
    pending_ += date;
    pending_ +=
        "\n$end\n$version\n   USB Trevalon Diagnostic and Control Utility (Engineering "
        "Test) v1.0b, live monitor\n$end\n$timescale 1 us $end\n$scope module monitor $end\n";
    const auto add = [&](SampleGroup group, std::size_t index, unsigned bit, std::string name) {
        // The number of variables so far makes the identifier unique, so it must be taken before
        // the push_back.
        Variable variable{group, index, bit, identifier(variables_.size())};
        pending_ += "$var wire 1 " + variable.id + ' ' + name + " $end\n";
        variables_.push_back(std::move(variable));
    };
    pending_ += "$scope module dio $end\n";
    // Stops before the last group, as the counters get a scope of their own below.
    for (std::size_t g = 0; g + 1 < SampleGroupCount; ++g) {
        const auto group = static_cast<SampleGroup>(g);
        for (std::size_t byte = 0; byte < layout.bytes(group); ++byte)
            for (unsigned bit = 0; bit < 8; ++bit)
                add(group, byte, bit,
                    groupName(group) + std::to_string(byte) + '[' + std::to_string(bit) + ']');
    }
    pending_ += "$upscope $end\n$scope module counters $end\n";
    // Three counters make a block: counter 4 is declared as block1_ctr1, bit 15 first.
    for (std::size_t counter = 0; counter < layout.counters(); ++counter)
        for (unsigned bit = 16; bit-- > 0;)
            add(SampleGroup::Counters, counter, bit,
                "block" + std::to_string(counter / 3) + "_ctr" + std::to_string(counter % 3) + '[' +
                    std::to_string(bit) + ']');
    pending_ += "$upscope $end\n$upscope $end\n$enddefinitions $end\n";
}

void VcdWriter::write(const MonitorSample& sample) {
    if (failed_)
        return;
    if (!started_) {
        origin_ = sample.micros;
        lastFlush_ = sample.micros;
    }
    // A clock that steps back does not take the dump back with it.
    const std::int64_t time = std::max(sample.micros - origin_, lastTime_);
    std::string changes;
    for (Variable& variable : variables_) {
        // Stays x when the sample holds no such byte or counter.
        char value = 'x';
        if (variable.group == SampleGroup::Counters) {
            if (variable.index < sample.counters.size())
                value = (sample.counters[variable.index] >> variable.bit) & 1u ? '1' : '0';
        } else {
            const std::span<const std::uint8_t> bytes = sample.bytes(variable.group);
            if (variable.index < bytes.size())
                value = (bytes[variable.index] >> variable.bit) & 1u ? '1' : '0';
        }
        // Before the first sample, last is 0 and matches none of the three characters, so
        // $dumpvars lists every variable.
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
    if (pending_.size() >= kFlushBytes || sample.micros - lastFlush_ >= kFlushMicros) {
        lastFlush_ = sample.micros;
        flush();
    }
}

std::uint64_t VcdWriter::writeNew(const MonitorSamples& ring) {
    // The first call only marks the ring's end and writes nothing, so it has to come before the
    // samples that are wanted.
    if (!sequenceKnown_) {
        nextSequence_ = ring.endSequence();
        sequenceKnown_ = true;
    }
    std::uint64_t lost = 0;
    // If 100 is next but the ring now starts at 130, 30 samples are reported lost and writing goes
    // on at 130.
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
        // With the last sample at 500 the end is 501 or later; a dump without samples ends at 0.
        const std::int64_t end =
            started_ ? std::max(endMicros - origin_, lastTime_ + 1) : std::int64_t{0};
        pending_ += '#' + std::to_string(end) + '\n';
        flush();
    }
    // Read after the flush, so a failure on the last piece is reported too.
    return !failed_;
}

void VcdWriter::flush() {
    if (failed_ || pending_.empty())
        return;
    // The text is cleared whether or not the sink took it, so nothing is sent twice, and a sink
    // must not keep the view after it returns.
    failed_ = !sink_(pending_);
    pending_.clear();
}

} // namespace config
