#include "Monitor.h"

#include "board/BoardOperations.h"
#include "codec/NumberText.h"
#include "config/MonitorText.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void StopMonitor(int) {
    interrupted = 1;
}

// Ctrl+C and a polite kill end the monitor after the sample it is at; a closed pipe shows
// as a failed write instead of ending the program.
class InterruptsEndTheMonitor {
public:
    InterruptsEndTheMonitor() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = StopMonitor;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~InterruptsEndTheMonitor() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
    }

private:
    struct sigaction oldInt_ {
    }, oldTerm_{}, oldPipe_{};
};

// The DIO text without the blank that ends it.
std::string Trimmed(std::string text) {
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A block's three readings as the window's counter table shows them, four hex digits each.
std::string HexCounters(const std::vector<std::uint16_t>& readings, std::size_t block) {
    return codec::ToHex(readings[3 * block], 4) + " " + codec::ToHex(readings[3 * block + 1], 4) +
           " " + codec::ToHex(readings[3 * block + 2], 4);
}

class CsvSink final : public SampleSink {
public:
    CsvSink(std::ostream& out, const MonitorChoice& c, std::size_t blocks)
        : out_(out), choice_(c), blocks_(blocks) {
        std::string header = "ms";
        if (c.dio)
            header += ",dio";
        if (c.latched)
            header += ",latched_raw,latched_low,latched_high";
        if (c.debounced)
            header += ",debounced";
        if (c.counters)
            for (std::size_t b = 0; b < blocks; ++b)
                header += ",block" + std::to_string(b);
        out_ << header << '\n' << std::flush;
    }
    bool write(const Sample& s) override {
        std::string line = std::to_string(s.ms);
        if (choice_.dio)
            line += "," + s.dio;
        if (choice_.latched)
            line += "," + s.latchedRaw + "," + s.latchedLow + "," + s.latchedHigh;
        if (choice_.debounced)
            line += "," + s.debounced;
        if (choice_.counters)
            for (std::size_t b = 0; b < blocks_; ++b)
                line += "," + HexCounters(s.counters, b);
        // Each line whole on its way out: an interrupt keeps every sample written.
        out_ << line << '\n' << std::flush;
        return static_cast<bool>(out_);
    }

private:
    std::ostream& out_;
    MonitorChoice choice_;
    std::size_t blocks_;
};

class JsonLinesSink final : public SampleSink {
public:
    JsonLinesSink(std::ostream& out, const MonitorChoice& c, std::size_t blocks)
        : out_(out), choice_(c), blocks_(blocks) {}
    bool write(const Sample& s) override {
        nlohmann::ordered_json line;
        line["ms"] = s.ms;
        if (choice_.dio)
            line["dio"] = s.dio;
        if (choice_.latched) {
            line["latched_raw"] = s.latchedRaw;
            line["latched_low"] = s.latchedLow;
            line["latched_high"] = s.latchedHigh;
        }
        if (choice_.debounced)
            line["debounced"] = s.debounced;
        if (choice_.counters) {
            nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
            for (std::size_t b = 0; b < blocks_; ++b)
                blocks.push_back({s.counters[3 * b], s.counters[3 * b + 1], s.counters[3 * b + 2]});
            line["counters"] = blocks;
        }
        out_ << line.dump() << '\n' << std::flush;
        return static_cast<bool>(out_);
    }

private:
    std::ostream& out_;
    MonitorChoice choice_;
    std::size_t blocks_;
};

} // namespace

device::ResultCode RunMonitor(device::DeviceLibrary& library, const MonitorChoice& choice,
                              std::uint32_t dioByteCount, std::uint32_t counterBlockCount,
                              std::ostream& out) {
    const config::MonitorSizes sizes =
        config::MonitorSizesFor(dioByteCount, dioByteCount, counterBlockCount);
    std::unique_ptr<SampleSink> sink;
    if (choice.json)
        sink = std::make_unique<JsonLinesSink>(out, choice, sizes.counterBlocks);
    else
        sink = std::make_unique<CsvSink>(out, choice, sizes.counterBlocks);

    const InterruptsEndTheMonitor interrupts;
    std::vector<std::uint8_t> buffer(sizes.dioBufferBytes());
    Sample sample;
    sample.counters.resize(sizes.counterReadings());
    const auto start = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(choice.intervalMs);
    for (std::uint64_t n = 0; choice.count == 0 || n < choice.count; ++n) {
        // Samples keep to their times, however long each one took.
        std::this_thread::sleep_until(start + n * interval);
        if (interrupted)
            break;
        const auto now = std::chrono::steady_clock::now();
        sample.ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        if (choice.dio) {
            std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
            if (const auto code = board::ReadDioInputs(library, buffer))
                return code;
            sample.dio = Trimmed(config::FormatDIOBytes(buffer, sizes.rawBytes));
        }
        if (choice.latched) {
            std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
            const auto read = board::ReadLatchedInputs(
                library, std::span(buffer).first(sizes.latchedReadBytes()));
            if (read.code)
                return read.code;
            const auto group = [&](std::size_t g) {
                return Trimmed(config::FormatDIOBytes(
                    std::span(buffer).subspan(g * sizes.groupBytes, sizes.groupBytes),
                    static_cast<std::int64_t>(sizes.groupBytes)));
            };
            sample.latchedRaw = group(0);
            sample.latchedLow = group(1);
            sample.latchedHigh = group(2);
        }
        if (choice.debounced) {
            std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
            const auto read =
                board::ReadDebouncedInputs(library, std::span(buffer).first(sizes.groupBytes));
            if (read.code)
                return read.code;
            sample.debounced = Trimmed(
                config::FormatDIOBytes(buffer, static_cast<std::int64_t>(sizes.groupBytes)));
        }
        if (choice.counters)
            if (const auto code = board::ReadCounters(library, sample.counters))
                return code;
        if (!sink->write(sample))
            break;
    }
    return 0;
}

} // namespace cli
