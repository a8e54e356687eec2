/*
 * Formats samples as lines of text, CSV or JSON Lines, one line a sample. The base class holds the
 * columns, the output with its failure flag and the time origin; a writer fills the shared line
 * buffer and passes it to put. MakeSink chooses the writer for a format.
 */
#include "recording/TableWriters.h"

#include "codec/NumberText.h"
#include "recording/VcdWriter.h"

namespace recording {

// The first failure is final: the output is not called again, and finish then returns false.
void TableWriter::put(const std::string& line) {
    if (!failed_)
        failed_ = !out_(line);
}

// The first sample sets the origin, so its time is 0. The division drops the fraction: 2999
// microseconds after the origin gives 2.
std::int64_t TableWriter::millisOf(const config::MonitorSample& sample) {
    if (!started_)
        origin_ = sample.micros;
    started_ = true;
    return (sample.micros - origin_) / 1000;
}

// The header goes out during construction, so failed() can already be true before the first
// sample.
CsvWriter::CsvWriter(const RecordingShape& shape, TextOut out, bool hex)
    : TableWriter(shape, std::move(out)), hex_(hex) {
    std::string header(TimeColumn);
    for (const Column& column : columns_)
        header += ',' + column.name;
    put(header + '\n');
}

void CsvWriter::write(const config::MonitorSample& sample) {
    line_ = std::to_string(millisOf(sample));
    for (const Column& column : columns_) {
        line_ += ',';
        if (const auto value = column.valueIn(sample)) {
            if (hex_)
                line_ +=
                    codec::ToHex(*value, column.group == config::SampleGroup::Counters ? 4 : 2);
            else
                line_ += std::to_string(*value);
        }
    }
    line_ += '\n';
    put(line_);
}

void JsonLinesWriter::write(const config::MonitorSample& sample) {
    line_ = "{\"";
    line_ += TimeColumn;
    line_ += "\":" + std::to_string(millisOf(sample));
    for (const Column& column : columns_) {
        line_ += ",\"" + column.name + "\":";
        const auto value = column.valueIn(sample);
        line_ += value ? std::to_string(*value) : "null";
    }
    line_ += "}\n";
    put(line_);
}

std::unique_ptr<SampleSink> MakeSink(Format format, const RecordingShape& shape, TextOut out,
                                     const FormatOptions& options) {
    switch (format) {
    case Format::Csv:
        return std::make_unique<CsvWriter>(shape, std::move(out), options.hex);
    case Format::JsonLines:
        return std::make_unique<JsonLinesWriter>(shape, std::move(out));
    case Format::Vcd:
        break;
    }
    return std::make_unique<VcdWriter>(shape, std::move(out), options.date);
}

} // namespace recording
