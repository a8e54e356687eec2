#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "config/PnpDescriptor.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

int run_pnp(Run& run) {
    const board::DescriptorReply reply = board::ReadDescriptor(run.library());
    Check(reply.table.code());
    if (!reply.valid()) {
        run.print({{"empty", true}}, "The pnp table is empty\n");
        return ExitSuccess;
    }
    const config::PnpDescriptor& d = reply.descriptor;
    run.print({{"RevMinor", d.RevMinor},
               {"RevMajor", d.RevMajor},
               {"ADCBytes", d.ADCBytes},
               {"DIOConBytes", d.DIOConBytes},
               {"DIOBytes", d.DIOBytes},
               {"CTRBlocks", d.CTRBlocks},
               {"DACWords", d.DACWords},
               {"DEBSupport", d.DEBSupport},
               {"LATCHSupport", d.LATCHSupport},
               {"PWMMaxChannels", d.PWMMaxChannels},
               {"MAPMaxOps", d.MAPMaxOps},
               {"MAPMaxSrcIdx", d.MAPMaxSrcIdx},
               {"MAPMaxDstIdx", d.MAPMaxDstIdx},
               {"received", reply.table.read.received}},
              Joined(config::PnpDescriptionLines(d)));
    return ExitSuccess;
}

} // namespace

void setup_pnp(CLI::App& app, Run& run) {
    run.runs(app.add_subcommand("pnp", "The PNP descriptor, as the debug log describes it")
                 ->footer("Example: trevalon-cli --sim pnp"),
             [&run] { return run_pnp(run); });
}

} // namespace cli
