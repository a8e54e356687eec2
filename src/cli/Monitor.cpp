#include "Monitor.h"

#include "config/MonitorSamples.h"
#include "config/ResultLineText.h"
#include "device/ResultCodes.h"
#include "recording/SampleSink.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

#ifdef _WIN32
#include "device/windows/ConsoleInterrupts.h"
#include "device/windows/WaitableTimer.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t interrupted = 0;

#ifdef _WIN32
// Ctrl+C and Ctrl+Break in the console end the monitor after the sample it is at, and wake
// the wait between samples at once. The waits run on a timer finer than the scheduler's tick.
class InterruptsEndTheMonitor {
public:
    InterruptsEndTheMonitor() : console_((interrupted = 0, interrupted)) {}

    // Waits until the time or an interrupt; true when interrupted.
    bool waitUntil(Clock::time_point when) const {
        return interrupted || timer_.sleepUntil(when, console_.wakeEvent()) || interrupted;
    }

private:
    device::windows::ConsoleInterrupts console_;
    mutable device::windows::WaitableTimer timer_;
};

std::tm* LocalTime(const std::time_t* time, std::tm* local) {
    return ::localtime_s(local, time) == 0 ? local : nullptr;
}
#else
int wakeFd = -1; // the write end of the pipe the wait listens to

void StopMonitor(int) {
    const int saved = errno;
    interrupted = 1;
    if (wakeFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &byte, 1);
    }
    errno = saved;
}

// Ctrl+C and a polite kill end the monitor after the sample it is at, and wake the wait
// between samples at once, whichever thread the signal reaches; a closed pipe shows as a
// failed write instead of ending the program.
class InterruptsEndTheMonitor {
public:
    InterruptsEndTheMonitor() {
        interrupted = 0;
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) == 0)
            wakeFd = pipe_[1];
        struct sigaction action {};
        action.sa_handler = StopMonitor;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
        // A file size limit shows as a failed write too, said and ending the run.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &oldPipe_);
        sigaction(SIGXFSZ, &ignore, &oldFileSize_);
    }
    ~InterruptsEndTheMonitor() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGPIPE, &oldPipe_, nullptr);
        sigaction(SIGXFSZ, &oldFileSize_, nullptr);
        wakeFd = -1;
        for (const int fd : pipe_)
            if (fd >= 0)
                ::close(fd);
    }
    InterruptsEndTheMonitor(const InterruptsEndTheMonitor&) = delete;
    InterruptsEndTheMonitor& operator=(const InterruptsEndTheMonitor&) = delete;

    // Waits until the time or an interrupt; true when interrupted.
    bool waitUntil(Clock::time_point when) const {
        while (!interrupted) {
            const auto left = when - Clock::now();
            if (left <= Clock::duration::zero())
                return false;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const timespec timeout{
                static_cast<std::time_t>(seconds.count()),
                static_cast<long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
            pollfd wake{pipe_[0], POLLIN, 0};
            ::ppoll(&wake, pipe_[0] >= 0 ? 1 : 0, &timeout, nullptr);
        }
        return true;
    }

private:
    int pipe_[2] = {-1, -1};
    struct sigaction oldInt_ {
    }, oldTerm_{}, oldPipe_{}, oldFileSize_{};
};

std::tm* LocalTime(const std::time_t* time, std::tm* local) {
    return ::localtime_r(time, local);
}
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

struct ReadName {
    config::SampleGroup group;
    const char* name;
};
// One per read: the three latched groups come from one.
constexpr ReadName kReads[] = {{config::SampleGroup::Raw, "DIO_ReadAll"},
                               {config::SampleGroup::LatchedRaw, "the latched read"},
                               {config::SampleGroup::Debounced, "the debounced read"},
                               {config::SampleGroup::Counters, "CTR_8254ReadAll"}};

