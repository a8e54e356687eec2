// The window program's start: from the start of the process to the first paint of its main
// window, and its resident memory after start (the first paint and a settling time of 300 ms,
// in which the board is found), with the transfer recorder as the shipped programs set it up
// against the same window without it (goal: at most 1.1x the time, at most 2 MB more memory).
// Each run is a process of its own on an X server of the benchmark's own (Xvfb), or on the
// offscreen platform where Xvfb is missing; the repetitions are interleaved, so that a slower
// stretch of a loaded machine falls on both sides.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times the host program in fresh processes and compares its two modes. main starts the shared X
// server before the benchmarks and stops it after them; in between, each run takes its display
// from that server through ChildEnvironment. StartOnce spawns one process and parses the single
// line it prints, Start hands the result to the benchmark as manual time, and MedianReporter keeps
// the medians from which main prints its two comparisons.
extern char** environ;

namespace {

constexpr int kSettleMs = 300;
// Limits each wait for output, not the whole run: poll gets it anew for every byte.
constexpr int kRunTimeoutMs = 20000;

// Xvfb on a display it picks itself; empty display when it does not start.
class OwnXServer {
public:
    OwnXServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // -displayfd 3 makes Xvfb write its chosen display number to descriptor 3, so the pipe's
        // write end has to be there in the child.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),         const_cast<char*>("-screen"),
                        const_cast<char*>("0"),         const_cast<char*>("1600x900x24"),
                        const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),
                        const_cast<char*>("-noreset"),  nullptr};
        const int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (failed != 0) {
            // A failed spawn leaves the pid unspecified; zero keeps the destructor from signalling
            // some other process.
            pid_ = 0;
            ::close(fds[0]);
            return;
        }
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        char c = 0;
        // Ends at the newline, after 10 s without a byte, or at end of file when Xvfb exits early.
        // The last works because the parent has closed its own write end.
        while (::poll(&waiting, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        // Xvfb writing "99" and a newline gives ":99". With nothing read the display stays empty,
        // while pid_ still lets the destructor end the process.
        if (!number.empty())
            display_ = ":" + number;
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and reap the same process twice.
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// Empty until main fills it; ChildEnvironment takes an empty optional and an empty display alike,
// as offscreen.
std::optional<OwnXServer> server;

// Drops the caller's own display settings first, so that the window never opens on the user's
// desktop and no variable appears twice. The compared lengths include the equals sign, so only
// exact names match.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            environment.emplace_back(*e);
    if (server && !server->display().empty()) {
        environment.push_back("DISPLAY=" + server->display());
        environment.emplace_back("QT_QPA_PLATFORM=xcb");
    } else {
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    }
    return environment;
}

// The two figures mean something only while ok is true.
struct Started {
    bool ok = false;
    double secondsToPaint = 0;
    double residentMegabytes = 0;
};

Started StartOnce(const char* mode) {
    // mkdtemp fills in the X's in place, so this must be a writable array. A new folder for each
    // run means that no settings carry over from the run before.
    char folder[] = "/tmp/trevalon-start-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    std::string settings = std::string(folder) + "/settings.json";
    std::string settle = std::to_string(kSettleMs);
    std::vector<char*> argv = {const_cast<char*>(START_HOST), const_cast<char*>(mode),
                               settings.data(), settle.data(), nullptr};
    std::vector<std::string> environment = ChildEnvironment();
    // Holds pointers into the strings of environment, which must stay unchanged until the spawn is
    // done.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    Started started;
    int fds[2];
    if (::pipe(fds) == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = 0;
        // Taken before the spawn, so that creating the process and loading its libraries count as
        // start time.
        const auto spawned = std::chrono::steady_clock::now();
        const int failed =
            posix_spawn(&pid, START_HOST, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (failed == 0) {
            std::string line;
            pollfd waiting{fds[0], POLLIN, 0};
            char c = 0;
            while (::poll(&waiting, 1, kRunTimeoutMs) > 0 && ::read(fds[0], &c, 1) == 1 &&
                   c != '\n')
                line += c;
            long long paintedNs = 0;
            long residentKb = 0;
            // Also turns down the -1 that the host prints when it can't read its memory.
            if (std::sscanf(line.c_str(), "%lld %ld", &paintedNs, &residentKb) == 2 &&
                residentKb > 0) {
                started.ok = true;
                // The steady clock is shared by all processes on Linux, so the two readings can be
                // subtracted: spawned at 5,000,000,000 ns and painted at 5,420,000,000 ns gives
                // 0.42 s.
                started.secondsToPaint =
                    (paintedNs - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     spawned.time_since_epoch())
                                     .count()) /
                    1e9;
                started.residentMegabytes = residentKb / 1024.0;
            } else {
                ::kill(pid, SIGKILL);
            }
            // Reaps the killed child too; a death by signal fails WIFEXITED, so ok stays false.
            int status = 0;
            ::waitpid(pid, &status, 0);
            started.ok = started.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::close(fds[0]);
    }
    // With an error code remove_all reports a failure here instead of throwing, and the
    // measurement stands.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return started;
}

// One failed start ends the benchmark with an error, so no partial mean is reported.
void Start(benchmark::State& state, const char* mode) {
    double resident = 0;
    for (auto _ : state) {
        const Started started = StartOnce(mode);
        if (!started.ok || started.secondsToPaint <= 0) {
            state.SkipWithError("the program did not paint its window");
            return;
        }
        state.SetIterationTime(started.secondsToPaint);
        resident += started.residentMegabytes;
    }
    state.counters["resident_MB"] = resident / static_cast<double>(state.iterations());
}

void StartWithRecorder(benchmark::State& state) {
    Start(state, "recorder");
}
void StartWithoutRecorder(benchmark::State& state) {
    Start(state, "bare");
}

// Each repetition is one process, and the repetitions yield the median aggregate. main looks the
// results up by these function names, so a renamed function must be renamed there too.
BENCHMARK(StartWithRecorder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->Iterations(1);
BENCHMARK(StartWithoutRecorder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->Iterations(1);

class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Picks out the median rows and passes every run on, so the console output stays complete.
    // Counters are keyed as "StartWithRecorder/resident_MB".
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
                for (const auto& [name, counter] : run.counters)
                    counters[run.run_name.function_name + "/" + name] = counter.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians, counters;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data()); // a later option overrides it
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    // Comes after the option check, so a mistyped option ends the program before any server is
    // started.
    server.emplace();
    std::printf("display: %s\n", server->display().empty() ? "offscreen (no Xvfb)"
                                                           : ("Xvfb " + server->display()).c_str());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto with = reporter.medians.find("StartWithRecorder");
    const auto without = reporter.medians.find("StartWithoutRecorder");
    // A benchmark filter or a failed run can leave either median out; then no ratio is printed.
    // Medians of 440 and 400 ms print 1.100.
    if (with != reporter.medians.end() && without != reporter.medians.end() && without->second > 0)
        std::printf("start to first paint, with / without the recorder, medians: %.3f (goal: at "
                    "most 1.1)\n",
                    with->second / without->second);
    const auto withMemory = reporter.counters.find("StartWithRecorder/resident_MB");
    const auto withoutMemory = reporter.counters.find("StartWithoutRecorder/resident_MB");
    if (withMemory != reporter.counters.end() && withoutMemory != reporter.counters.end())
        std::printf("resident memory after start, with - without the recorder, medians: %.2f MB "
                    "(goal: at most 2)\n",
                    withMemory->second - withoutMemory->second);
    server.reset();
    return 0;
}
