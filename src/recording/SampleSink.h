#pragma once

#include "config/MonitorSamples.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Where the monitor's samples go: the ring the timeline reads and every file format, each a
// sibling behind this one interface. A format is made for one layout and one set of groups;
// a sample of another layout ends it (the caller's to check with accepts()).
namespace recording {

// Takes a format's text as it is made, in pieces; false means it could not be written.
using TextOut = std::function<bool(std::string_view text)>;

class SampleSink {
public:
    virtual ~SampleSink() = default;
    virtual void write(const config::MonitorSample& sample) = 0;
    // Ends the recording at this time (the sample clock's) and hands on what is left.
    virtual bool finish(std::int64_t endMicros) = 0;
    // The output failed: nothing more is written.
    virtual bool failed() const = 0;
};

// What a recording holds: the layout and the groups the monitor reads (a mask of
// config::groupBit). A sample of another layout, or one that asks for a group the recording
// did not declare, cannot go on under its header.
struct RecordingShape {
    config::SampleLayout layout;
    std::uint8_t groups = 0;

    bool accepts(const config::SampleLayout& sampleLayout, std::uint8_t asked) const {
        return sampleLayout == layout && (asked & ~groups) == 0;
    }
};

enum class Format { Vcd, Csv, JsonLines };

struct FormatOptions {
    std::string date; // the VCD header's $date
    bool hex = false; // CSV values in hex rather than decimal
};

std::unique_ptr<SampleSink> MakeSink(Format format, const RecordingShape& shape, TextOut out,
                                     const FormatOptions& options = {});

// The ring as a sink: the timeline reads what it keeps.
class RingSink final : public SampleSink {
public:
    explicit RingSink(config::MonitorSamples& ring) : ring_(ring) {}
    void write(const config::MonitorSample& sample) override { ring_.keep(sample); }
    bool finish(std::int64_t) override { return true; }
    bool failed() const override { return false; }

private:
    config::MonitorSamples& ring_;
};

} // namespace recording
