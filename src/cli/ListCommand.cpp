#include "Commands.h"
#include "Errors.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

int run_list(Run& run) {
    const auto boards = run.bus().boards();
    ordered_json list = ordered_json::array();
    std::string plain;
    for (std::size_t n = 0; n < boards.size(); ++n) {
        const auto& b = boards[n];
        list.push_back({{"index", n},
                        {"product_id", b.productId},
                        {"name", b.name},
                        {"place", b.place.empty() && run.bus().simulated() ? "simulated" : b.place},
                        {"open_result", b.openResult}});
        plain += BoardLine(n, b, run.bus().simulated()) + "\n";
    }
    run.print(list, plain);
    if (boards.empty())
        run.err << "no board was found\n";
    return ExitSuccess;
}

} // namespace

void setup_list(CLI::App& app, Run& run) {
    run.runs(app.add_subcommand("list", "Every attached board: index, product id, name, bus place")
                 ->footer("Example: trevalon-cli --sim --sim-boards 2 list"),
             [&run] { return run_list(run); });
}

} // namespace cli
