#include "CommandLine.h"

#include "Commands.h"
#include "Errors.h"

#include "codec/ConversionError.h"
#include "config/EepromTools.h"
#include "config/ResultLineText.h"
#include "device/sim/BoardStateFile.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <sstream>

namespace cli {

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Run run(out, err);
    CLI::App app{"Talks to the USB data-acquisition boards with Trevalon firmware from the shell "
                 "and from scripts.\nExit status: 0 success, 1 a board call failed, 2 a usage "
                 "error (nothing was sent).",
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
        ->option_text("FILE");
    app.add_option("--vendor", run.vendorText, "The boards' USB vendor id, four hex digits");
    app.add_option("--trace", run.choice.tracePath,
                   "Streams every USB control transfer of the run into FILE, a capture that "
                   "Wireshark reads (see `trace show`)")
        ->option_text("FILE");
    std::uint32_t boardIndex = 0;
    CLI::Option* boardOption =
        app.add_option("--board", boardIndex, "The board to use, by its index in `list`");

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
            return ExitSuccess;
        }
        err << "trevalon-cli: " << error.what() << "; nothing was sent\n";
        return ExitUsage;
    }
    if (!run.vendorText.empty()) {
        const auto vendor = config::HexFieldOrNothing(run.vendorText);
        if (!vendor || *vendor > 0xFFFF) {
            err << "trevalon-cli: --vendor: " << run.vendorText
                << " is not a 16-bit hex number\nnothing was sent\n";
            return ExitUsage;
        }
        run.choice.vendor = static_cast<std::uint16_t>(*vendor);
    }
    if (boardOption->count() != 0)
        run.choice.board = boardIndex;
    const auto runCommand = [&]() -> int {
        try {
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
        }
    };
    // A trace that stopped being written is said at the end, without changing the outcome.
    const auto runTraced = [&]() -> int {
        const int status = runCommand();
        if (run.connection && !run.connection->traceProblem().empty())
            err << "trevalon-cli: --trace: " << run.connection->traceProblem() << '\n';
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
    return device::sim::RunWithBoardState(*run.connection->simulatedBoard(), boardState,
                                          "trevalon-cli", runTraced);
}

} // namespace cli
