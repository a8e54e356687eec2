/*
 * Turns the state of simulated boards into JSON text and back, and keeps that text in a file
 * across runs of a program. Writing goes from each board's state() through AddBoardEntry into one
 * document. Reading parses the text, finds the boards' entries, checks and converts them, and then
 * restores the boards, undoing the earlier ones if a later one refuses. RunWithBoardState joins
 * both ends: lock, load, run, compare, save. Errors of the file layer are turned into
 * BoardStateError on the way, so callers have one type to catch.
 */
#include "BoardStateFile.h"
#include "BoardStateJson.h"

#include "files/FileLock.h"
#include "files/UserFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device::sim {

namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "trevalon-simulated-board";
constexpr int kVersion = 1;
// Writer and reader both cut the EEPROM by this, so they must change together. An EEPROM's size
// has to be a multiple of it: 8192 bytes make 256 rows.
constexpr std::size_t kEepromRowBytes = 32;

// Searched both ways, by state when writing and by text when reading. A new state needs a row
// here, because AddBoardEntry uses the row it finds without testing for the end.
constexpr std::pair<SimulatedCounters::State, std::string_view> kCounterStates[] = {
    {SimulatedCounters::State::Counting, "counting"},
    {SimulatedCounters::State::WaitingForCount, "waiting for count"},
    {SimulatedCounters::State::WaitingForTrigger, "waiting for trigger"},
};

// Being noreturn, it can end a branch of a function that returns a value, as in LoadFile.
[[noreturn]] void Refuse(const std::string& why) {
    throw BoardStateError(why);
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Three characters per byte is one more than needed, as the last byte has no blank after it.
    // Bytes 03 01 give "03 01", 5 characters.
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Gives -1 for a character that is no hex digit, which callers test before they use the value.
// Lower case is accepted too, though HexOf writes upper case.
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
    // On a value that is not an object, find() gives end() as well, so that case is also reported
    // as a missing member. The reference returned points into object and lives no longer than it.
    const auto found = object.find(name);
    if (found == object.end())
        Refuse(std::string("\"") + name + "\" is missing");
    return *found;
}

// Reads exactly count bytes or refuses. The length is compared first, so the indexing below stays
// inside the text; name serves the messages alone.
std::vector<std::uint8_t> BytesIn(const json& value, const char* name, std::size_t count) {
    if (!value.is_string())
        Refuse(std::string("\"") + name + "\" is not a text of hex bytes");
    const std::string& text = value.get_ref<const std::string&>();
    // "XX" per byte, a blank between two.
    if (text.size() != (count == 0 ? 0 : 3 * count - 1))
        Refuse(std::string("\"") + name + "\" does not hold " + std::to_string(count) + " bytes");
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t n = 0; n < count; ++n) {
        // For "03 01 03", byte 1 has its digits at 3 and 4 and its blank at 5. The last byte has
        // no blank after it, so n + 1 < count skips that test; without it each valid text would be
        // refused.
        const int high = DigitOf(text[3 * n]), low = DigitOf(text[3 * n + 1]);
        if (high < 0 || low < 0 || (n + 1 < count && text[3 * n + 2] != ' '))
            Refuse(std::string("\"") + name + "\" is not a text of hex bytes");
        // Both digits are known to be 0 to 15 here, so the result fits a byte.
        bytes[n] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::vector<std::uint8_t> BytesOf(const json& object, const char* name, std::size_t count) {
    return BytesIn(Member(object, name), name, count);
}

std::uint32_t NumberOf(const json& object, const char* name, std::uint32_t max) {
    const json& value = Member(object, name);
    // The parser stores -1 as signed and 3.0 as floating point, so both are refused. A JSON value
    // built in memory must hold an unsigned type, since one made from a plain int counts as signed
    // even when positive. The comparison is done in 64 bits before narrowing: 4294967296 would
    // otherwise turn into 0.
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
    // NumberOf checks the upper bound alone, so 0 is caught here. The counter arithmetic divides
    // by the count and takes remainders by it.
    if (setting.count == 0)
        Refuse("a counter's \"count\" is 0; it counts from 1 to 65536");
    setting.heldReading = static_cast<std::uint16_t>(NumberOf(entry, "reading", 0xFFFF));
    const json& state = Member(entry, "state");
    // A JSON value of another kind equals none of the texts, so a state that is a number or null
    // ends in the same refusal.
    const auto known = std::find_if(std::begin(kCounterStates), std::end(kCounterStates),
                                    [&](const auto& s) { return state == s.second; });
    if (known == std::end(kCounterStates))
        Refuse("a counter's \"state\" is none of the three");
    setting.state = known->first;
    return setting;
}

std::uint16_t WordOf(const json& object, const char* name) {
    const json& value = Member(object, name);
    // A value that is not a string becomes an empty text, which then fails the length test.
    const std::string text = value.is_string() ? value.get<std::string>() : std::string();
    if (text.size() != 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return DigitOf(c) >= 0; }))
        Refuse(std::string("\"") + name + "\" is not four hex digits");
    // The first digit is the highest: "8032" grows as 8, 80, 803, 8032.
    std::uint16_t word = 0;
    for (const char c : text)
        word = static_cast<std::uint16_t>(word << 4 | DigitOf(c));
    return word;
}

