#include "Commands.h"
#include "Errors.h"

#include "device/trace/CaptureFile.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// Needs no board: the file is all there is.
int run_trace_show(Run& run, const std::string& path) {
    ordered_json lines = ordered_json::array();
    const std::string problem = device::trace::ReadCapture(path, [&](const std::string& line) {
        if (run.json)
            lines.push_back(line);
        else
            run.out << line << '\n';
    });
    if (run.json)
        run.out << ordered_json{{"transfers", lines}}.dump(2) << '\n';
    if (problem.empty())
        return ExitSuccess;
    // What was read stands; the rest of the file could not be.
    run.err << "trevalon-cli: " << problem << '\n';
    return ExitUsage;
}

} // namespace

void setup_trace(CLI::App& app, Run& run) {
    auto file = std::make_shared<std::string>();
    auto* trace = app.add_subcommand("trace", "Transfer traces")->require_subcommand(1);
    auto* show = trace->add_subcommand(
        "show", "One line per transfer of a trace written with --trace: time, board, direction, "
                "request, value, index, length, status, data in hex");
    show->add_option("FILE", *file)->required();
    show->footer("Example: trevalon-cli --sim --trace run.pcap detect && trevalon-cli trace "
                 "show run.pcap");
    run.runs(show, [&run, file] { return run_trace_show(run, *file); });
}

} // namespace cli
