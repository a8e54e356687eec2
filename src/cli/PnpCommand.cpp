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
    run.print({{"rev_minor", d.RevMinor},
               {"rev_major", d.RevMajor},
               {"adc_bytes", d.ADCBytes},
               {"dio_con_bytes", d.DIOConBytes},
               {"dio_bytes", d.DIOBytes},
               {"ctr_blocks", d.CTRBlocks},
               {"dac_words", d.DACWords},
               {"deb_support", d.DEBSupport},
               {"latch_support", d.LATCHSupport},
               {"pwm_max_channels", d.PWMMaxChannels},
               {"map_max_ops", d.MAPMaxOps},
               {"map_max_src_idx", d.MAPMaxSrcIdx},
               {"map_max_dst_idx", d.MAPMaxDstIdx},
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
