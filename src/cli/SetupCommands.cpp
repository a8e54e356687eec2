#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

int run_setup_store(Run& run) {
    Check(board::WriteSetupIntoEeprom(run.library()));
    run.print({{"setup", "store"}}, "");
    return ExitSuccess;
}

int run_setup_restore(Run& run) {
    Check(board::RestoreFactoryDefaults(run.library()));
    run.print({{"setup", "restore"}}, "");
    return ExitSuccess;
}

} // namespace

void setup_setup(CLI::App& app, Run& run) {
    auto* setup = app.add_subcommand("setup", "The setup in EEPROM")->require_subcommand(1);
    setup->footer("Example: trevalon-cli --sim setup store");
    run.runs(setup->add_subcommand("store", "Write Setup Into EEPROM (DEF)")
                 ->footer("Example: trevalon-cli --sim setup store"),
             [&run] { return run_setup_store(run); });
    run.runs(setup->add_subcommand("restore", "Restore Factory Defaults (DEF)")
                 ->footer("Example: trevalon-cli --sim setup restore"),
             [&run] { return run_setup_restore(run); });
}

} // namespace cli