// One board's members, added to entry: the file itself for the first board, an object in
// "otherBoards" for the others. Built in place, as a state is a few hundred values.
void AddBoardEntry(const FirmwareModel& board, nlohmann::ordered_json& entry) {
    const FirmwareModel::State state = board.state();
    const BoardDescription& description = board.description();
    nlohmann::ordered_json eeprom = nlohmann::ordered_json::array();
    // The JSON type has no reserve() of its own, so the vector inside it is reached for this.
    eeprom.get_ref<nlohmann::ordered_json::array_t&>().reserve(state.eeprom.size() /
                                                               kEepromRowBytes);
    for (std::size_t at = 0; at < state.eeprom.size(); at += kEepromRowBytes)
        eeprom.push_back(HexOf(std::span(state.eeprom).subspan(at, kEepromRowBytes)));
    nlohmann::ordered_json counters = nlohmann::ordered_json::array();
    for (const SimulatedCounters::Setting& counter : state.counters) {
        // The text is looked up by state here and the state by text in CounterOf, so a state comes
        // back as it was written.
        const auto named = std::find_if(std::begin(kCounterStates), std::end(kCounterStates),
                                        [&](const auto& s) { return s.first == counter.state; });
        counters.push_back({{"mode", counter.mode},
                            {"count", counter.count},
                            {"state", named->second},
                            {"reading", counter.heldReading}});
    }
    // High byte first, so that 0x8032 becomes "80 32" and, without the blank, the "8032" that
    // WordOf expects.
    const std::uint8_t productId[] = {static_cast<std::uint8_t>(description.productId >> 8),
                                      static_cast<std::uint8_t>(description.productId)};
    std::string productIdText = HexOf(productId);
    std::erase(productIdText, ' ');
    entry["board"] = {{"productId", productIdText},
                      {"dioBytes", description.dioByteCount},
                      {"counterBlocks", description.counterBlockCount}};
    entry["identity"] = HexOf(state.identity);
    entry["eeprom"] = std::move(eeprom);
    entry["defImage"] = HexOf(state.defImage);
    entry["dioOutputs"] = HexOf(state.dioOutputs);
    entry["dioOutputMask"] = state.dioOutputMask;
    entry["counters"] = std::move(counters);
}

