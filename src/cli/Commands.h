#pragma once

#include "CommandRun.h"

// Each command group of trevalon-cli declares its subcommands on the program's app; the
// chosen one sets run.command.
namespace cli {

void setup_list(CLI::App& app, Run& run);
void setup_detect(CLI::App& app, Run& run);
void setup_pnp(CLI::App& app, Run& run);
void setup_request(CLI::App& app, Run& run);
void setup_eeprom(CLI::App& app, Run& run);
void setup_def(CLI::App& app, Run& run);
void setup_setup(CLI::App& app, Run& run);
void setup_feature(CLI::App& app, Run& run);
void setup_monitor(CLI::App& app, Run& run);
void setup_trace(CLI::App& app, Run& run);
void setup_counter(CLI::App& app, Run& run);

} // namespace cli
