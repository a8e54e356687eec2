#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "codec/FloatText.h"
#include "codec/NumberText.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

struct CounterOptions {
    std::string hz, block = "0";
    std::vector<std::string> loadArgs, modeArgs;
};

// A block number as the library takes it; whether the board has that block is the board
// operations' check, against its descriptor.
std::uint32_t Block(const std::string& text, const std::string& what) {
    return static_cast<std::uint32_t>(Number(text, what, 0, 0xFFFFFFFF));
}

int run_counter_frequency(Run& run, const std::string& hzText, const std::string& blockText) {
    double hz = 0;
    try {
        hz = codec::FloatFieldValue(hzText);
    } catch (const codec::ConversionError&) {
        throw UsageError("HZ: " + hzText + " is not a number");
    }
    const std::uint32_t block = Block(blockText, "--block");
    // A frequency no board takes is refused before the descriptor is read.
    board::CheckOutputFrequency(hz);
    const board::OutputFrequency started =
        board::StartOutputFrequency(run.library(), run.descriptor(), block, hz);
    Check(started.code);
    run.print({{"block", block}, {"requested_hz", hz}, {"actual_hz", started.actualHz}},
              codec::FloatToText(started.actualHz) + "\n");
    return ExitSuccess;
}

int run_counter_load(Run& run, const std::vector<std::string>& a, bool withLoad) {
    const std::uint32_t block = Block(a[0], "BLOCK");
    const auto counter = static_cast<std::int32_t>(Number(a[1], "COUNTER", 0, 2));
    const auto mode = static_cast<std::int32_t>(Number(a[2], "MODE", 0, 5));
    ordered_json document{{"block", block}, {"counter", counter}, {"mode", mode}};
    if (withLoad) {
        const auto value = static_cast<std::uint16_t>(Number(a[3], "VALUE", 0, 0xFFFF));
        Check(board::LoadCounter(run.library(), run.descriptor(), block, counter, mode, value));
        document["load_value"] = value;
    } else {
        Check(board::SetCounterMode(run.library(), run.descriptor(), block, counter, mode));
    }
    run.print(document, "");
    return ExitSuccess;
}

} // namespace

void setup_counter(CLI::App& app, Run& run) {
    auto o = std::make_shared<CounterOptions>();
    auto* counter = app.add_subcommand("counter", "The counter tools")->require_subcommand(1);
    counter->footer("Example: trevalon-cli --sim counter mode 0 0 3");
    auto* frequency = counter->add_subcommand(
        "frequency", "Starts a frequency output; prints the frequency the board's clock gives");
    frequency->add_option("HZ", o->hz, "The frequency in Hz, a decimal number; 0 stops the output")
        ->type_name("NUMBER")
        ->required();
    AddNumber(frequency, "--block", o->block,
              "The counter block, 0 by default; one of the board's own");
    frequency->footer("Example: trevalon-cli --sim counter frequency 1000");
    run.runs(frequency, [&run, o] { return run_counter_frequency(run, o->hz, o->block); });
    auto* load = counter->add_subcommand("load", "A counter's mode and load value");
    AddPositionals(load, o->loadArgs,
                   {{"BLOCK", "The counter block, one of the board's own"},
                    {"COUNTER", "The counter in its block, 0 to 2"},
                    {"MODE", "The 8254 mode, 0 to 5"},
                    {"VALUE", "The load value, 0 to 0xFFFF"}});
    load->footer("Example: trevalon-cli --sim counter load 0 1 3 0x1234");
    run.runs(load, [&run, o] { return run_counter_load(run, o->loadArgs, true); });
    auto* mode = counter->add_subcommand("mode", "A counter's mode only");
    AddPositionals(mode, o->modeArgs,
                   {{"BLOCK", "The counter block, one of the board's own"},
                    {"COUNTER", "The counter in its block, 0 to 2"},
                    {"MODE", "The 8254 mode, 0 to 5"}});
    mode->footer("Example: trevalon-cli --sim counter mode 0 2 5");
    run.runs(mode, [&run, o] { return run_counter_load(run, o->modeArgs, false); });
}

} // namespace cli