// The state in entry for board, or BoardStateError.
FirmwareModel::State StateOf(const FirmwareModel& board, const json& entry) {
    // A state belongs to one kind of board.
    const BoardDescription& description = board.description();
    const json& kept = Member(entry, "board");
    if (!kept.is_object())
        Refuse("\"board\" is not an object");
    // The limits let any 32-bit number through, so a well-formed but different count is reported
    // as another board's state and not as a range error. This comes before the lengths are
    // checked, as those depend on the kind of board.
    if (WordOf(kept, "productId") != description.productId ||
        NumberOf(kept, "dioBytes", 0xFFFFFFFF) != description.dioByteCount ||
        NumberOf(kept, "counterBlocks", 0xFFFFFFFF) != description.counterBlockCount)
        Refuse("it is the state of another board");

    // The board's present state is read for its sizes: how many EEPROM rows, DEF image bytes,
    // output bytes and counters the entry must hold. None of its values go into the result.
    const FirmwareModel::State now = board.state();
    FirmwareModel::State state;
    const std::vector<std::uint8_t> identity = BytesOf(entry, "identity", state.identity.size());
    // The identity has its full size in a new State already, so it is copied over, while the
    // vectors below start empty and are filled.
    std::copy(identity.begin(), identity.end(), state.identity.begin());

    const json& eeprom = Member(entry, "eeprom");
    const std::size_t rows = now.eeprom.size() / kEepromRowBytes;
    // The number of rows is settled before eeprom[row] is used, because indexing a constant JSON
    // array past its end is undefined.
    if (!eeprom.is_array() || eeprom.size() != rows)
        Refuse("\"eeprom\" is not a list of " + std::to_string(rows) + " rows");
    for (std::size_t row = 0; row < rows; ++row) {
        const std::vector<std::uint8_t> bytes = BytesIn(eeprom[row], "eeprom", kEepromRowBytes);
        state.eeprom.insert(state.eeprom.end(), bytes.begin(), bytes.end());
    }
    state.defImage = BytesOf(entry, "defImage", now.defImage.size());
    state.dioOutputs = BytesOf(entry, "dioOutputs", now.dioOutputs.size());
    state.dioOutputMask = static_cast<std::uint8_t>(NumberOf(entry, "dioOutputMask", 0xFF));

    const json& counters = Member(entry, "counters");
    if (!counters.is_array() || counters.size() != now.counters.size())
        Refuse("\"counters\" is not a list of " + std::to_string(now.counters.size()) +
               " counters");
    for (const json& counter : counters)
        state.counters.push_back(CounterOf(counter));
    return state;
}

// The entries of a file: the first board's at the top, the others' after it.
std::vector<const json*> EntriesOf(const json& file) {
    // contains() has to come before the index, as looking up a missing key in a constant JSON
    // object is undefined.
    if (!file.is_object() || !file.contains("format") || file["format"] != kFormat)
        Refuse("it is not a simulated board's state");
    if (const json& version = Member(file, "version"); version != kVersion)
        Refuse("its version is " + files::BriefJson(version) + "; this program reads version " +
               std::to_string(kVersion));
    // The pointers lead into file, which must outlive them. The first is the whole document, whose
    // extra members such as "format" StateOf does not look at.
    std::vector<const json*> entries{&file};
    if (const auto others = file.find("otherBoards"); others != file.end()) {
        if (!others->is_array())
            Refuse("\"otherBoards\" is not a list");
        for (const json& other : *others) {
            if (!other.is_object())
                Refuse("a board in \"otherBoards\" is not an object");
            entries.push_back(&other);
        }
    }
    return entries;
}

} // namespace

std::string BoardStateText(std::span<const FirmwareModel* const> boards,
                           const std::vector<std::string>& laterEntries) {
    // The ordered type keeps members in the order they are added, so equal states give equal text.
    // RunWithBoardState relies on that to see whether anything changed.
    nlohmann::ordered_json file = {{"format", kFormat}, {"version", kVersion}};
    if (!boards.empty())
        AddBoardEntry(*boards.front(), file);
    nlohmann::ordered_json others = nlohmann::ordered_json::array();
    // The first board is skipped, being at the top already. With no boards the offset must be 0,
    // since subspan(1) of an empty span is undefined.
    for (const FirmwareModel* board : boards.subspan(boards.empty() ? 0 : 1))
        AddBoardEntry(*board, others.emplace_back(nlohmann::ordered_json::object()));
    // Each entry must be valid JSON, or parse() throws its own exception and not BoardStateError.
    // The texts come from a type that sorts its keys, so these boards' members stand in
    // alphabetical order.
    for (const std::string& entry : laterEntries)
        others.push_back(nlohmann::ordered_json::parse(entry));
    if (!others.empty())
        file["otherBoards"] = std::move(others);
    return file.dump(2) + "\n";
}

