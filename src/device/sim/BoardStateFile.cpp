#include "BoardStateFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include "device/windows/CheckedFile.h"

#include <random>
#endif

namespace device::sim {

namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "trevalon-simulated-board";
constexpr int kVersion = 1;
constexpr std::size_t kEepromRowBytes = 32;

constexpr std::pair<SimulatedCounters::State, std::string_view> kCounterStates[] = {
    {SimulatedCounters::State::Counting, "counting"},
    {SimulatedCounters::State::WaitingForCount, "waiting for count"},
    {SimulatedCounters::State::WaitingForTrigger, "waiting for trigger"},
};

[[noreturn]] void Refuse(const std::string& why) {
    throw BoardStateError(why);
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

int DigitOf(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The members a state needs, each of the kind it must be.
const json& Member(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end())
        Refuse(std::string("\"") + name + "\" is missing");
    return *found;
}

std::vector<std::uint8_t> BytesIn(const json& value, const char* name, std::size_t count) {
    if (!value.is_string())
        Refuse(std::string("\"") + name + "\" is not a text of hex bytes");
    const std::string& text = value.get_ref<const std::string&>();
    // "XX" per byte, a blank between two.
    if (text.size() != (count == 0 ? 0 : 3 * count - 1))
        Refuse(std::string("\"") + name + "\" does not hold " + std::to_string(count) + " bytes");
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t n = 0; n < count; ++n) {
        const int high = DigitOf(text[3 * n]), low = DigitOf(text[3 * n + 1]);
        if (high < 0 || low < 0 || (n + 1 < count && text[3 * n + 2] != ' '))
            Refuse(std::string("\"") + name + "\" is not a text of hex bytes");
        bytes[n] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::vector<std::uint8_t> BytesOf(const json& object, const char* name, std::size_t count) {
    return BytesIn(Member(object, name), name, count);
}

std::uint32_t NumberOf(const json& object, const char* name, std::uint32_t max) {
    const json& value = Member(object, name);
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > max)
        Refuse(std::string("\"") + name + "\" is not a whole number from 0 to " +
               std::to_string(max));
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

SimulatedCounters::Setting CounterOf(const json& entry) {
    if (!entry.is_object())
        Refuse("a counter is not an object");
    SimulatedCounters::Setting setting;
    setting.mode = static_cast<int>(NumberOf(entry, "mode", 5));
    setting.count = NumberOf(entry, "count", SimulatedCounters::MaxDivider);
    if (setting.count == 0)
        Refuse("a counter's \"count\" is 0; it counts from 1 to 65536");
    setting.heldReading = static_cast<std::uint16_t>(NumberOf(entry, "reading", 0xFFFF));
    const json& state = Member(entry, "state");
    const auto known = std::find_if(std::begin(kCounterStates), std::end(kCounterStates),
                                    [&](const auto& s) { return state == s.second; });
    if (known == std::end(kCounterStates))
        Refuse("a counter's \"state\" is none of the three");
    setting.state = known->first;
    return setting;
}

std::uint16_t WordOf(const json& object, const char* name) {
    const json& value = Member(object, name);
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    if (text.size() != 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return DigitOf(c) >= 0; }))
        Refuse(std::string("\"") + name + "\" is not four hex digits");
    std::uint16_t word = 0;
    for (const char c : text)
        word = static_cast<std::uint16_t>(word << 4 | DigitOf(c));
    return word;
}

std::string SystemError(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

} // namespace

std::string BoardStateText(const FirmwareModel& board) {
    const FirmwareModel::State state = board.state();
    const BoardDescription& description = board.description();
    nlohmann::ordered_json eeprom = nlohmann::ordered_json::array();
    for (std::size_t at = 0; at < state.eeprom.size(); at += kEepromRowBytes)
        eeprom.push_back(HexOf(std::span(state.eeprom).subspan(at, kEepromRowBytes)));
    nlohmann::ordered_json counters = nlohmann::ordered_json::array();
    for (const SimulatedCounters::Setting& counter : state.counters) {
        const auto named = std::find_if(std::begin(kCounterStates), std::end(kCounterStates),
                                        [&](const auto& s) { return s.first == counter.state; });
        counters.push_back({{"mode", counter.mode},
                            {"count", counter.count},
                            {"state", named->second},
                            {"reading", counter.heldReading}});
    }
    const std::uint8_t productId[] = {static_cast<std::uint8_t>(description.productId >> 8),
                                      static_cast<std::uint8_t>(description.productId)};
    std::string productIdText = HexOf(productId);
    std::erase(productIdText, ' ');
    const nlohmann::ordered_json file = {
        {"format", kFormat},
        {"version", kVersion},
        {"board",
         {{"productId", productIdText},
          {"dioBytes", description.dioByteCount},
          {"counterBlocks", description.counterBlockCount}}},
        {"identity", HexOf(state.identity)},
        {"eeprom", eeprom},
        {"defImage", HexOf(state.defImage)},
        {"dioOutputs", HexOf(state.dioOutputs)},
        {"dioOutputMask", state.dioOutputMask},
        {"counters", counters},
    };
    return file.dump(2) + "\n";
}

void RestoreBoardState(FirmwareModel& board, std::string_view text) {
    const json file = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (file.is_discarded())
        Refuse("it is not JSON");
    if (!file.is_object() || !file.contains("format") || file["format"] != kFormat)
        Refuse("it is not a simulated board's state");
    if (const json& version = Member(file, "version"); version != kVersion)
        Refuse("its version is " + version.dump() + "; this program reads version " +
               std::to_string(kVersion));

    // A state belongs to one kind of board.
    const BoardDescription& description = board.description();
    const json& kept = Member(file, "board");
    if (!kept.is_object())
        Refuse("\"board\" is not an object");
    if (WordOf(kept, "productId") != description.productId ||
        NumberOf(kept, "dioBytes", 0xFFFFFFFF) != description.dioByteCount ||
        NumberOf(kept, "counterBlocks", 0xFFFFFFFF) != description.counterBlockCount)
        Refuse("it is the state of another board");

    const FirmwareModel::State now = board.state();
    FirmwareModel::State state;
    const std::vector<std::uint8_t> identity = BytesOf(file, "identity", state.identity.size());
    std::copy(identity.begin(), identity.end(), state.identity.begin());

    const json& eeprom = Member(file, "eeprom");
    const std::size_t rows = now.eeprom.size() / kEepromRowBytes;
    if (!eeprom.is_array() || eeprom.size() != rows)
        Refuse("\"eeprom\" is not a list of " + std::to_string(rows) + " rows");
    for (std::size_t row = 0; row < rows; ++row) {
        const std::vector<std::uint8_t> bytes = BytesIn(eeprom[row], "eeprom", kEepromRowBytes);
        state.eeprom.insert(state.eeprom.end(), bytes.begin(), bytes.end());
    }
    state.defImage = BytesOf(file, "defImage", now.defImage.size());
    state.dioOutputs = BytesOf(file, "dioOutputs", now.dioOutputs.size());
    state.dioOutputMask = static_cast<std::uint8_t>(NumberOf(file, "dioOutputMask", 0xFF));

    const json& counters = Member(file, "counters");
    if (!counters.is_array() || counters.size() != now.counters.size())
        Refuse("\"counters\" is not a list of " + std::to_string(now.counters.size()) +
               " counters");
    for (const json& counter : counters)
        state.counters.push_back(CounterOf(counter));

    try {
        board.restore(state);
    } catch (const std::invalid_argument& unfit) {
        Refuse(unfit.what());
    }
}

bool LoadBoardStateFile(FirmwareModel& board, const std::filesystem::path& file) {
#ifdef _WIN32
    const device::windows::OpenResult opened =
        device::windows::OpenCheckedFile(file.string(), device::windows::Access::Read);
    const int descriptor = opened.descriptor;
    if (descriptor < 0) {
        if (opened.missing)
            return false;
        if (opened.isLink)
            Refuse(file.string() + " is a symbolic link");
        Refuse("cannot open " + file.string() + ": " + opened.why);
    }
#else
    // Non-blocking, so that a FIFO planted at the name cannot hold the start.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return false;
        if (errno == ELOOP)
            Refuse(file.string() + " is a symbolic link");
        Refuse(SystemError("cannot open", file));
    }
#endif
    std::string text;
    struct stat status {};
    bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        // One byte more than allowed tells a file that is too large.
        text.resize(MaxBoardStateFileBytes + 1);
        std::size_t filled = 0;
        while (filled < text.size()) {
            const ssize_t got = ::read(descriptor, text.data() + filled, text.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                regular = got == 0;
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        text.resize(filled);
    }
    const int readError = errno;
    ::close(descriptor);
    if (!S_ISREG(status.st_mode))
        Refuse(file.string() + " is not a regular file");
    if (!regular) {
        errno = readError;
        Refuse(SystemError("cannot read", file));
    }
    if (text.size() > MaxBoardStateFileBytes)
        Refuse(file.string() + " is larger than a board's state can be");
    try {
        RestoreBoardState(board, text);
    } catch (const BoardStateError& error) {
        Refuse(file.string() + " cannot be taken up: " + error.what());
    }
    return true;
}

void SaveBoardStateFile(const FirmwareModel& board, const std::filesystem::path& file) {
    const std::string text = BoardStateText(board);
#ifdef _WIN32
    // CREATE_NEW opens only a name that is not there: nothing planted there is opened.
    std::string temporary = file.string() + ".";
    std::random_device random;
    for (int letter = 0; letter < 6; ++letter)
        temporary += static_cast<char>('a' + random() % 26);
    const device::windows::OpenResult created =
        device::windows::OpenCheckedFile(temporary, device::windows::Access::CreateNew);
    const int descriptor = created.descriptor;
    if (descriptor < 0)
        Refuse("cannot write next to " + file.string() + ": " + created.why);
#else
    // mkstemp creates the name exclusively: nothing planted there is opened.
    std::string temporary = file.string() + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        Refuse(SystemError("cannot write next to", file));
#endif
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < text.size()) {
        const ssize_t put = ::write(descriptor, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            written += static_cast<std::size_t>(put);
    }
#ifdef _WIN32
    ok = ok && device::windows::SyncFile(descriptor);
#else
    ok = ok && ::fsync(descriptor) == 0;
#endif
    int error = errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
#ifdef _WIN32
    const std::string replaceFailure =
        ok ? device::windows::ReplaceName(temporary, file.string()) : "";
    if (ok && replaceFailure.empty())
        return;
    if (ok) {
        ::unlink(temporary.c_str());
        Refuse("cannot save the board's state to " + file.string() + ": " + replaceFailure);
    }
#else
    // rename replaces the name itself, never what a link there points to.
    if (ok && ::rename(temporary.c_str(), file.c_str()) == 0)
        return;
#endif
    if (ok)
        error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    Refuse(SystemError("cannot save the board's state to", file));
}

int RunWithBoardState(FirmwareModel& board, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program) {
    try {
        if (!file.empty())
            LoadBoardStateFile(board, file);
    } catch (const BoardStateError& error) {
        // Starting from the factory state would overwrite the file at the end: it stays as it
        // is, for a look at it.
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 2;
    }
    const int exitCode = program();
    try {
        if (!file.empty())
            SaveBoardStateFile(board, file);
    } catch (const BoardStateError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 1;
    }
    return exitCode;
}

} // namespace device::sim
