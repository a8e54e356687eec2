#include "Commands.h"
#include "Errors.h"
#include "Monitor.h"

#include "board/MonitorSample.h"
#include "files/UserFiles.h"

#include <optional>

#include <unistd.h>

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
    choice.intervalMs = static_cast<std::uint32_t>(Number(
        options.interval, "--interval", board::MonitorIntervalMinMs, board::MonitorIntervalMaxMs));
    if (!choice.reads.any())
        choice.reads.dio = choice.reads.counters = true;
    choice.json = run.json;
    choice.progress = ::isatty(STDERR_FILENO) == 1;
    // Refused now if it would be refused at all; created only once the board answered.
    std::optional<files::OutputStream> vcd;
    try {
        if (!options.vcdPath.empty()) {
            vcd.emplace(options.vcdPath, files::WriteOptions{.kind = files::FileKind::Vcd});
            vcd->check();
        }
    } catch (const files::FileError& refused) {
        throw UsageError(std::string("--vcd: ") + refused.what());
    }
    device::DeviceLibrary& library = run.library();
    std::uint32_t dioByteCount = 0, counterBlockCount = 0;
    Check(library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, &dioByteCount,
                                  &counterBlockCount));
    if (vcd) {
        try {
            vcd->open();
        } catch (const files::FileError& refused) {
            run.err << "trevalon-cli: --vcd: " << refused.what() << '\n';
            return ExitBoardFailure;
        }
    }
    const MonitorOutcome outcome = RunMonitor(library, choice, dioByteCount, counterBlockCount,
                                              run.out, run.err, vcd ? &*vcd : nullptr);
    if (!outcome.outputFailure.empty()) {
        run.err << "trevalon-cli: monitor: " << outcome.outputFailure << '\n';
        return ExitBoardFailure;
    }
    // Each failed read was said as it happened.
    return outcome.firstFailure ? ExitBoardFailure : ExitSuccess;
}

} // namespace

void setup_monitor(CLI::App& app, Run& run) {
    auto o = std::make_shared<MonitorOptions>();
    auto* monitor = app.add_subcommand(
        "monitor", "Samples, one line each with one named column per value: CSV with a header "
                   "line, or JSON Lines with --json; Ctrl+C ends it with what was written kept");
    monitor->add_flag("--dio", o->choice.reads.dio, "The DIO bytes, raw0 for byte 0 and so on");
    monitor->add_flag("--latched", o->choice.reads.latched, "Latched raw, low and high");
    monitor->add_flag("--debounced", o->choice.reads.debounced, "The debounced inputs");
    monitor->add_flag("--counters", o->choice.reads.counters,
                      "Every counter, block0_ctr0 and so on");
    monitor->add_flag("--hex", o->choice.hex, "CSV values in hex (decimal otherwise)");
    AddNumber(monitor, "--count", o->count, "Samples to take; 0, until Ctrl+C");
    AddNumber(monitor, "--interval", o->interval,
              "Milliseconds between samples, " + std::to_string(board::MonitorIntervalMinMs) +
                  " to " + std::to_string(board::MonitorIntervalMaxMs));
    monitor
        ->add_option("--vcd", o->vcdPath,
                     "Also writes the samples into FILE as a Value Change Dump, which "
                     "waveform viewers open")
        ->option_text("FILE");
    monitor->footer("With no box chosen, --dio and --counters. A read that fails leaves its "
                    "values empty (null in JSON, x in the VCD), is said once on standard error, "
                    "and the run goes on, ending with exit 1.\nExample: trevalon-cli --sim "
                    "monitor --counters --count 1000 --interval 1 > samples.csv");
    run.runs(monitor, [&run, o] { return run_monitor(run, *o); });
}

} // namespace cli