// "1234 samples, 999.8 a second", rewritten in place at most a few times a second.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool shown, Clock::time_point start)
        : err_(err), shown_(shown), shownAt_(start) {}
    void update(std::uint64_t samples, Clock::time_point start, bool last = false) {
        if (!shown_)
            return;
        const auto now = Clock::now();
        if (!last && now - shownAt_ < std::chrono::milliseconds(250))
            return;
        shownAt_ = now;
        const double seconds = std::chrono::duration<double>(now - start).count();
        char text[96];
        std::snprintf(text, sizeof text, "\r%llu samples, %.1f a second\033[K",
                      static_cast<unsigned long long>(samples),
                      seconds > 0 ? double(samples) / seconds : 0.0);
        err_ << text << (last ? "\n" : "") << std::flush;
    }

private:
    std::ostream& err_;
    bool shown_;
    Clock::time_point shownAt_;
};

} // namespace

MonitorOutcome RunMonitor(device::DeviceLibrary& library, const MonitorChoice& choice,
                          std::uint32_t dioByteCount, std::uint32_t counterBlockCount,
                          std::ostream& out, std::ostream& err, files::OutputStream* vcd) {
    const config::MonitorSizes sizes =
        config::MonitorSizesFor(dioByteCount, dioByteCount, counterBlockCount);
    const recording::RecordingShape shape{config::SampleLayout::of(sizes), choice.reads.groups()};
    MonitorOutcome outcome;
    const auto toOut = [&out](std::string_view text) {
        // Each line whole on its way out: an interrupt keeps every sample written.
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        return static_cast<bool>(out);
    };
    const auto table =
        recording::MakeSink(choice.json ? recording::Format::JsonLines : recording::Format::Csv,
                            shape, toOut, {.date = {}, .hex = choice.hex});
    std::unique_ptr<recording::SampleSink> dump;
    if (vcd)
        dump = recording::MakeSink(recording::Format::Vcd, shape,
                                   [vcd](std::string_view text) { return vcd->write(text); },
                                   {.date = DateText()});

    const InterruptsEndTheMonitor interrupts;
    const auto start = Clock::now();
    ProgressLine progress(err, choice.progress, start);
    std::set<std::pair<int, device::ResultCode>> said;
    board::MonitorReading reading;
    const auto interval = std::chrono::milliseconds(choice.intervalMs);
    std::int64_t micros = 0;
    std::uint64_t taken = 0;
    for (; choice.count == 0 || taken < choice.count; ++taken) {
        // Samples keep to their times, however long each one took.
        if (table->failed() || interrupts.waitUntil(start + taken * interval))
            break;
        micros =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        board::ReadMonitorSample(library, sizes, choice.reads, reading);
        for (const ReadName& read : kReads) {
            const device::ResultCode code = reading.code(read.group);
            if (code == 0)
                continue;
            if (!outcome.firstFailure)
                outcome.firstFailure = code;
            const bool gone = code == device::result::DeviceNotConnected;
            if (said.insert({static_cast<int>(read.group), code}).second)
                err << "trevalon-cli: monitor: " << read.name << " failed ("
                    << config::ResultLineText(code) << ")"
                    << (gone ? "; the board is gone\n" : "; the samples go on without it\n");
            outcome.boardGone = outcome.boardGone || gone;
        }
        if (outcome.boardGone)
            break;
        const config::MonitorSample sample = reading.sample(micros);
        table->write(sample);
        if (dump) {
            dump->write(sample);
            if (dump->failed()) {
                ++taken;
                break;
            }
        }
        progress.update(taken + 1, start);
    }
    progress.update(taken, start, true);
    // The dump ends after its last sample, whatever ended the run: what it holds stays.
    if (dump) {
        const bool written = dump->finish(micros + 1);
        if (!vcd->close() || !written)
            outcome.outputFailure = vcd->error();
    }
    if (table->failed() && outcome.outputFailure.empty())
        outcome.outputFailure = "Cannot write the standard output";
    return outcome;
}

} // namespace cli
