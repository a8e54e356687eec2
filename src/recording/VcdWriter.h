#pragma once

#include "recording/SampleSink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The monitor's samples as a Value Change Dump (IEEE 1364), the file every waveform viewer
// opens: a header declaring one variable per bit of each group the monitor reads, then at each
// sample's time only the variables that changed.
//
// Every value is declared bit by bit, highest bit first, as "raw0[7]" down to "raw0[0]" (DIO
// byte 0 of the raw group) and "block0_ctr0[15]" down to "[0]": readers that take one-bit
// variables only (Debian's sigrok) read them that way, and viewers that join "name[bit]"
// variables in the order declared read the byte's or the counter's value. The DIO groups are
// raw, latched_raw, latched_low, latched_high and debounced. A group a sample did not read is
// x (unknown) until a sample reads it again.
namespace recording {

class VcdWriter final : public SampleSink {
public:
    VcdWriter(const RecordingShape& shape, TextOut out, std::string_view date);

    // Times count from the first sample written, in microseconds.
    void write(const config::MonitorSample& sample) override;
    // Writes every sample of the ring after the last one written by this call (at start,
    // only those added from now on). Returns how many samples the ring dropped before they
    // could be written.
    std::uint64_t writeNew(const config::MonitorSamples& ring);
    // At least a microsecond after the last sample, so that readers show its values.
    bool finish(std::int64_t endMicros) override;

    bool failed() const override { return failed_; }
    std::size_t variableCount() const { return variables_.size(); }

private:
    struct Variable {
        config::SampleGroup group;
        std::size_t index; // DIO byte or counter
        unsigned bit;
        std::string id;
        char last = 0; // what the dump holds: '0', '1', 'x'; 0 before the first sample
    };
    void declare(const RecordingShape& shape, std::string_view date);
    void flush();

    TextOut out_;
    std::vector<Variable> variables_;
    std::string pending_, changes_;
    bool started_ = false, failed_ = false;
    std::int64_t origin_ = 0, lastTime_ = 0, lastFlush_ = 0;
    std::uint64_t nextSequence_ = 0;
    bool sequenceKnown_ = false;
};

} // namespace recording
