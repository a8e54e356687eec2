#include "Monitor.h"

#include "board/BoardOperations.h"
#include "codec/NumberText.h"
#include "config/MonitorSamples.h"
#include "config/MonitorText.h"
#include "config/VcdWriter.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#ifdef _WIN32
#include "device/windows/ConsoleInterrupts.h"
#include "device/windows/WaitableTimer.h"
#endif

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32
// Ctrl+C and Ctrl+Break in the console end the monitor after the sample it is at.
class InterruptsEndTheMonitor {
public:
    InterruptsEndTheMonitor() : console_((interrupted = 0, interrupted)) {}

private:
    device::windows::ConsoleInterrupts console_;
};

// The tick's sleeps, on a timer finer than the scheduler's.
class Ticker {
public:
    void sleepUntil(std::chrono::steady_clock::time_point until) { timer_.sleepUntil(until); }

private:
    device::windows::WaitableTimer timer_;
};

std::tm* LocalTime(const std::time_t* time, std::tm* local) {
    return ::localtime_s(local, time) == 0 ? local : nullptr;
}
#else
struct Ticker {
    void sleepUntil(std::chrono::steady_clock::time_point until) {
        std::this_thread::sleep_until(until);
    }
};

std::tm* LocalTime(const std::time_t* time, std::tm* local) {
    return ::localtime_r(time, local);
}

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
#endif

// The header's $date: the local time the recording began.
std::string DateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = "";
    if (LocalTime(&now, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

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
                              std::ostream& out, config::OutputFile* vcd) {
    const config::MonitorSizes sizes =
        config::MonitorSizesFor(dioByteCount, dioByteCount, counterBlockCount);
    std::unique_ptr<SampleSink> sink;
    if (choice.json)
        sink = std::make_unique<JsonLinesSink>(out, choice, sizes.counterBlocks);
    else
        sink = std::make_unique<CsvSink>(out, choice, sizes.counterBlocks);
    std::unique_ptr<config::VcdWriter> dump;
    if (vcd)
        dump = std::make_unique<config::VcdWriter>(
            config::SampleLayout::of(sizes),
            [vcd](std::string_view text) { return vcd->write(text); }, DateText());

    const InterruptsEndTheMonitor interrupts;
    Ticker ticker;
    // A buffer per read, each as the window's monitor sizes it; bytes not delivered are 00.
    std::vector<std::uint8_t> raw(sizes.dioBufferBytes()), latched(sizes.latchedReadBytes()),
        debounced(sizes.groupBytes);
    const auto group = [&](std::span<const std::uint8_t> bytes, std::size_t n) {
        return bytes.subspan(n * sizes.groupBytes, sizes.groupBytes);
    };
    const auto text = [](std::span<const std::uint8_t> bytes) {
        return Trimmed(config::FormatDIOBytes(bytes, static_cast<std::int64_t>(bytes.size())));
    };
    Sample sample;
    sample.counters.resize(sizes.counterReadings());
    const auto start = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(choice.intervalMs);
    std::int64_t micros = 0;
    device::ResultCode failure = 0;
    for (std::uint64_t n = 0; choice.count == 0 || n < choice.count; ++n) {
        // Samples keep to their times, however long each one took.
        ticker.sleepUntil(start + n * interval);
        if (interrupted)
            break;
        micros = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - start)
                     .count();
        sample.ms = static_cast<std::uint64_t>(micros / 1000);
        config::MonitorSample kept;
        kept.micros = micros;
        const auto keep = [&](config::SampleGroup g, std::span<const std::uint8_t> bytes) {
            kept.groups[static_cast<std::size_t>(g)] = bytes;
        };
        if (choice.dio) {
            std::fill(raw.begin(), raw.end(), std::uint8_t{0});
            if ((failure = board::ReadDioInputs(library, raw)))
                break;
            const auto shown = std::span<const std::uint8_t>(raw).first(sizes.rawBytes);
            sample.dio = text(shown);
            keep(config::SampleGroup::Raw, shown);
        }
        if (choice.latched) {
            std::fill(latched.begin(), latched.end(), std::uint8_t{0});
            if ((failure = board::ReadLatchedInputs(library, latched).code))
                break;
            sample.latchedRaw = text(group(latched, 0));
            sample.latchedLow = text(group(latched, 1));
            sample.latchedHigh = text(group(latched, 2));
            keep(config::SampleGroup::LatchedRaw, group(latched, 0));
            keep(config::SampleGroup::LatchedLow, group(latched, 1));
            keep(config::SampleGroup::LatchedHigh, group(latched, 2));
        }
        if (choice.debounced) {
            std::fill(debounced.begin(), debounced.end(), std::uint8_t{0});
            if ((failure = board::ReadDebouncedInputs(library, debounced).code))
                break;
            sample.debounced = text(debounced);
            keep(config::SampleGroup::Debounced, debounced);
        }
        if (choice.counters) {
            if ((failure = board::ReadCounters(library, sample.counters)))
                break;
            kept.counters = sample.counters;
        }
        if (dump)
            dump->write(kept);
        if (!sink->write(sample))
            break;
    }
    // The dump ends after its last sample, also when a read failed: what it holds stays.
    if (dump) {
        dump->finish(micros + 1);
        vcd->close();
    }
    return failure;
}

} // namespace cli