std::string BoardStateText(const FirmwareModel& board) {
    const FirmwareModel* const boards[] = {&board};
    return BoardStateText(boards);
}

std::vector<std::string> RestoreBoardState(std::span<FirmwareModel* const> boards,
                                           std::string_view text) {
    json file;
    // ParseBoundedJson reports bad text as FileError; callers of this function expect
    // BoardStateError.
    try {
        file = files::ParseBoundedJson(text);
    } catch (const files::FileError& error) {
        Refuse(error.what());
    }
    return RestoreParsedBoardState(boards, file);
}

// Entries for further boards in the text are dropped here; callers that need to keep them use the
// span overload.
void RestoreBoardState(FirmwareModel& board, std::string_view text) {
    FirmwareModel* const boards[] = {&board};
    RestoreBoardState(boards, text);
}

std::vector<std::string> RestoreParsedBoardState(std::span<FirmwareModel* const> boards,
                                                 const json& file) {
    const std::vector<const json*> entries = EntriesOf(file);
    std::vector<FirmwareModel::State> states;
    // Converts every state before a board is touched, so a bad entry changes nothing. The loop
    // ends with the shorter list: boards beyond the entries keep their state, entries beyond the
    // boards are returned below.
    for (std::size_t n = 0; n < boards.size() && n < entries.size(); ++n) {
        try {
            states.push_back(StateOf(*boards[n], *entries[n]));
        } catch (const BoardStateError& error) {
            // The first board's error goes on as it is, since its members are the file's own.
            // Others are named by bus position from 0, so "board 1" is the second.
            if (n == 0)
                throw;
            Refuse("board " + std::to_string(n) + ": " + error.what());
        }
    }
    // All or nothing: a board that cannot take its state puts the others back.
    std::vector<FirmwareModel::State> before;
    for (std::size_t n = 0; n < states.size(); ++n) {
        before.push_back(boards[n]->state());
        try {
            boards[n]->restore(states[n]);
        } catch (const std::invalid_argument& unfit) {
            // Boards 0 to n - 1 have their new state and get the old one back. Board n is not
            // among them, so this counts on restore() throwing before it changes anything.
            for (std::size_t back = 0; back < n; ++back)
                boards[back]->restore(before[back]);
            Refuse((n == 0 ? "" : "board " + std::to_string(n) + ": ") + unfit.what());
        }
    }
    std::vector<std::string> later;
    // With one board and three entries, the second and third are returned as text, ready to be
    // passed to BoardStateText as laterEntries.
    for (std::size_t n = boards.size(); n < entries.size(); ++n)
        later.push_back(entries[n]->dump());
    return later;
}

void RestoreParsedBoardState(FirmwareModel& board, const json& file) {
    FirmwareModel* const boards[] = {&board};
    RestoreParsedBoardState(boards, file);
}

namespace {

const files::ReadLimit kStateLimit{MaxBoardStateFileBytes, "a board's state"};
const files::WriteOptions kStateWrite{.kind = files::FileKind::Json,
                                      .rootMayRewriteOthersFile = true};

// Has three outcomes: nullopt when there is no file, a list (possibly empty) when the state was
// taken up, and BoardStateError otherwise. An empty list therefore must not be read as a missing
// file.
std::optional<std::vector<std::string>> LoadFile(std::span<FirmwareModel* const> boards,
                                                 const std::filesystem::path& file) {
    std::optional<std::string> text;
    try {
        text = files::ReadUserFileIfPresent(file, kStateLimit);
    } catch (const files::FileError& error) {
        Refuse(error.what());
    }
    if (!text)
        return std::nullopt;
    try {
        return RestoreBoardState(boards, *text);
    } catch (const BoardStateError& error) {
        Refuse(file.string() + " cannot be taken up: " + error.what());
    }
}

void SaveText(const std::string& text, const std::filesystem::path& file) {
    try {
        files::WriteWholeFile(file, text, kStateWrite);
    } catch (const files::FileError& error) {
        Refuse(std::string("cannot save the board's state: ") + error.what());
    }
}

// Copies the pointers, not the boards. As a temporary in a call to BoardStateText, the vector
// lives until that call is over, which its span needs.
std::vector<const FirmwareModel*> Constant(std::span<FirmwareModel* const> boards) {
    return {boards.begin(), boards.end()};
}

} // namespace

