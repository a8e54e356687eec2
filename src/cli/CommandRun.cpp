#include "CommandRun.h"

#include "Errors.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "codec/HexCodec.h"
#include "codec/NumberText.h"
#include "config/GenericRequest.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include "device/windows/CheckedFile.h"
#endif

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

config::PnpDescriptor Run::descriptor() {
    const board::DescriptorReply reply = board::ReadDescriptor(library());
    Check(reply.table.code());
    if (!reply.valid())
        throw BoardFailure(device::result::GeneralFailure, "the board's PNP table is empty");
    return reply.descriptor;
}

void Run::runs(CLI::App* sub, std::function<int()> run) {
    sub->callback([this, run = std::move(run)] { command = run; });
}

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

// A FIFO or a device named instead of a file cannot make the program wait or read without end.
nlohmann::json ReadJsonFile(const std::string& path) {
#ifdef _WIN32
    const device::windows::OpenResult opened =
        device::windows::OpenCheckedFile(path, device::windows::Access::Read);
    const int fd = opened.descriptor;
    if (fd < 0)
        throw UsageError(path + " cannot be read: " + opened.why);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw UsageError(path + " cannot be read: " + std::strerror(errno));
#endif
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

void AddPositionals(CLI::App* command, std::vector<std::string>& values,
                    std::initializer_list<const char*> names) {
    values.resize(names.size());
    std::size_t n = 0;
    for (const char* name : names)
        command->add_option(name, values[n++], "A number: decimal, or hex with 0x")->required();
}

} // namespace cli
