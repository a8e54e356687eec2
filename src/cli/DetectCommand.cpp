#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "config/DetectionReport.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

int run_detect(Run& run) {
    const config::DetectionFacts facts = board::DetectCard(run.library());
    const auto lines = config::DetectionReportLines(facts);
    if (!facts.found()) {
        run.err << Joined(lines);
        throw BoardFailure(facts.result);
    }
    ordered_json document{{"mask", facts.mask},
                          {"product_id", facts.productId},
                          {"name", facts.name},
                          {"product_word", facts.productWord},
                          {"identity", HexText(facts.identity)},
                          {"compatible", facts.compatible()},
                          {"dio_byte_count", facts.dioByteCount},
                          {"counter_block_count", facts.counterBlockCount},
                          {"report", lines}};
    run.print(document, Joined(lines));
    if (!facts.compatible()) {
        run.err << "the board's firmware is not compatible\n";
        return ExitBoardFailure;
    }
    return ExitSuccess;
}

} // namespace

void setup_detect(CLI::App& app, Run& run) {
    run.runs(app.add_subcommand("detect", "The detection's report, and whether the firmware is "
                                          "compatible (exit 1 when it is not)")
                 ->footer("Example: trevalon-cli --sim detect"),
             [&run] { return run_detect(run); });
}

} // namespace cli