bool LoadBoardStateFile(FirmwareModel& board, const std::filesystem::path& file) {
    FirmwareModel* const boards[] = {&board};
    return LoadFile(boards, file).has_value();
}

// Writes this board alone. Entries the file held for further boards are not carried over; the span
// overload does that.
void SaveBoardStateFile(const FirmwareModel& board, const std::filesystem::path& file) {
    SaveText(BoardStateText(board), file);
}

std::optional<std::vector<std::string>> LoadBoardStateFile(std::span<FirmwareModel* const> boards,
                                                           const std::filesystem::path& file) {
    return LoadFile(boards, file);
}

void SaveBoardStateFile(std::span<const FirmwareModel* const> boards,
                        const std::vector<std::string>& laterEntries,
                        const std::filesystem::path& file) {
    SaveText(BoardStateText(boards, laterEntries), file);
}

std::filesystem::path BoardStateLockFile(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    // The += adds to the name without a separator, so "board.json" gives "board.json.lock" in the
    // same directory.
    lock += ".lock";
    return lock;
}

int RunWithBoardState(std::span<FirmwareModel* const> boards, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program,
                      WhenStateHeld whenHeld) {
    // Without a file there is no lock either, and the boards run from the state they have.
    if (file.empty())
        return program();
    // Held until the state is saved, so that a run starting meanwhile cannot take up the
    // state before this one's changes are in it.
    std::optional<files::FileLock> lock;
    std::vector<std::string> laterEntries;
    std::string before;
    try {
        // The inner try turns a lock failure into BoardStateError, so that the outer one reports
        // it like a failed load.
        try {
            lock = files::FileLock::tryTake(BoardStateLockFile(file));
        } catch (const files::FileError& error) {
            Refuse(error.what());
        }
        // An empty result means another run has the lock, which is no error. The run ends before
        // the file is read or the program started.
        if (!lock) {
            if (whenHeld.said)
                std::fprintf(stderr, "%s: %s is in use by another run\n", programName,
                             file.string().c_str());
            return whenHeld.exitCode;
        }
        // Without a file, laterEntries stays empty and before describes the boards as they are, so
        // a first run that changes nothing creates no file.
        const auto loaded = LoadFile(boards, file);
        if (loaded)
            laterEntries = *loaded;
        // What the file holds now, or would hold: a run that changes nothing writes nothing.
        before = BoardStateText(Constant(boards), laterEntries);
    } catch (const BoardStateError& error) {
        // Starting from the factory state would overwrite the file at the end: it stays as it
        // is, for a look at it.
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        return 2;
    }
    // An exception from the program passes through, and nothing is saved then. A nonzero exit code
    // does not prevent saving.
    const int exitCode = program();
    // Built with the same laterEntries as before, so a difference can come from the boards alone.
    const std::string after = BoardStateText(Constant(boards), laterEntries);
    if (after == before)
        return exitCode;
    try {
        SaveText(after, file);
    } catch (const BoardStateError& error) {
        std::fprintf(stderr, "%s: %s\n", programName, error.what());
        // Replaces the program's own exit code, even a nonzero one, because its changes are lost.
        return 1;
    }
    return exitCode;
}

int RunWithBoardState(FirmwareModel& board, const std::filesystem::path& file,
                      const char* programName, const std::function<int()>& program,
                      WhenStateHeld whenHeld) {
    FirmwareModel* const boards[] = {&board};
    return RunWithBoardState(boards, file, programName, program, whenHeld);
}

} // namespace device::sim
