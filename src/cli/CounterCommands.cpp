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

int run_counter_frequency(Run& run, const std::string& hzText, const std::string& blockText) {
    double hz = 0;
    try {
        hz = codec::FloatFieldValue(hzText);
    } catch (const codec::ConversionError&) {
        throw UsageError("HZ: " + hzText + " is not a number");
    }
    if (!(hz >= 0))
        throw UsageError("HZ: " + hzText + " is below 0");
    const auto block = static_cast<std::uint32_t>(Number(blockText, "--block", 0, 0x7FFFFFFF));
    const board::OutputFrequency started = board::StartOutputFrequency(run.library(), block, hz);
    Check(started.code);
    run.print({{"block", block}, {"requestedHz", hz}, {"actualHz", started.actualHz}},
              codec::FloatToText(started.actualHz) + "\n");
    return ExitSuccess;
}

int run_counter_load(Run& run, const std::vector<std::string>& a, bool withLoad) {
    const auto block = static_cast<std::uint32_t>(Number(a[0], "BLOCK", 0, 0x7FFFFFFF));
    const auto counter = static_cast<std::int32_t>(Number(a[1], "COUNTER", 0, 2));
    const auto mode = static_cast<std::int32_t>(Number(a[2], "MODE", 0, 5));
    if (withLoad) {
        const auto value = static_cast<std::uint16_t>(Number(a[3], "VALUE", 0, 0xFFFF));
        Check(board::LoadCounter(run.library(), block, counter, mode, value));
    } else {
        Check(board::SetCounterMode(run.library(), block, counter, mode));
    }
    run.print({{"block", block}, {"counter", counter}, {"mode", mode}}, "");
    return ExitSuccess;
}

} // namespace

void setup_counter(CLI::App& app, Run& run) {
    auto o = std::make_shared<CounterOptions>();
    auto* counter = app.add_subcommand("counter", "The counter tools")->require_subcommand(1);
    auto* frequency = counter->add_subcommand(
        "frequency", "Starts a frequency output; prints the frequency the board's clock gives");
    frequency->add_option("HZ", o->hz)->required();
    frequency->add_option("--block", o->block, "The counter block (0 by default)");
    frequency->footer("Example: trevalon-cli --sim counter frequency 1000");
    run.runs(frequency, [&run, o] { return run_counter_frequency(run, o->hz, o->block); });
    auto* load = counter->add_subcommand("load", "A counter's mode and load value");
    AddPositionals(load, o->loadArgs, {"BLOCK", "COUNTER", "MODE", "VALUE"});
    load->footer("Example: trevalon-cli --sim counter load 0 1 3 0x1234");
    run.runs(load, [&run, o] { return run_counter_load(run, o->loadArgs, true); });
    auto* mode = counter->add_subcommand("mode", "A counter's mode only");
    AddPositionals(mode, o->modeArgs, {"BLOCK", "COUNTER", "MODE"});
    mode->footer("Example: trevalon-cli --sim counter mode 0 2 5");
    run.runs(mode, [&run, o] { return run_counter_load(run, o->modeArgs, false); });
}

} // namespace cli
