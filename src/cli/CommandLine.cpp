#include "CommandLine.h"

#include "Connection.h"
#include "DefJson.h"
#include "Errors.h"
#include "Monitor.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "codec/FloatText.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/EepromTools.h"
#include "config/FeatureCommands.h"
#include "config/GenericRequest.h"
#include "config/OutputFile.h"
#include "config/PnpDescriptor.h"
#include "config/ResultLineText.h"
#include "device/ResultCodes.h"
#include "device/sim/BoardStateFile.h"
#include "device/trace/CaptureFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

using nlohmann::ordered_json;

// A file given to `def write` or `wdg write` is read up to this size.
constexpr std::size_t MaxFileBytes = 1 << 20;

// A number argument: decimal, or hex with 0x; within [min, max].
std::int64_t Number(const std::string& text, const std::string& what, std::int64_t min,
                    std::int64_t max) {
    std::int64_t value = 0;
    try {
        value = codec::DecimalFieldValue(text);
    } catch (const codec::ConversionError&) {
        throw UsageError(what + ": " + text + " is not a number");
    }
    if (value < min || value > max)
        throw UsageError(what + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                         std::to_string(max) + ")");
    return value;
}

std::vector<std::uint8_t> ByteList(const std::string& text, const std::string& what) {
    try {
        return codec::ParseHexBytes(text);
    } catch (const codec::ConversionError& error) {
        throw UsageError(what + ": " + error.what());
    }
}

void Check(device::ResultCode code) {
    if (code != 0)
        throw BoardFailure(code);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// The debug log's CR LF line ends, as a terminal and a script want them.
std::string Lines(const std::string& text) {
    std::string lines;
    for (char c : text)
        if (c != '\r')
            lines += c;
    return lines;
}

std::string WithLineEnd(std::string text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
    return config::ReadReplyTextsOf(bytes).data;
}

char DecimalPoint() {
    return '.';
}

// Everything the commands share: the options, the connection, where the output goes.
struct Run {
    explicit Run(std::ostream& out) : out(out) {}

    std::ostream& out;
    bool json = false;
    BoardChoice choice;
    std::string vendorText;
    std::unique_ptr<Connection> connection;

    Connection& bus() {
        if (!connection)
            connection = std::make_unique<Connection>(choice);
        return *connection;
    }
    device::DeviceLibrary& library() { return bus().library(); }

    void print(const ordered_json& document, const std::string& plain) {
        if (json)
            out << document.dump(2) << '\n';
        else
            out << plain;
    }

    // The descriptor of the board, for the commands that lay out its record.
    config::PnpDescriptor descriptor() {
        const board::DescriptorReply reply = board::ReadDescriptor(library());
        Check(reply.table.code());
        if (!reply.valid())
            throw BoardFailure(device::result::GeneralFailure, "the board's PNP table is empty");
        return reply.descriptor;
    }
};

// A regular file only, read up to a bound: a FIFO or a device named instead cannot make the
// program wait or read without end.
nlohmann::json ReadJsonFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw UsageError(path + " cannot be read: " + std::strerror(errno));
    struct stat status {};
    std::string text;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        text.resize(MaxFileBytes + 1);
        std::size_t got = 0;
        for (ssize_t n = 1; n > 0 && got < text.size(); got += static_cast<std::size_t>(n))
            if ((n = ::read(fd, text.data() + got, text.size() - got)) < 0)
                n = 0;
        text.resize(got);
    }
    ::close(fd);
    if (!regular)
        throw UsageError(path + " is not a regular file");
    if (text.size() > MaxFileBytes)
        throw UsageError(path + " is larger than a record can be");
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw UsageError(path + " is not JSON: " + error.what());
    }
}

// ---- The commands ----

