#pragma once

#include "Connection.h"

#include "config/PnpDescriptor.h"
#include "device/ResultCodes.h"
#include "files/UserFiles.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

// What every command of trevalon-cli shares: the run's options, its connection, where the
// output goes, and the small parsing and printing helpers.
namespace cli {

using nlohmann::ordered_json;

struct Run {
    Run(std::ostream& out, std::ostream& err) : out(out), err(err) {}

    std::ostream& out;
    std::ostream& err;
    bool json = false;
    bool force = false; // --force: write over an output file of another kind
    BoardChoice choice;
    std::string vendorText;
    std::unique_ptr<Connection> connection;
    std::optional<config::PnpDescriptor> descriptorRead;
    // The command the arguments chose, set by its subcommand's callback.
    std::function<int()> command;

    Connection& bus();
    // The board the command talks to. Every usage error of a command comes before its first
    // call of library(); the files it writes as it goes are checked before (checkOutput) and
    // created only after it (the trace's, by the connection).
    device::DeviceLibrary& library();

    // Refuses now what writing path would refuse (a planted link, another user's file, a file
    // of another kind unless --force), touching nothing: throws UsageError naming option.
    void checkOutput(const std::string& option, const std::filesystem::path& path,
                     files::FileKind kind) const;
    files::WriteOptions outputOptions(files::FileKind kind) const { return {kind, force}; }

    // The JSON document with --json, the plain text otherwise.
    void print(const ordered_json& document, const std::string& plain);

    // The descriptor of the board, for the commands that lay out its record or check values
    // against its limits; read once per run.
    const config::PnpDescriptor& descriptor();

    // Makes sub, once parsed, the command that runs.
    void runs(CLI::App* sub, std::function<int()> run);
};

// A number argument: decimal, or hex with 0x; within [min, max], where limit says whose limit
// max is when it is the board's (", the board's MAPMaxDstIdx").
std::int64_t Number(const std::string& text, const std::string& what, std::int64_t min,
                    std::int64_t max, const std::string& limit = "");
std::vector<std::uint8_t> ByteList(const std::string& text, const std::string& what);
void Check(device::ResultCode code);

std::string Joined(const std::vector<std::string>& lines);
// The debug log's CR LF line ends, as a terminal and a script want them.
std::string Lines(const std::string& text);
std::string WithLineEnd(std::string text);
std::string HexText(std::span<const std::uint8_t> bytes);

// A regular file only, read up to a bound.
nlohmann::json ReadJsonFile(const std::string& path);

// A number argument: shown as NUMBER, taken as text so that the command checks it and names
// its range.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::string& value,
                       const std::string& description);

struct Positional {
    const char* name;
    const char* description;
};
// Required positional numbers, each an argument of its own.
void AddPositionals(CLI::App* command, std::vector<std::string>& values,
                    std::initializer_list<Positional> positionals);

} // namespace cli
