#include "Commands.h"
#include "Errors.h"
#include "Monitor.h"

#include "config/OutputFile.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

struct MonitorOptions {
    MonitorChoice choice;
    std::string count = "0", interval = "100", vcdPath;
};

int run_monitor(Run& run, const MonitorOptions& options) {
    MonitorChoice choice = options.choice;
    choice.count = static_cast<std::uint64_t>(Number(options.count, "--count", 0, 0x7FFFFFFF));
    choice.intervalMs =
        static_cast<std::uint32_t>(Number(options.interval, "--interval", 1, 3600 * 1000));
    if (!choice.dio && !choice.latched && !choice.debounced && !choice.counters)
        choice.dio = choice.counters = true;
    choice.json = run.json;
    config::OutputFile vcd;
    if (!options.vcdPath.empty() && !vcd.open(options.vcdPath))
        throw UsageError("--vcd: " + vcd.error());
    device::DeviceLibrary& library = run.library();
    std::uint32_t dioByteCount = 0, counterBlockCount = 0;
    Check(library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, &dioByteCount,
                                  &counterBlockCount));
    Check(RunMonitor(library, choice, dioByteCount, counterBlockCount, run.out,
                     options.vcdPath.empty() ? nullptr : &vcd));
    return ExitSuccess;
}

} // namespace

void setup_monitor(CLI::App& app, Run& run) {
    auto o = std::make_shared<MonitorOptions>();
    auto* monitor = app.add_subcommand(
        "monitor", "Samples, one line each: CSV with a header line, or JSON Lines with --json; "
                   "Ctrl+C ends it with what was written kept");
    monitor->add_flag("--dio", o->choice.dio, "The DIO bytes, highest first");
    monitor->add_flag("--latched", o->choice.latched, "Latched raw, low and high");
    monitor->add_flag("--debounced", o->choice.debounced, "The debounced inputs");
    monitor->add_flag("--counters", o->choice.counters, "Every counter, by block");
    monitor->add_option("--count", o->count, "Samples to take; 0, until Ctrl+C");
    monitor->add_option("--interval", o->interval, "Milliseconds between samples");
    monitor
        ->add_option("--vcd", o->vcdPath,
                     "Also writes the samples into FILE as a Value Change Dump, which "
                     "waveform viewers open")
        ->option_text("FILE");
    monitor->footer("With no box chosen, --dio and --counters.\nExample: trevalon-cli --sim "
                    "monitor --counters --count 1000 --interval 1 > samples.csv");
    run.runs(monitor, [&run, o] { return run_monitor(run, *o); });
}

} // namespace cli
