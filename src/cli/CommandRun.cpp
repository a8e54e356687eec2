#include "CommandRun.h"

#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/GenericRequest.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// A file given to `def write` or `wdg write` is read up to this size.
constexpr std::size_t MaxFileBytes = 1 << 20;

} // namespace

Connection& Run::bus() {
    if (!connection)
        connection = std::make_unique<Connection>(choice);
    return *connection;
}

device::DeviceLibrary& Run::library() {
    return bus().library();
}

void Run::print(const ordered_json& document, const std::string& plain) {
    if (json)
        out << document.dump(2) << '\n';
    else
        out << plain;
}

const config::PnpDescriptor& Run::descriptor() {
    if (descriptorRead)
        return *descriptorRead;
    const board::DescriptorReply reply = board::ReadDescriptor(library());
    Check(reply.table.code());
    if (!reply.valid())
        throw BoardFailure(device::result::GeneralFailure, "the board's PNP table is empty");
    return descriptorRead.emplace(reply.descriptor);
}

void Run::checkOutput(const std::string& option, const std::filesystem::path& path,
                      files::FileKind kind) const {
    try {
        files::CheckOutput(path, outputOptions(kind));
    } catch (const files::FileError& refused) {
        throw UsageError(
            option + ": " + refused.what() +
            (refused.refusal() == files::Refusal::OtherKind ? " (--force writes over it)" : ""));
    }
}

void Run::runs(CLI::App* sub, std::function<int()> run) {
    sub->callback([this, run = std::move(run)] { command = run; });
}

std::int64_t Number(const std::string& text, const std::string& what, std::int64_t min,
                    std::int64_t max, const std::string& limit) {
    std::int64_t value = 0;
    try {
        value = codec::DecimalFieldValue(text);
    } catch (const codec::ConversionError&) {
        throw UsageError(what + ": " + text + " is not a number");
    }
    if (value < min || value > max)
        throw UsageError(what + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                         std::to_string(max) + limit + ")");
    return value;
}

std::vector<std::uint8_t> ByteList(const std::string& text, const std::string& what) {
    // The window's rule cuts a token to its last two digits; from a script that is a typo, and
    // a typo must not reach the board. Separators are the window's: blanks, commas, line ends.
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" ,\r\n", start), text.size());
        if (end > start) {
            const std::string token = text.substr(start, end - start);
            std::uint32_t value = 0;
            try {
                value = codec::HexFieldValue(token);
            } catch (const codec::ConversionError& error) {
                throw UsageError(what + ": " + error.what());
            }
            if (value > 0xFF)
                throw UsageError(what + ": " + token + " is not a byte (00 to FF)");
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        start = end + 1;
    }
    return bytes;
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

// Read by the rules for any file a user names, bounded in size and in depth.
nlohmann::json ReadJsonFile(const std::string& path) {
    try {
        return files::ReadJsonFile(path, {MaxFileBytes, "a record"});
    } catch (const files::FileError& refused) {
        throw UsageError(refused.what());
    }
}

CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::string& value,
                       const std::string& description) {
    return command->add_option(name, value, description + " (decimal, or hex with 0x)")
        ->type_name("NUMBER");
}

void AddPositionals(CLI::App* command, std::vector<std::string>& values,
                    std::initializer_list<Positional> positionals) {
    values.resize(positionals.size());
    std::size_t n = 0;
    for (const Positional& positional : positionals)
        AddNumber(command, positional.name, values[n++], positional.description)->required();
}

} // namespace cli
