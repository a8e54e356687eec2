#pragma once

#include "recording/Columns.h"

// The samples as tables a script reads: CSV with a header line, and JSON Lines, one object a
// sample. Each line is handed on whole, so that an interrupted run keeps every sample written.
namespace recording {

class TableWriter : public SampleSink {
public:
    bool finish(std::int64_t) override { return !failed_; }
    bool failed() const override { return failed_; }

protected:
    TableWriter(const RecordingShape& shape, TextOut out)
        : columns_(ColumnsOf(shape)), out_(std::move(out)) {}
    void put(const std::string& line);
    std::int64_t millisOf(const config::MonitorSample& sample);

    std::vector<Column> columns_;
    std::string line_;

private:
    TextOut out_;
    bool failed_ = false, started_ = false;
    std::int64_t origin_ = 0;
};

// A value that was not read is an empty cell. Values are decimal, or upper-case hex (two
// digits a DIO byte, four a counter) when asked.
class CsvWriter final : public TableWriter {
public:
    CsvWriter(const RecordingShape& shape, TextOut out, bool hex);
    void write(const config::MonitorSample& sample) override;

private:
    bool hex_;
};

// {"ms":0,"raw0":18,...,"block0_ctr0":4660}: a value that was not read is null.
class JsonLinesWriter final : public TableWriter {
public:
    JsonLinesWriter(const RecordingShape& shape, TextOut out)
        : TableWriter(shape, std::move(out)) {}
    void write(const config::MonitorSample& sample) override;
};

} // namespace recording
