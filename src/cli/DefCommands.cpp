#include "Commands.h"
#include "DefJson.h"
#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/HexCodec.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

char DecimalPoint() {
    return '.';
}

// The record as the editors show it after "Read PNP+DEF".
config::DefReading ReadRecord(Run& run, const config::PnpDescriptor& descriptor) {
    const board::TableReply record = board::ReadDefRecord(run.library());
    Check(record.code());
    if (record.empty())
        throw BoardFailure(device::result::GeneralFailure, "the board's DEF table is empty");
    return config::ReadDefRecord(descriptor, record.bytes, DecimalPoint());
}

int run_def_read(Run& run, bool wdgOnly) {
    const config::PnpDescriptor descriptor = run.descriptor();
    const config::DefReading reading = ReadRecord(run, descriptor);
    const ordered_json document = wdgOnly ? WdgImageJson(descriptor, reading.editors)
                                          : DefRecordJson(descriptor, reading.editors);
    run.out << document.dump(2) << '\n';
    return ExitSuccess;
}

int run_def_write(Run& run, const std::string& path, bool wdgOnly) {
    const nlohmann::json file = ReadJsonFile(path);
    const config::PnpDescriptor descriptor = run.descriptor();
    board::CheckImageSize(wdgOnly ? board::Image::Wdg : board::Image::Def, descriptor);
    std::vector<std::uint8_t> image;
    try {
        const config::DefEditorTexts texts =
            wdgOnly ? WdgTextsFromJson(file, descriptor) : DefTextsFromJson(file, descriptor);
        image = wdgOnly ? config::BuildWdgImage(descriptor, texts.wdgSeconds, texts.wdgIo)
                        : config::BuildDefImage(descriptor, texts);
    } catch (const RefusedFile& refused) {
        throw UsageError(path + ": " + refused.what());
    }
    Check(wdgOnly ? board::WriteWdgImage(run.library(), image)
                  : board::WriteDefImage(run.library(), image));
    run.print(
        {{"image", wdgOnly ? "WDG" : "DEF"}, {"length", image.size()}, {"bytes", HexText(image)}},
        Lines(codec::HexDump(0, static_cast<std::uint32_t>(image.size()), image, std::string())));
    return ExitSuccess;
}

} // namespace

// `def` and `wdg`: the same two commands on the whole record and on the WDG image.
void setup_def(CLI::App& app, Run& run) {
    auto file = std::make_shared<std::string>();
    for (const bool wdg : {false, true}) {
        const char* name = wdg ? "wdg" : "def";
        auto* group = app.add_subcommand(name, wdg ? "The WDG image: the watchdog timeout and "
                                                     "the watchdog's I/O record"
                                                   : "The DEF record: the power-on defaults")
                          ->require_subcommand(1);
        group->footer(std::string("Example: trevalon-cli --sim ") + name + " read > " + name +
                      ".json && trevalon-cli --sim " + name + " write " + name + ".json");
        run.runs(group->add_subcommand("read", "As JSON, every value under its field's name")
                     ->footer(std::string("Example: trevalon-cli --sim ") + name + " read > " +
                              name + ".json"),
                 [&run, wdg] { return run_def_read(run, wdg); });
        auto* write = group->add_subcommand(
            "write", "Writes what `read` gave into the board's RAM; refuses a file of another "
                     "layout or with a value out of range, naming the field");
        write->add_option("FILE", *file, "A JSON file as `read` writes it")
            ->type_name("PATH")
            ->required();
        write->footer(std::string("Example: trevalon-cli --sim ") + name + " write " + name +
                      ".json");
        run.runs(write, [&run, file, wdg] { return run_def_write(run, *file, wdg); });
    }
}

} // namespace cli
