#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/FeatureCommands.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <sstream>

namespace cli {

namespace {

struct FeatureOptions {
    std::string tick, count, time;
    std::vector<std::string> rows;
    bool tickOnly = false;
};

// A PWM or MAP row on the command line: LEFT,RIGHT or LEFT,RIGHT,inverted.
config::BitRowTexts Row(const std::string& text, std::int64_t leftMax, std::int64_t rightMax) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != "inverted"))
        throw UsageError("ROW: " + text + " is not LEFT,RIGHT or LEFT,RIGHT,inverted");
    Number(parts[0], "ROW " + text, 0, leftMax);
    Number(parts[1], "ROW " + text, 0, rightMax);
    return {parts[0], parts.size() == 3, parts[1]};
}

std::string HexByteText(const std::string& text, const std::string& what) {
    return codec::ToHex(static_cast<std::uint32_t>(Number(text, what, 0, 0xFF)), 2);
}

// Each feature command: its fields checked first, then the one request it sends.
int run_feature(Run& run, const std::string& which, const FeatureOptions& a) {
    std::vector<std::uint8_t> sent;     // the data block
    std::optional<std::uint16_t> value; // the global tick divisor travels in wValue
    std::vector<std::string> lines;
    const auto send = [&](auto block, auto operation) {
        sent.assign(block.begin(), block.end());
        Check(operation(run.library(), block));
    };
    if (which == "latch") {
        send(config::LatchBlock(HexByteText(a.tick, "TICK")), board::ConfigureLatch);
    } else if (which == "deb") {
        send(config::DebBlock(HexByteText(a.tick, "TICK"), HexByteText(a.time, "TIME")),
             board::ConfigureDeb);
    } else if (which == "tick") {
        const auto divisor = static_cast<std::uint32_t>(Number(a.tick, "DIVISOR", 0, 0xFFFF));
        value = config::GlobalTickValue(codec::ToHex(divisor, 4));
        Check(board::SetGlobalTick(run.library(), *value));
    } else {
        const bool pwm = which == "pwm";
        Number(a.tick, "TICK", 0, 255);
        if (a.tickOnly) {
            send(config::TickBlock(a.tick), pwm ? board::SetPwmTick : board::SetMapTick);
        } else {
            if (a.count.empty())
                throw UsageError("COUNT is missing");
            const std::size_t entries = pwm ? config::PwmTableChannels : config::MapTableOperations;
            Number(a.count, "COUNT", 0, static_cast<std::int64_t>(entries));
            if (a.rows.size() > entries)
                throw UsageError("ROW: the table has room for " + std::to_string(entries));
            std::vector<config::BitRowTexts> rows;
            for (const auto& row : a.rows)
                rows.push_back(pwm ? Row(row, 127, 255) : Row(row, 255, 127));
            if (pwm) {
                const config::PwmTable table = config::PwmTableFrom(a.tick, rows, a.count);
                lines = config::PwmTableLines(table, rows.size());
                send(table, board::ConfigurePwm);
            } else {
                const config::MapTable table = config::MapTableFrom(a.tick, rows, a.count);
                lines = config::MapTableLines(table, rows.size());
                send(table, board::ConfigureMap);
            }
        }
    }
    ordered_json document{{"feature", which}};
    if (value)
        document["value"] = *value;
    else
        document["bytes"] = HexText(sent);
    if (!lines.empty())
        document["lines"] = lines;
    run.print(document, Joined(lines));
    return ExitSuccess;
}

} // namespace

void setup_feature(CLI::App& app, Run& run) {
    auto a = std::make_shared<FeatureOptions>();
    auto* feature = app.add_subcommand("feature", "The feature commands")->require_subcommand(1);
    auto* pwm = feature->add_subcommand("pwm", "The PWM table, or with --tick-only its tick");
    auto* map = feature->add_subcommand("map", "The MAP table, or with --tick-only its tick");
    for (auto* sub : {pwm, map}) {
        sub->add_option("TICK", a->tick, "Tick divisor 0-255")->required();
        sub->add_option("COUNT", a->count, "Entries in use");
        sub->add_option("ROW", a->rows,
                        "LEFT,RIGHT or LEFT,RIGHT,inverted: PWM bit index and duty cycle, MAP "
                        "source and destination bit");
        sub->add_flag("--tick-only", a->tickOnly, "Set Tick Only");
        const std::string name = sub == pwm ? "pwm" : "map";
        run.runs(sub, [&run, a, name] { return run_feature(run, name, *a); });
    }
    pwm->footer("Example: trevalon-cli --sim feature pwm 200 2 3,50,inverted 0,100");
    map->footer("Example: trevalon-cli --sim feature map 200 1 2,5,inverted");
    auto* latch = feature->add_subcommand("latch", "The LATCH tick divisor");
    latch->add_option("TICK", a->tick)->required();
    latch->footer("Example: trevalon-cli --sim feature latch 0x1F");
    run.runs(latch, [&run, a] { return run_feature(run, "latch", *a); });
    auto* deb = feature->add_subcommand("deb", "The DEB tick divisor and time constant");
    deb->add_option("TICK", a->tick)->required();
    deb->add_option("TIME", a->time)->required();
    deb->footer("Example: trevalon-cli --sim feature deb 0x0A 0x10");
    run.runs(deb, [&run, a] { return run_feature(run, "deb", *a); });
    auto* tick = feature->add_subcommand("tick", "The global tick divisor");
    tick->add_option("DIVISOR", a->tick)->required();
    tick->footer("Example: trevalon-cli --sim feature tick 0xFB4F");
    run.runs(tick, [&run, a] { return run_feature(run, "tick", *a); });
}

} // namespace cli
