// trevalon-cli as a script starts it.
//
// Start: "trevalon-cli --sim detect" from start to exit, against cli_baseline, which links the
// same libraries and returns at once (goal: at most 2x). Monitor: "monitor --interval 1" for
// 1000 samples on the simulated board, its samples per second and the share of one core it
// used (goal: 1000 a second, at most 10 %), against a bare loop that sleeps to each next
// millisecond. Each run is a process of its own; the repetitions are interleaved, so that a
// slower stretch of a loaded machine falls on both sides.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Ended {
    bool ok = false;
    double cpuSeconds = 0; // user and system time of the process
};

// Runs the program with its output thrown away and waits for it.
Ended Run(const char* program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return {};
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0,
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

void Start(benchmark::State& state, const char* program, std::vector<std::string> arguments) {
    for (auto _ : state)
        if (!Run(program, arguments).ok) {
            state.SkipWithError("the program failed");
            return;
        }
}

void CliDetect(benchmark::State& state) {
    Start(state, TREVALON_CLI, {"--sim", "detect"});
}
void LinkedBaseline(benchmark::State& state) {
    Start(state, CLI_BASELINE, {});
}

constexpr int kSamples = 1000;

void Ticks(benchmark::State& state, const char* program, std::vector<std::string> arguments) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Ended ended = Run(program, arguments);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ended.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        cpu += ended.cpuSeconds;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["samples_per_s"] = kSamples * runs / wall;
    state.counters["cpu_percent"] = 100 * cpu / wall;
}

void CliMonitor(benchmark::State& state) {
    Ticks(state, TREVALON_CLI,
          {"--sim", "monitor", "--dio", "--latched", "--debounced", "--counters", "--interval", "1",
           "--count", std::to_string(kSamples)});
}
void BareTimer(benchmark::State& state) {
    Ticks(state, CLI_BASELINE, {"ticks", std::to_string(kSamples)});
}

BENCHMARK(CliDetect)->UseRealTime()->Repetitions(9)->MinTime(0.3);
BENCHMARK(LinkedBaseline)->UseRealTime()->Repetitions(9)->MinTime(0.3);
BENCHMARK(CliMonitor)->UseRealTime()->Repetitions(5)->Iterations(1);
BENCHMARK(BareTimer)->UseRealTime()->Repetitions(5)->Iterations(1);

class MedianReporter : public benchmark::ConsoleReporter {
public:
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
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto cli = reporter.medians.find("CliDetect");
    const auto baseline = reporter.medians.find("LinkedBaseline");
    if (cli != reporter.medians.end() && baseline != reporter.medians.end() && baseline->second > 0)
        std::printf("detect / linked baseline, median real time: %.2f (goal: at most 2)\n",
                    cli->second / baseline->second);
    const auto rate = reporter.counters.find("CliMonitor/samples_per_s");
    const auto cpu = reporter.counters.find("CliMonitor/cpu_percent");
    if (rate != reporter.counters.end() && cpu != reporter.counters.end())
        std::printf("monitor at 1 ms, median: %.0f samples/s, %.1f %% of one core (goal: 1000 "
                    "samples/s, at most 10 %%)\n",
                    rate->second, cpu->second);
    return 0;
}