void List(Run& run) {
    const auto boards = run.bus().boards();
    ordered_json list = ordered_json::array();
    std::string plain;
    for (std::size_t n = 0; n < boards.size(); ++n) {
        const auto& b = boards[n];
        list.push_back({{"index", n},
                        {"productId", b.productId},
                        {"name", b.name},
                        {"place", b.place.empty() && run.bus().simulated() ? "simulated" : b.place},
                        {"openResult", b.openResult}});
        plain += BoardLine(n, b, run.bus().simulated()) + "\n";
    }
    run.print(list, plain);
}

int Detect(Run& run, std::ostream& err) {
    const config::DetectionFacts facts = board::DetectCard(run.library());
    const auto lines = config::DetectionReportLines(facts);
    if (!facts.found()) {
        err << Joined(lines);
        throw BoardFailure(facts.result);
    }
    ordered_json document{{"mask", facts.mask},
                          {"productId", facts.productId},
                          {"name", facts.name},
                          {"productWord", facts.productWord},
                          {"identity", HexText(facts.identity)},
                          {"compatible", facts.compatible()},
                          {"dioByteCount", facts.dioByteCount},
                          {"counterBlockCount", facts.counterBlockCount},
                          {"report", lines}};
    run.print(document, Joined(lines));
    if (!facts.compatible()) {
        err << "the board's firmware is not compatible\n";
        return ExitBoardFailure;
    }
    return ExitSuccess;
}

config::RequestFields Fields(const std::string& request, const std::string& value,
                             const std::string& index) {
    return {static_cast<std::uint8_t>(Number(request, "REQ", 0, 0xFF)),
            static_cast<std::uint16_t>(Number(value, "VALUE", 0, 0xFFFF)),
            static_cast<std::uint16_t>(Number(index, "INDEX", 0, 0xFFFF))};
}

void RequestIn(Run& run, const std::vector<std::string>& a) {
    const config::RequestFields fields = Fields(a[0], a[1], a[2]);
    const auto length = static_cast<std::uint16_t>(Number(a[3], "LENGTH", 0, 0xFFFF));
    const board::ReceivedBytes reply = board::VendorRead(run.library(), fields, length);
    Check(reply.code);
    const config::ReadReplyTexts texts = config::ReadReplyTextsOf(reply.bytes);
    run.print({{"request", fields.request},
               {"value", fields.value},
               {"index", fields.index},
               {"length", length},
               {"received", reply.bytes.size()},
               {"bytes", texts.data}},
              texts.data + "\n" + texts.length + "\n");
}

void RequestOut(Run& run, const std::vector<std::string>& a, const std::string& bytesText) {
    const config::RequestFields fields = Fields(a[0], a[1], a[2]);
    const std::vector<std::uint8_t> data = ByteList(bytesText, "BYTES");
    Check(board::VendorWrite(run.library(), fields, data));
    run.print({{"request", fields.request},
               {"value", fields.value},
               {"index", fields.index},
               {"sent", data.size()}},
              "");
}

constexpr std::int64_t LastEepromAddress = device::vendor::EepromSize - 1;

void EepromRead(Run& run, const std::string& addressText, const std::string& countText) {
    const auto address =
        static_cast<std::uint16_t>(Number(addressText, "ADDR", 0, LastEepromAddress));
    const auto count = static_cast<std::uint16_t>(
        Number(countText, "COUNT", 1, device::vendor::EepromSize - address));
    const board::ReceivedBytes reply = board::ReadEeprom(run.library(), address, count);
    Check(reply.code);
    const std::string plain =
        count == 1 && reply.bytes.size() == 1
            ? config::ReadByteLine(address, reply.bytes[0]) + "\n"
            : Lines(codec::HexDump(address, static_cast<std::uint32_t>(reply.bytes.size()),
                                   reply.bytes, std::string()));
    run.print({{"address", address},
               {"count", count},
               {"received", reply.bytes.size()},
               {"bytes", HexText(reply.bytes)}},
              plain);
}

