#include "CommandLine.h"

#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "config/ResultLineText.h"
#include "config/UsbVendorId.h"
#include "device/sim/BoardStateFile.h"
#include "files/UserFiles.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace cli {

namespace {

// Standard output flushed: false, said on standard error, when it could not take the output
// (a full disk, a closed pipe).
bool OutputWritten(std::ostream& out, std::ostream& err) {
    errno = 0;
    out.flush();
    if (out)
        return true;
    const int error = errno;
    err << "trevalon-cli: the output could not be written"
        << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
    return false;
}

// CLI11's text, but an unknown command is named as one.
std::string ParseFailureText(CLI::App& app, const CLI::ParseError& error) {
    CLI::App* command = &app;
    for (auto chosen = command->get_subcommands(); !chosen.empty();
         chosen = command->get_subcommands())
        command = chosen.front();
    for (const std::string& word : app.remaining(true))
        if (word.starts_with('-'))
            return word + " is not an option";
    const std::vector<std::string> extra = command->remaining();
    if (!extra.empty() && !command->get_subcommands({}).empty()) {
        std::string known;
        for (const CLI::App* sub : command->get_subcommands({}))
            known += (known.empty() ? "" : ", ") + sub->get_name();
        return extra.front() + " is not a command" +
               (command == &app ? std::string() : " of " + command->get_name()) + " (" + known +
               ")";
    }
    return error.what();
}

} // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Run run(out, err);
    CLI::App app{"Talks to the USB data-acquisition boards with Trevalon firmware from the shell "
                 "and from scripts.\nExit status: 0 success, 1 a board call failed or an output "
                 "could not be written, 2 a usage error (nothing was sent).",
                 "trevalon-cli"};
    // A path that starts with "/" is a path, on Windows too.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.footer("Example: trevalon-cli --sim detect");
    app.add_flag("--json", run.json, "One JSON document (JSON Lines for the monitor)");
    app.add_flag("--sim", run.choice.simulated, "The simulated board in its factory state");
    app.add_option("--sim-boards", run.choice.simulatedBoards,
                   "With --sim or --board-state: that many simulated boards, to try list and "
                   "--board")
        ->check(CLI::Range(1, 8))
        ->option_text("N");
    std::filesystem::path boardState;
    app.add_option("--board-state", boardState,
                   "The simulated board, its state (EEPROM, DEF record, DIO configuration, "
                   "counters) kept in FILE: taken up at the start if FILE exists, saved at the end")
        ->type_name("FILE");
    app.add_option("--vendor", run.vendorText,
                   "The boards' USB vendor id, in hex as lsusb shows it (1 to FFFF)")
        ->type_name("HEX");
    app.allow_windows_style_options(false); // a path that starts with / is a path
    app.add_flag("--force", run.force,
                 "Writes over an output file that holds something else (by its first bytes)");
    app.add_option("--trace", run.choice.tracePath,
                   "Streams every USB control transfer of the run into FILE, a capture that "
                   "Wireshark reads (see `trace show`)")
        ->option_text("FILE");
    app.add_option("--replay", run.choice.replayPath,
                   "The boards are those of a trace written with --trace: each request is "
                   "answered from it, in its order; a request it does not hold ends the run with "
                   "exit 1, naming it")
        ->option_text("FILE");
    std::string replayMode = "order";
    app.add_option("--replay-mode", replayMode,
                   "order: each request the next of the trace; poll: each request the next of "
                   "its kind, its last answer again once the trace has no more (for monitor)")
        ->check(CLI::IsMember({"order", "poll"}))
        ->option_text("order|poll");
    double traceMegabytes = 0;
    app.add_option("--trace-size", traceMegabytes,
                   "Each trace file holds at most MB megabytes (1,000,000 bytes; 0.5 is half); "
                   "the trace goes on in FILE's numbered files: run.1.pcap, run.2.pcap and so on")
        ->check(CLI::Range(0.001, 1'000'000.0))
        ->option_text("MB");
    app.add_option("--trace-files", run.choice.traceBounds.fileCount,
                   "With --trace-size: at most N files, each new one taking the place of the "
                   "oldest, so that the trace keeps the most recent N x MB")
        ->check(CLI::Range(1u, 100'000u))
        ->option_text("N");
    std::uint32_t boardIndex = 0;
    CLI::Option* boardOption =
        app.add_option("--board", boardIndex, "The board to use, by its index in `list`")
            ->type_name("N");

    setup_list(app, run);
    setup_detect(app, run);
    setup_request(app, run);
    setup_eeprom(app, run);
    setup_pnp(app, run);
    setup_def(app, run);
    setup_setup(app, run);
    setup_feature(app, run);
    setup_monitor(app, run);
    setup_trace(app, run);
    setup_counter(app, run);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            // --help, of the program or of a command.
            std::ostringstream help;
            app.exit(error, help, err);
            out << WithLineEnd(help.str());
            return OutputWritten(out, err) ? ExitSuccess : ExitBoardFailure;
        }
        err << "trevalon-cli: " << ParseFailureText(app, error) << "; nothing was sent\n";
        return ExitUsage;
    }
    if (!run.vendorText.empty()) {
        run.choice.vendor = config::VendorIdFromText(run.vendorText);
        if (!run.choice.vendor) {
            err << "trevalon-cli: --vendor: " << run.vendorText
                << " is not a USB vendor id: give it in hex, 1 to FFFF\nnothing was sent\n";
            return ExitUsage;
        }
    }
    if (boardOption->count() != 0)
        run.choice.board = boardIndex;
    run.choice.traceBounds.fileBytes = static_cast<std::uint64_t>(traceMegabytes * 1'000'000);
    run.choice.replayPolling = replayMode == "poll";
    if ((traceMegabytes != 0 || run.choice.traceBounds.fileCount != 0) &&
        run.choice.tracePath.empty()) {
        err << "trevalon-cli: --trace-size and --trace-files bound a --trace FILE; nothing was "
               "sent\n";
        return ExitUsage;
    }
    if (run.choice.traceBounds.fileCount != 0 && traceMegabytes == 0) {
        err << "trevalon-cli: --trace-files needs --trace-size; nothing was sent\n";
        return ExitUsage;
    }
    const auto runCommand = [&]() -> int {
        try {
            // What the command will write is refused now, before anything is sent.
            if (!run.choice.tracePath.empty())
                run.checkOutput("--trace", run.choice.tracePath, files::FileKind::Capture);
            return run.command();
        } catch (const UsageError& error) {
            err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
            return ExitUsage;
        } catch (const BoardFailure& failure) {
            if (*failure.what())
                err << failure.what() << '\n';
            err << config::ResultLineText(failure.code) << '\n';
            return ExitBoardFailure;
        } catch (const codec::ConversionError& error) {
            err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
            return ExitUsage;
        } catch (const board::Refused& refused) {
            // What the board operations will not send is a usage error: nothing went out.
            err << "trevalon-cli: " << refused.what() << "\nnothing was sent\n";
            return ExitUsage;
        }
    };
    // An output that could not be written fails a command that went well otherwise.
    const auto runTraced = [&]() -> int {
        int status = runCommand();
        if (!OutputWritten(out, err) && status == ExitSuccess)
            status = ExitBoardFailure;
        // A trace that stopped being written was said on standard error when it happened.
        if (run.connection && !run.connection->traceProblem().empty() && status == ExitSuccess)
            status = ExitBoardFailure;
        if (run.connection) {
            for (const std::string& note : run.connection->replayNotes())
                err << "trevalon-cli: " << note << '\n';
            if (const std::string problem = run.connection->replayProblem(); !problem.empty()) {
                err << "trevalon-cli: replay ended: " << problem << '\n';
                status = ExitBoardFailure;
            }
        }
        return status;
    };
    if (boardState.empty())
        return runTraced();
    // The board stays plugged in between runs: its state comes from the file and goes back.
    run.choice.simulated = true;
    try {
        run.bus();
    } catch (const UsageError& error) {
        err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
        return ExitUsage;
    }
    return device::sim::RunWithBoardState(run.connection->simulatedBoards(), boardState,
                                          "trevalon-cli", runTraced);
}

} // namespace cli
