#include "Commands.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/FeatureCommands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace cli {

namespace {

struct FeatureOptions {
    std::string tick, count;
    std::vector<std::string> rows;
    bool tickOnly = false;
};

// The command line's name of a field: its name in capitals.
std::string ArgumentName(std::string_view field) {
    std::string name(field);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// A command of the feature table: each value checked against its field's range, then the one
// request it sends.
int run_table_command(Run& run, const config::FeatureCommand& command,
                      const std::vector<std::string>& texts) {
    std::vector<std::uint32_t> values;
    for (std::size_t n = 0; n < command.fields.size(); ++n) {
        const config::FeatureField& field = command.fields[n];
        values.push_back(static_cast<std::uint32_t>(
            Number(texts.at(n), ArgumentName(field.name), 0, field.max)));
    }
    Check(board::SendFeatureCommand(run.library(), command, values));
    const config::FeatureSetup sent = config::FeatureSetupOf(command, values);
    const bool inValue = std::any_of(command.fields.begin(), command.fields.end(),
                                     [](auto& f) { return f.carrier == config::Carrier::Value; });
    ordered_json document{{"feature", command.name}};
    if (inValue)
        document["value"] = sent.value;
    else
        document["bytes"] = HexText(sent.data);
    run.print(document, "");
    return ExitSuccess;
}

// The text Number adds after a limit's largest value: whose limit it is, when it is the board's.
std::string Whose(const board::Limit& limit) {
    return limit.whose.empty() ? "" : ", " + limit.whose;
}

// A PWM or MAP row on the command line: LEFT,RIGHT or LEFT,RIGHT,inverted, each side within
// what the board takes.
config::BitRow Row(const std::string& text, const board::Limit& left, const board::Limit& right) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != "inverted"))
        throw UsageError("ROW: " + text + " is not LEFT,RIGHT or LEFT,RIGHT,inverted");
    return {static_cast<std::uint8_t>(Number(parts[0], "ROW " + text, 0, left.max, Whose(left))),
            parts.size() == 3,
            static_cast<std::uint8_t>(Number(parts[1], "ROW " + text, 0, right.max, Whose(right)))};
}

// The PWM or MAP table: the count the command line names must be the number of rows given,
// which is the count sent.
int run_rows(Run& run, bool pwm, const FeatureOptions& a) {
    const config::FeatureCommand& tickCommand =
        pwm ? config::PwmTickCommand : config::MapTickCommand;
    if (a.tickOnly)
        return run_table_command(run, tickCommand, {a.tick});
    const auto tick = static_cast<std::uint8_t>(Number(a.tick, "TICK", 0, 255));
    if (a.count.empty())
        throw UsageError("COUNT is missing");
    // What the text allows, the board may not: its own limits come from its descriptor. They
    // are checked here too, so that the refusal names the text as given.
    const config::PnpDescriptor& board = run.descriptor();
    const board::RowLimits limits =
        board::RowLimitsOf(pwm ? board::RowTable::Pwm : board::RowTable::Map, board);
    const auto count = Number(a.count, "COUNT", 0, limits.count.max, Whose(limits.count));
    std::vector<config::BitRow> rows;
    for (const auto& row : a.rows)
        rows.push_back(Row(row, limits.left, limits.right));
    if (static_cast<std::size_t>(count) != rows.size())
        throw UsageError("COUNT: " + a.count + " is not the number of rows given (" +
                         std::to_string(rows.size()) + "); the count sent is the number of rows");
    std::vector<std::string> lines;
    std::vector<std::uint8_t> sent;
    if (pwm) {
        const auto outcome = board::ConfigurePwmRows(run.library(), board, tick, rows);
        Check(outcome.code);
        lines = config::PwmTableLines(outcome.table, rows.size());
        sent.assign(outcome.table.begin(), outcome.table.end());
    } else {
        const auto outcome = board::ConfigureMapRows(run.library(), board, tick, rows);
        Check(outcome.code);
        lines = config::MapTableLines(outcome.table, rows.size());
        sent.assign(outcome.table.begin(), outcome.table.end());
    }
    run.print({{"feature", pwm ? "pwm" : "map"}, {"bytes", HexText(sent)}, {"lines", lines}},
              Joined(lines));
    return ExitSuccess;
}

} // namespace

void setup_feature(CLI::App& app, Run& run) {
    auto a = std::make_shared<FeatureOptions>();
    auto* feature = app.add_subcommand("feature", "The feature commands")->require_subcommand(1);
    feature->footer("Example: trevalon-cli --sim feature latch 0x10");
    auto* pwm = feature->add_subcommand("pwm", "The PWM table, or with --tick-only its tick");
    auto* map = feature->add_subcommand("map", "The MAP table, or with --tick-only its tick");
    for (auto* sub : {pwm, map}) {
        AddNumber(sub, "TICK", a->tick, "The tick divisor, 0 to 255")->required();
        AddNumber(sub, "COUNT", a->count,
                  "Entries in use: the number of rows, up to the board's limit");
        sub->add_option("ROW", a->rows,
                        "LEFT,RIGHT or LEFT,RIGHT,inverted: PWM bit index and duty cycle, MAP "
                        "source and destination bit")
            ->type_name("LEFT,RIGHT[,inverted]");
        sub->add_flag("--tick-only", a->tickOnly, "Set Tick Only");
        const bool isPwm = sub == pwm;
        run.runs(sub, [&run, a, isPwm] { return run_rows(run, isPwm, *a); });
    }
    pwm->footer("Example: trevalon-cli --sim feature pwm 200 2 3,50,inverted 0,100");
    map->footer("Example: trevalon-cli --sim feature map 200 1 2,5,inverted");
    // The other feature commands, one subcommand each, as the table describes them; the
    // setup commands are the setup group's, the tick-only ones pwm's and map's.
    for (const config::FeatureCommand* command : config::FeatureCommandTable()) {
        if (command->group != config::FeatureGroup::Feature)
            continue;
        auto* sub =
            feature->add_subcommand(std::string(command->name), std::string(command->summary));
        auto texts = std::make_shared<std::vector<std::string>>(command->fields.size());
        for (std::size_t n = 0; n < command->fields.size(); ++n)
            AddNumber(sub, ArgumentName(command->fields[n].name), (*texts)[n],
                      std::string(command->fields[n].meaning))
                ->required();
        sub->footer("Example: trevalon-cli --sim feature " + std::string(command->name) + " " +
                    std::string(command->example));
        run.runs(sub, [&run, command, texts] { return run_table_command(run, *command, *texts); });
    }
}

} // namespace cli