int EepromWrite(Run& run, const std::string& addressText, const std::string& bytesText,
                std::ostream& err) {
    const auto address =
        static_cast<std::uint16_t>(Number(addressText, "ADDR", 0, LastEepromAddress));
    const std::vector<std::uint8_t> bytes = ByteList(bytesText, "BYTES");
    if (bytes.empty())
        throw UsageError("BYTES: no byte to write");
    if (bytes.size() > static_cast<std::size_t>(device::vendor::EepromSize - address))
        throw UsageError("BYTES: " + std::to_string(bytes.size()) + " bytes from " +
                         codec::ToHex(address, 4) + " go past the end of the EEPROM");
    const board::VerifiedWrite outcome = board::WriteEepromVerified(run.library(), address, bytes);
    std::string plain;
    for (std::size_t n = 0; n < outcome.written; ++n)
        plain += config::WriteByteLine(address + static_cast<std::uint32_t>(n), bytes[n]) + "\n";
    Check(outcome.code);
    ordered_json document{
        {"address", address}, {"written", outcome.written}, {"verified", outcome.verified()}};
    if (outcome.firstDifference)
        document["firstDifference"] = *outcome.firstDifference;
    run.print(document, plain);
    if (outcome.firstDifference) {
        err << "0x" << codec::ToHex(*outcome.firstDifference, 4)
            << " reads back otherwise than written\n";
        return ExitBoardFailure;
    }
    return ExitSuccess;
}

void EepromDump(Run& run, const std::string& which) {
    const bool user = which == "user";
    const board::TableDump dump = board::DumpEepromTable(
        run.library(), user ? board::EepromTable::User : board::EepromTable::Def);
    Check(dump.code);
    const std::string name = user ? "USER" : "DEF";
    run.print({{"table", name},
               {"address", dump.address},
               {"length", dump.readLength},
               {"received", dump.received.size()},
               {"bytes", HexText(dump.received)}},
              WithLineEnd(Lines(
                  config::TableDumpText(dump.address, name, dump.readLength, dump.received))));
}

void Pnp(Run& run) {
    const board::DescriptorReply reply = board::ReadDescriptor(run.library());
    Check(reply.table.code());
    if (!reply.valid()) {
        run.print({{"empty", true}}, "The pnp table is empty\n");
        return;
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
}

// The record as the editors show it after "Read PNP+DEF".
config::DefReading ReadRecord(Run& run, const config::PnpDescriptor& descriptor) {
    const board::TableReply record = board::ReadDefRecord(run.library());
    Check(record.code());
    if (record.empty())
        throw BoardFailure(device::result::GeneralFailure, "the board's DEF table is empty");
    if (record.cutShort())
        throw BoardFailure(
            device::result::GeneralFailure,
            "the DEF record arrived cut short: " + std::to_string(record.read.received) + " of " +
                std::to_string(record.read.tableLength + 1) + " bytes");
    return config::ReadDefRecord(descriptor, record.bytes, DecimalPoint());
}

void DefRead(Run& run, bool wdgOnly) {
    const config::PnpDescriptor descriptor = run.descriptor();
    const config::DefReading reading = ReadRecord(run, descriptor);
    const ordered_json document = wdgOnly ? WdgImageJson(descriptor, reading.editors)
                                          : DefRecordJson(descriptor, reading.editors);
    run.out << document.dump(2) << '\n';
}

void DefWrite(Run& run, const std::string& path, bool wdgOnly) {
    const nlohmann::json file = ReadJsonFile(path);
    const config::PnpDescriptor descriptor = run.descriptor();
    const config::DefLayout layout = config::DefLayoutOf(descriptor);
    const std::size_t length = wdgOnly ? layout.wdgImageSize() : layout.size();
    if (length > config::ImageBufferBytes)
        throw UsageError(config::OverlongImageText(wdgOnly ? "WDG" : "DEF", length));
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
}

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

struct FeatureArgs {
    std::string tick, count, time;
    std::vector<std::string> rows;
    bool tickOnly = false;
};

// Each feature command: its fields checked first, then the one request it sends.
void Feature(Run& run, const std::string& which, const FeatureArgs& a) {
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
}

void CounterFrequency(Run& run, const std::string& hzText, const std::string& blockText) {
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
}

void CounterLoad(Run& run, const std::vector<std::string>& a, bool withLoad) {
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
}

int Monitor(Run& run, MonitorChoice choice, const std::string& countText,
            const std::string& intervalText, const std::string& vcdPath) {
    choice.count = static_cast<std::uint64_t>(Number(countText, "--count", 0, 0x7FFFFFFF));
    choice.intervalMs =
        static_cast<std::uint32_t>(Number(intervalText, "--interval", 1, 3600 * 1000));
    if (!choice.dio && !choice.latched && !choice.debounced && !choice.counters)
        choice.dio = choice.counters = true;
    choice.json = run.json;
    config::OutputFile vcd;
    if (!vcdPath.empty() && !vcd.open(vcdPath))
        throw UsageError("--vcd: " + vcd.error());
    device::DeviceLibrary& library = run.library();
    std::uint32_t dioByteCount = 0, counterBlockCount = 0;
    Check(library.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, &dioByteCount,
                                  &counterBlockCount));
    Check(RunMonitor(library, choice, dioByteCount, counterBlockCount, run.out,
                     vcdPath.empty() ? nullptr : &vcd));
    return ExitSuccess;
}

