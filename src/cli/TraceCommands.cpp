#include "Commands.h"
#include "Errors.h"

#include "device/trace/CaptureFile.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace cli {

namespace {

// libpcap's word for a file that stops inside a record: a run killed while it wrote.
bool CutShort(const std::string& problem) {
    return problem.find("truncated dump file") != std::string::npos;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// One transfer's line as its fields: "<seconds>  <bus>.<address>  IN  request 3F  value 0000
// index 0000  length 14  status <text>  data <hex or ->".
ordered_json TransferJson(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    const auto hex = [](const std::string& text) { return std::stoul(text, nullptr, 16); };
    std::size_t data = w.size();
    while (data > 0 && w[data - 1] != "data")
        --data;
    if (w.size() < 13 || w[3] != "request" || w[11] != "status" || data < 13)
        return {{"line", line}};
    std::string status;
    for (std::size_t n = 12; n + 1 < data; ++n)
        status += (status.empty() ? "" : " ") + w[n];
    std::string bytes;
    for (std::size_t n = data; n < w.size(); ++n)
        if (w[n] != "-")
            bytes += (bytes.empty() ? "" : " ") + w[n];
    return {{"time_s", std::stod(w[0])},   {"board", w[1]},      {"direction", w[2]},
            {"request", hex(w[4])},        {"value", hex(w[6])}, {"index", hex(w[8])},
            {"length", std::stoul(w[10])}, {"status", status},   {"data", bytes}};
}

// Needs no board: the file is all there is.
int run_trace_show(Run& run, const std::string& path) {
    ordered_json transfers = ordered_json::array();
    const std::string problem = device::trace::ReadCapture(path, [&](const std::string& line) {
        if (run.json)
            transfers.push_back(TransferJson(line));
        else
            run.out << line << '\n';
    });
    const bool cut = CutShort(problem);
    if (run.json)
        run.out << ordered_json{{"transfers", transfers}, {"complete", problem.empty()}}.dump(2)
                << '\n';
    if (problem.empty())
        return ExitSuccess;
    // What was read stands. A trace cut off by a kill is what --trace leaves then, so it is
    // shown as far as it goes; a file that is no trace is a usage error.
    if (cut) {
        run.err << "trevalon-cli: " << path
                << ": the trace ends early, inside a transfer's record (" << problem << ")\n";
        return ExitSuccess;
    }
    run.err << "trevalon-cli: " << problem << '\n';
    return ExitUsage;
}

} // namespace

void setup_trace(CLI::App& app, Run& run) {
    auto file = std::make_shared<std::string>();
    auto* trace = app.add_subcommand("trace", "Transfer traces")->require_subcommand(1);
    trace->footer("Example: trevalon-cli --sim --trace run.pcap pnp && trevalon-cli trace show "
                  "run.pcap");
    auto* show = trace->add_subcommand(
        "show", "One line per transfer of a trace written with --trace: time, board, direction, "
                "request, value, index, length, status, data in hex");
    show->add_option("FILE", *file, "A trace written with --trace")->type_name("PATH")->required();
    show->footer("Example: trevalon-cli --sim --trace run.pcap detect && trevalon-cli trace "
                 "show run.pcap");
    run.runs(show, [&run, file] { return run_trace_show(run, *file); });
}

} // namespace cli
