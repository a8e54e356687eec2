/*
 * Registers the trace and replay options on a CLI11 parser, which writes what it parses into the
 * caller's variables by reference, so these must outlive the parse. The option returned by
 * AddTraceOption goes into AddTraceBoundOptions, where needs() refuses a size without a trace.
 */
#include "ProgramOptions.h"

#include <CLI/CLI.hpp>

namespace shell {

CLI::Option* AddTraceOption(CLI::App& parser, std::string& tracePath) {
    return parser
        .add_option("--trace", tracePath,
                    "Streams every USB control transfer of the run into FILE, a capture that "
                    "Wireshark opens (made anew; a symbolic link is refused)")
        ->option_text("FILE");
}

void AddTraceBoundOptions(CLI::App& parser, CLI::Option* traceOption,
                          device::trace::StreamBounds& bounds) {
    CLI::Option* size =
        parser
            .add_option_function<double>(
                "--trace-size",
                [&bounds](double megabytes) {
                    // The range check runs before this callback, so the product stays between
                    // 1,000 and 10^12 bytes and fits the 64-bit type. For example, 1.5 becomes
                    // 1,500,000; a fraction of a byte is dropped.
                    bounds.fileBytes = static_cast<std::uint64_t>(megabytes * 1'000'000);
                },
                "Each trace file holds at most MB megabytes (1,000,000 bytes; 0.5 is half); the "
                "trace goes on in FILE's numbered files: run.1.pcap, run.2.pcap and so on")
            ->check(CLI::Range(0.001, 1'000'000.0))
            ->option_text("MB")
            ->needs(traceOption);
    // Needing the size option also brings in its own need: a file count is accepted only when both
    // --trace-size and --trace are given.
    parser
        .add_option("--trace-files", bounds.fileCount,
                    "With --trace-size: at most N files, each new one taking the place of the "
                    "oldest, so that the trace keeps the most recent N x MB")
        ->check(CLI::Range(1u, 100'000u))
        ->option_text("N")
        ->needs(size);
}

void AddReplayOptions(CLI::App& parser, ReplayChoice& replay) {
    CLI::Option* path =
        parser
            .add_option("--replay", replay.path,
                        "The board is the one of a trace written with --trace: each request is "
                        "answered from it, in its order; what differs, the first request it does "
                        "not hold and the records never asked for are said on standard error and "
                        "in the debug log")
            ->option_text("FILE");
    // The two words reduce to one flag: "poll" sets it and "order" clears it. Without the option
    // the flag keeps its default, false, which means order.
    parser
        .add_option_function<std::string>(
            "--replay-mode",
            [&replay](const std::string& mode) { replay.polling = mode == "poll"; },
            "order: each request the next of the trace; poll: each request the next of its kind, "
            "its last answer again once the trace has no more (for the monitor)")
        ->check(CLI::IsMember({"order", "poll"}))
        ->option_text("order|poll")
        ->needs(path);
}

} // namespace shell