// Needs no board: the file is all there is.
int ShowTrace(Run& run, const std::string& path, std::ostream& err) {
    ordered_json lines = ordered_json::array();
    const std::string problem = device::trace::ReadCapture(path, [&](const std::string& line) {
        if (run.json)
            lines.push_back(line);
        else
            run.out << line << '\n';
    });
    if (run.json)
        run.out << ordered_json{{"transfers", lines}}.dump(2) << '\n';
    if (problem.empty())
        return ExitSuccess;
    // What was read stands; the rest of the file could not be.
    err << "trevalon-cli: " << problem << '\n';
    return ExitUsage;
}

// Required positional numbers, each an argument of its own.
void AddPositionals(CLI::App* command, std::vector<std::string>& values,
                    std::initializer_list<const char*> names) {
    values.resize(names.size());
    std::size_t n = 0;
    for (const char* name : names)
        command->add_option(name, values[n++], "A number: decimal, or hex with 0x")->required();
}

} // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    Run run(out);
    CLI::App app{"Talks to the USB data-acquisition boards with Trevalon firmware from the shell "
                 "and from scripts.\nExit status: 0 success, 1 a board call failed, 2 a usage "
                 "error (nothing was sent).",
                 "trevalon-cli"};
    app.require_subcommand(1);
    app.footer("Example: trevalon-cli --sim detect");
    app.add_flag("--json", run.json, "One JSON document (JSON Lines for the monitor)");
    app.add_flag("--sim", run.choice.simulated, "The simulated board in its factory state");
    app.add_option("--sim-boards", run.choice.simulatedBoards,
                   "With --sim or --board-state: that many simulated boards, to try list and "
                   "--board")
        ->check(CLI::Range(1, 8))
        ->option_text("N");
    std::filesystem::path boardState;
    app.add_option("--board-state", boardState,
                   "The simulated board, its state (EEPROM, DEF record, DIO configuration, "
                   "counters) kept in FILE: taken up at the start if FILE exists, saved at the end")
        ->option_text("FILE");
    app.add_option("--vendor", run.vendorText, "The boards' USB vendor id, four hex digits");
    app.add_option("--trace", run.choice.tracePath,
                   "Streams every USB control transfer of the run into FILE, a capture that "
                   "Wireshark reads (see `trace show`)")
        ->option_text("FILE");
    std::uint32_t boardIndex = 0;
    CLI::Option* boardOption =
        app.add_option("--board", boardIndex, "The board to use, by its index in `list`");

    std::function<int()> command;
    const auto on = [&](CLI::App* sub, std::function<int()> run) {
        sub->callback([&command, run] { command = run; });
        return sub;
    };

    on(app.add_subcommand("list", "Every attached board: index, product id, name, bus place")
           ->footer("Example: trevalon-cli list"),
       [&] { return List(run), ExitSuccess; });
    on(app.add_subcommand("detect", "The detection's report, and whether the firmware is "
                                    "compatible (exit 1 when it is not)")
           ->footer("Example: trevalon-cli --sim detect"),
       [&] { return Detect(run, err); });

    auto* request = app.add_subcommand("request", "Any vendor request")->require_subcommand(1);
    std::vector<std::string> inArgs, outArgs;
    std::string outBytes;
    auto* in = request->add_subcommand("in", "A vendor read: prints the reply bytes in hex and "
                                             "how many arrived");
    AddPositionals(in, inArgs, {"REQ", "VALUE", "INDEX", "LENGTH"});
    in->footer("Example: trevalon-cli --sim request in 0x3F 0 0 14");
    on(in, [&] { return RequestIn(run, inArgs), ExitSuccess; });
    auto* outCmd = request->add_subcommand("out", "A vendor write");
    AddPositionals(outCmd, outArgs, {"REQ", "VALUE", "INDEX"});
    outCmd->add_option("BYTES", outBytes, "Hex bytes, as the window's write field takes them");
    outCmd->footer("Example: trevalon-cli --sim request out 0xA2 0x10 0x10 \"3C\"");
    on(outCmd, [&] { return RequestOut(run, outArgs, outBytes), ExitSuccess; });

    auto* eeprom = app.add_subcommand("eeprom", "The board's EEPROM")->require_subcommand(1);
    std::string address, count = "1", bytes, table;
    auto* eRead = eeprom->add_subcommand("read", "COUNT bytes (1 by default) from ADDR on");
    eRead->add_option("ADDR", address)->required();
    eRead->add_option("COUNT", count);
    eRead->footer("Example: trevalon-cli --sim eeprom read 0x1E00 32");
    on(eRead, [&] { return EepromRead(run, address, count), ExitSuccess; });
    auto* eWrite = eeprom->add_subcommand(
        "write", "Writes the bytes from ADDR on, reads them back and says which address differs");
    eWrite->add_option("ADDR", address)->required();
    eWrite->add_option("BYTES", bytes)->required();
    eWrite->footer("Example: trevalon-cli --sim eeprom write 0x10 \"3C 01\"");
    on(eWrite, [&] { return EepromWrite(run, address, bytes, err); });
    auto* eDump = eeprom->add_subcommand("dump", "The USER area or the stored DEF table");
    eDump->add_option("TABLE", table)->required()->check(CLI::IsMember({"user", "def"}));
    eDump->footer("Example: trevalon-cli --sim eeprom dump def");
    on(eDump, [&] { return EepromDump(run, table), ExitSuccess; });

    on(app.add_subcommand("pnp", "The PNP descriptor, as the debug log describes it")
           ->footer("Example: trevalon-cli --sim pnp"),
       [&] { return Pnp(run), ExitSuccess; });

    std::string file;
    for (const bool wdg : {false, true}) {
        const char* name = wdg ? "wdg" : "def";
        auto* group = app.add_subcommand(name, wdg ? "The WDG image: the watchdog timeout and "
                                                     "the watchdog's I/O record"
                                                   : "The DEF record: the power-on defaults")
                          ->require_subcommand(1);
        on(group->add_subcommand("read", "As JSON, every editor's value by name")
               ->footer(std::string("Example: trevalon-cli --sim ") + name + " read > " + name +
                        ".json"),
           [&, wdg] { return DefRead(run, wdg), ExitSuccess; });
        auto* write = group->add_subcommand(
            "write", "Writes what `read` gave into the board's RAM; refuses a file of another "
                     "layout or with a value out of range, naming the field");
        write->add_option("FILE", file)->required();
        write->footer(std::string("Example: trevalon-cli --sim ") + name + " write " + name +
                      ".json");
        on(write, [&, wdg] { return DefWrite(run, file, wdg), ExitSuccess; });
    }

    auto* setup = app.add_subcommand("setup", "The setup in EEPROM")->require_subcommand(1);
    on(setup->add_subcommand("store", "Write Setup Into EEPROM (DEF)")
           ->footer("Example: trevalon-cli --sim setup store"),
       [&] { return Check(board::WriteSetupIntoEeprom(run.library())), ExitSuccess; });
    on(setup->add_subcommand("restore", "Restore Factory Defaults (DEF)")
           ->footer("Example: trevalon-cli --sim setup restore"),
       [&] { return Check(board::RestoreFactoryDefaults(run.library())), ExitSuccess; });

    auto* feature = app.add_subcommand("feature", "The feature commands")->require_subcommand(1);
    FeatureArgs fa;
    auto* pwm = feature->add_subcommand("pwm", "The PWM table, or with --tick-only its tick");
    auto* map = feature->add_subcommand("map", "The MAP table, or with --tick-only its tick");
    for (auto* sub : {pwm, map}) {
        sub->add_option("TICK", fa.tick, "Tick divisor 0-255")->required();
        sub->add_option("COUNT", fa.count, "Entries in use");
        sub->add_option("ROW", fa.rows,
                        "LEFT,RIGHT or LEFT,RIGHT,inverted: PWM bit index and duty cycle, MAP "
                        "source and destination bit");
        sub->add_flag("--tick-only", fa.tickOnly, "Set Tick Only");
        const std::string name = sub == pwm ? "pwm" : "map";
        on(sub, [&, name] { return Feature(run, name, fa), ExitSuccess; });
    }
    pwm->footer("Example: trevalon-cli --sim feature pwm 200 2 3,50,inverted 0,100");
    map->footer("Example: trevalon-cli --sim feature map 200 1 2,5,inverted");
    auto* latch = feature->add_subcommand("latch", "The LATCH tick divisor");
    latch->add_option("TICK", fa.tick)->required();
    latch->footer("Example: trevalon-cli --sim feature latch 0x1F");
    on(latch, [&] { return Feature(run, "latch", fa), ExitSuccess; });
    auto* deb = feature->add_subcommand("deb", "The DEB tick divisor and time constant");
    deb->add_option("TICK", fa.tick)->required();
    deb->add_option("TIME", fa.time)->required();
    deb->footer("Example: trevalon-cli --sim feature deb 0x0A 0x10");
    on(deb, [&] { return Feature(run, "deb", fa), ExitSuccess; });
    auto* tick = feature->add_subcommand("tick", "The global tick divisor");
    tick->add_option("DIVISOR", fa.tick)->required();
    tick->footer("Example: trevalon-cli --sim feature tick 0xFB4F");
    on(tick, [&] { return Feature(run, "tick", fa), ExitSuccess; });

    MonitorChoice monitorChoice;
    std::string monitorCount = "0", interval = "100";
    auto* monitor = app.add_subcommand(
        "monitor", "Samples, one line each: CSV with a header line, or JSON Lines with --json; "
                   "Ctrl+C ends it with what was written kept");
    monitor->add_flag("--dio", monitorChoice.dio, "The DIO bytes, highest first");
    monitor->add_flag("--latched", monitorChoice.latched, "Latched raw, low and high");
    monitor->add_flag("--debounced", monitorChoice.debounced, "The debounced inputs");
    monitor->add_flag("--counters", monitorChoice.counters, "Every counter, by block");
    monitor->add_option("--count", monitorCount, "Samples to take; 0, until Ctrl+C");
    monitor->add_option("--interval", interval, "Milliseconds between samples");
    std::string vcdPath;
    monitor
        ->add_option("--vcd", vcdPath,
                     "Also writes the samples into FILE as a Value Change Dump, which "
                     "waveform viewers open")
        ->option_text("FILE");
    monitor->footer("With no box chosen, --dio and --counters.\nExample: trevalon-cli --sim "
                    "monitor --counters --count 1000 --interval 1 > samples.csv");
    on(monitor, [&] { return Monitor(run, monitorChoice, monitorCount, interval, vcdPath); });

    auto* trace = app.add_subcommand("trace", "Transfer traces")->require_subcommand(1);
    std::string traceFile;
    auto* show = trace->add_subcommand(
        "show", "One line per transfer of a trace written with --trace: time, board, direction, "
                "request, value, index, length, status, data in hex");
    show->add_option("FILE", traceFile)->required();
    show->footer("Example: trevalon-cli --sim --trace run.pcap detect && trevalon-cli trace "
                 "show run.pcap");
    on(show, [&] { return ShowTrace(run, traceFile, err); });

    auto* counter = app.add_subcommand("counter", "The counter tools")->require_subcommand(1);
    std::string hz, block = "0";
    std::vector<std::string> loadArgs, modeArgs;
    auto* frequency = counter->add_subcommand(
        "frequency", "Starts a frequency output; prints the frequency the board's clock gives");
    frequency->add_option("HZ", hz)->required();
    frequency->add_option("--block", block, "The counter block (0 by default)");
    frequency->footer("Example: trevalon-cli --sim counter frequency 1000");
    on(frequency, [&] { return CounterFrequency(run, hz, block), ExitSuccess; });
    auto* load = counter->add_subcommand("load", "A counter's mode and load value");
    AddPositionals(load, loadArgs, {"BLOCK", "COUNTER", "MODE", "VALUE"});
    load->footer("Example: trevalon-cli --sim counter load 0 1 3 0x1234");
    on(load, [&] { return CounterLoad(run, loadArgs, true), ExitSuccess; });
    auto* mode = counter->add_subcommand("mode", "A counter's mode only");
    AddPositionals(mode, modeArgs, {"BLOCK", "COUNTER", "MODE"});
    mode->footer("Example: trevalon-cli --sim counter mode 0 2 5");
    on(mode, [&] { return CounterLoad(run, modeArgs, false), ExitSuccess; });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            // --help, of the program or of a command.
            std::ostringstream help;
            app.exit(error, help, err);
            out << WithLineEnd(help.str());
            return ExitSuccess;
        }
        err << "trevalon-cli: " << error.what() << "; nothing was sent\n";
        return ExitUsage;
    }
    if (!run.vendorText.empty()) {
        const auto vendor = config::HexFieldOrNothing(run.vendorText);
        if (!vendor || *vendor > 0xFFFF) {
            err << "trevalon-cli: --vendor: " << run.vendorText
                << " is not a 16-bit hex number\nnothing was sent\n";
            return ExitUsage;
        }
        run.choice.vendor = static_cast<std::uint16_t>(*vendor);
    }
    if (boardOption->count() != 0)
        run.choice.board = boardIndex;
    const auto runCommand = [&]() -> int {
        try {
            return command();
        } catch (const UsageError& error) {
            err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
            return ExitUsage;
        } catch (const BoardFailure& failure) {
            if (*failure.what())
                err << failure.what() << '\n';
            err << config::ResultLineText(failure.code) << '\n';
            return ExitBoardFailure;
        } catch (const codec::ConversionError& error) {
            err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
            return ExitUsage;
        }
    };
    // A trace that stopped being written is said at the end, without changing the outcome.
    const auto runTraced = [&]() -> int {
        const int status = runCommand();
        if (run.connection && !run.connection->traceProblem().empty())
            err << "trevalon-cli: --trace: " << run.connection->traceProblem() << '\n';
        return status;
    };
    if (boardState.empty())
        return runTraced();
    // The board stays plugged in between runs: its state comes from the file and goes back.
    run.choice.simulated = true;
    try {
        run.bus();
    } catch (const UsageError& error) {
        err << "trevalon-cli: " << error.what() << "\nnothing was sent\n";
        return ExitUsage;
    }
    return device::sim::RunWithBoardState(*run.connection->simulatedBoard(), boardState,
                                          "trevalon-cli", runTraced);
}

} // namespace cli
