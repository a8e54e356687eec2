#pragma once

#include "Connection.h"

#include "config/PnpDescriptor.h"
#include "device/ResultCodes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// What every command of trevalon-cli shares: the run's options, its connection, where the
// output goes, and the small parsing and printing helpers.
namespace cli {

using nlohmann::ordered_json;

struct Run {
    Run(std::ostream& out, std::ostream& err) : out(out), err(err) {}

    std::ostream& out;
    std::ostream& err;
    bool json = false;
    BoardChoice choice;
    std::string vendorText;
    std::unique_ptr<Connection> connection;
    // The command the arguments chose, set by its subcommand's callback.
    std::function<int()> command;

    Connection& bus();
    device::DeviceLibrary& library();

    // The JSON document with --json, the plain text otherwise.
    void print(const ordered_json& document, const std::string& plain);

    // The descriptor of the board, for the commands that lay out its record.
    config::PnpDescriptor descriptor();

    // Makes sub, once parsed, the command that runs.
    void runs(CLI::App* sub, std::function<int()> run);
};

// A number argument: decimal, or hex with 0x; within [min, max].
std::int64_t Number(const std::string& text, const std::string& what, std::int64_t min,
                    std::int64_t max);
std::vector<std::uint8_t> ByteList(const std::string& text, const std::string& what);
void Check(device::ResultCode code);

std::string Joined(const std::vector<std::string>& lines);
// The debug log's CR LF line ends, as a terminal and a script want them.
std::string Lines(const std::string& text);
std::string WithLineEnd(std::string text);
std::string HexText(std::span<const std::uint8_t> bytes);

// A regular file only, read up to a bound.
nlohmann::json ReadJsonFile(const std::string& path);

// Required positional numbers, each an argument of its own.
void AddPositionals(CLI::App* command, std::vector<std::string>& values,
                    std::initializer_list<const char*> names);

} // namespace cli
