#pragma once

#include "config/MonitorSamples.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The monitor's samples as a Value Change Dump (IEEE 1364), the file every waveform viewer
// opens: a header declaring one variable per DIO bit of each group and per counter bit, then
// at each sample's time only the variables that changed.
//
// Each counter is declared bit by bit, as "block0_ctr0[15]" down to "[0]": readers that take
// one-bit variables only (Debian's sigrok) read it that way, and viewers that know the
// "name[bit]" form join the bits back into one value. A DIO bit is "raw0[3]" (byte 0, bit 3),
// "latched_raw0[3]", "latched_low0[3]", "latched_high0[3]", "debounced0[3]". A group a sample
// did not read is x (unknown) until a sample reads it again.
namespace config {

class VcdWriter {
public:
    // Takes the text as it is made, in pieces; false means it could not be written and ends
    // the dump.
    using Sink = std::function<bool(std::string_view text)>;

    // Declares the variables of the layout; date is the text of the header's $date.
    VcdWriter(const SampleLayout& layout, Sink sink, std::string_view date);

    // Times count from the first sample written, in microseconds.
    void write(const MonitorSample& sample);
    // Writes every sample of the ring after the last one written by this call (at start,
    // only those added from now on). Returns how many samples the ring dropped before they
    // could be written.
    std::uint64_t writeNew(const MonitorSamples& ring);
    // Ends the dump at this time (the sample clock's), at least a microsecond after the last
    // sample so that readers show its values, and hands on what is left.
    bool finish(std::int64_t endMicros);

    bool failed() const { return failed_; }
    std::size_t variableCount() const { return variables_.size(); }

private:
    struct Variable {
        SampleGroup group;
        std::size_t index; // DIO byte or counter
        unsigned bit;
        std::string id;
        char last = 0; // what the dump holds: '0', '1', 'x'; 0 before the first sample
    };
    void declare(const SampleLayout& layout, std::string_view date);
    void flush();

    Sink sink_;
    std::vector<Variable> variables_;
    std::string pending_;
    bool started_ = false, failed_ = false;
    std::int64_t origin_ = 0, lastTime_ = 0, lastFlush_ = 0;
    std::uint64_t nextSequence_ = 0;
    bool sequenceKnown_ = false;
};

} // namespace config
