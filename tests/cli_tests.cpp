// trevalon-cli as a script runs it: a process of its own on the simulated board, its output
// and exit status checked.

#include "CliProcess.h"
#include "RecordingLibrary.h"

#include "cli/Monitor.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"

#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using nlohmann::json;

// What detect prints in plain form for the simulated board. The table below expects it both with a
// lone board and with board 1 of two picked, so the text must not depend on the board's place on
// the bus.
const std::string kReport = "[8032] USB-DIO-32 [8032]\nTrevalon detected\n"
                            "01 Counter Blocks and 04 DIO Bytes\n";

// Joins the text to itself the given number of times; zero or a negative count gives an empty
// string. It spells out the seven unused rows of an eight-channel PWM table.
std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int n = 0; n < times; ++n)
        all += text;
    return all;
}

// A temporary folder with the board's state file in it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the suite at once apart, and the test's name keeps
        // apart the tests of one process. A shared folder would let one test's board.json or
        // run.pcap be read or removed by another.
        folder_ = std::filesystem::temp_directory_path() /
                  ("trevalon-cli-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // A command on the board that stays plugged in.
    CliResult onBoard(std::vector<std::string> arguments) {
        // The options go in front because they belong to the program and not to the command that
        // follows. Calls within one test name the same board.json, so what one run writes the next
        // run finds. The vector is a copy, so a caller can use its own again.
        arguments.insert(arguments.begin(), {"--board-state", path("board.json")});
        return RunCli(arguments);
    }
    // The board's kept EEPROM and RAM record.
    std::string keptBoard() {
        std::ifstream file(path("board.json"));
        // Runs that changed nothing wrote nothing: the board is as it left the factory.
        const json state =
            file ? json::parse(file)
                 : json::parse(device::sim::BoardStateText(device::sim::FirmwareModel()));
        // Only these two members are joined, so a difference elsewhere in the file does not count
        // as a change of the board. A member that is missing makes at() throw, which fails the
        // test instead of comparing two empty strings.
        return state.at("eeprom").dump() + state.at("defImage").dump();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name)) << text;
    }

    std::filesystem::path folder_;
};

} // namespace

TEST(CliCommandTest, PlainOutputIsWhatTheWindowShows) {
    // In the pwm row, 3,50,inverted prints as 83 @ 50: the bit number 3 with 0x80 set for the
    // inversion. The other seven of the eight channels print as 00 @ 0, and the final 1 is the
    // count of rows given.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    } rows[] = {
        {{"--sim", "detect"}, 0, kReport},
        {{"--sim", "list"}, 0, "0  8032  USB-DIO-32  simulated\n"},
        {{"--sim", "request", "in", "0x3F", "0", "0", "14"},
         0,
         "0D 05 02 02 01 04 01 02 FF FF 08 20 1F 1F\n14\n"},
        {{"--sim", "request", "in", "0xA2", "7680", "7680", "0"}, 0, "\n0\n"},
        {{"--sim", "eeprom", "read", "0x1E05"}, 0, "0x1E05: 05\n"},
        {{"--sim", "eeprom", "read", "0x1E0E", "3"}, 0, "0x1E0E: 0E 0F 10 \n"},
        {{"--sim", "eeprom", "dump", "user"},
         0,
         "0x1E00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
         "0x1E10: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F \n"},
        {{"--sim", "eeprom", "dump", "def"}, 0, "The DEF table is empty\n"},
        {{"--sim", "eeprom", "write", "0x10", "3C,FF"}, 0, "0x0010 < 3C\n0x0011 < FF\n"},
        {{"--sim", "counter", "frequency", "1000"}, 0, "999.928\n"},
        {{"--sim", "counter", "load", "0", "1", "3", "0x1234"}, 0, ""},
        {{"--sim", "feature", "pwm", "200", "1", "3,50,inverted"},
         0,
         "200\n83 @ 50\n" + Repeat("00 @ 0\n", 7) + "1\n"},
        {{"--sim", "feature", "map", "--tick-only", "300"}, 2, ""},
        {{"--sim", "feature", "deb", "0x0A", "16"}, 0, ""},
        {{"--sim", "setup", "restore"}, 0, ""},
        // The board stalls a request it does not know.
        {{"--sim", "request", "in", "0x99", "0", "0", "4"}, 1, ""},
        {{"--sim", "request", "in", "0x3F", "0", "0", "A"}, 2, ""},
        {{"--sim", "request", "in", "0x100", "0", "0", "1"}, 2, ""},
        {{"--sim", "eeprom", "read", "0x2000"}, 2, ""},
        {{"--sim", "eeprom", "write", "0x1FFF", "01 02"}, 2, ""},
        {{"--sim", "nonsense"}, 2, ""},
        {{"--sim", "eeprom", "nonsense"}, 2, ""},
        {{"--sim", "--vendor", "0", "detect"}, 2, ""},
        {{"--sim", "--vendor", "10000", "detect"}, 2, ""},
        {{"--sim", "--sim-boards", "2", "detect"}, 2, ""},
        {{"--sim", "--board", "1", "detect"}, 2, ""},
        {{"--sim", "--sim-boards", "2", "--board", "1", "detect"}, 0, kReport},
    };
    for (const auto& row : rows) {
        std::string command;
        for (const auto& a : row.arguments)
            command += a + " ";
        SCOPED_TRACE(command);
        const CliResult result = RunCli(row.arguments);
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(result.out, row.out) << "only the result goes to standard output";
        // Standard error is checked by status. Success must leave it empty; status 1 occurs in one
        // row only, the stalled request, so its exact text is expected; a refusal needs only its
        // closing words here, as the next test compares whole messages.
        if (row.status == 0) {
            EXPECT_EQ(result.err, "");
        } else if (row.status == 1) {
            EXPECT_EQ(result.err, "31: The device did not respond as expected.\n");
        } else {
            EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
        }
    }
}

TEST(CliCommandTest, ErrorsSayWhatAndWhichBoards) {
    CliResult result = RunCli({"--sim", "request", "in", "0x3F", "0", "0", "A"});
    EXPECT_EQ(result.err, "trevalon-cli: LENGTH: A is not a number\nnothing was sent\n");
    result = RunCli({"--sim", "bogus"});
    EXPECT_EQ(result.err,
              "trevalon-cli: bogus is not a command (list, detect, request, eeprom, pnp, "
              "def, wdg, setup, feature, monitor, trace, counter); nothing was sent\n");
    result = RunCli({"--sim", "eeprom", "bogus"});
    EXPECT_EQ(
        result.err,
        "trevalon-cli: bogus is not a command of eeprom (read, write, dump); nothing was sent\n");
    EXPECT_EQ(RunCli({"--sim", "--bogus", "detect"}).err,
              "trevalon-cli: --bogus is not an option; nothing was sent\n");
    result = RunCli({"--sim", "--vendor", "0", "detect"});
    EXPECT_EQ(result.err, "trevalon-cli: --vendor: 0 is not a USB vendor id: give it in hex, 1 to "
                          "FFFF\nnothing was sent\n");
    // With two boards and no --board, the program must not choose by itself: it lists the
    // candidates with the numbers that --board takes, in the format of the list command, and says
    // that nothing was sent.
    result = RunCli({"--sim", "--sim-boards", "2", "eeprom", "read", "0"});
    EXPECT_EQ(result.err, "trevalon-cli: several boards are attached; pick one with --board N:\n"
                          "  0  8032  USB-DIO-32  simulated\n"
                          "  1  8032  USB-DIO-32  simulated\n"
                          "nothing was sent\n");
}

// Keys that are not snake_case, anywhere in a document.
std::vector<std::string> KeysNotSnakeCase(const json& document) {
    // Goes down through objects and arrays and collects keys depth first; a plain value ends the
    // descent and yields nothing. The key latchEdit would be returned for its capital E, while
    // dio_bytes passes.
    std::vector<std::string> found;
    if (document.is_object()) {
        for (const auto& [key, value] : document.items()) {
            if (key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
                found.push_back(key);
            for (const auto& inner : KeysNotSnakeCase(value))
                found.push_back(inner);
        }
    } else if (document.is_array()) {
        for (const auto& value : document)
            for (const auto& inner : KeysNotSnakeCase(value))
                found.push_back(inner);
    }
    return found;
}

// Checks one field per row by its place in the document, and then the spelling of all keys in that
// document. A renamed key is thus caught as a missing place, and a new one in another style by the
// second check.
TEST(CliCommandTest, JsonIsOneDocumentWhoseKeysNameTheBoardsFields) {
    const struct {
        std::vector<std::string> arguments;
        // An empty pointer stands for the document itself, so the rows for deb, tick, store and
        // restore compare the entire output and would fail on an extra key. The other rows look at
        // one value and leave the rest open.
        std::string key; // a JSON pointer
        json value;
    } rows[] = {
        {{"detect"}, "/compatible", true},
        {{"detect"}, "/product_id", 0x8032},
        {{"detect"}, "/identity", "03 01 03"},
        {{"detect"}, "/dio_byte_count", 4},
        {{"request", "in", "0xA2", "0x1E00", "0x1E00", "4"}, "/bytes", "00 01 02 03"},
        {{"request", "in", "0xA2", "0x1E00", "0x1E00", "4"}, "/received", 4},
        {{"pnp"}, "/dio_bytes", 4},
        {{"pnp"}, "/map_max_dst_idx", 0x1F},
        {{"counter", "frequency", "1000"}, "/actual_hz", 999.928},
        {{"counter", "load", "0", "1", "3", "0x1234"}, "/load_value", 0x1234},
        {{"feature", "deb", "0x0A", "16"}, "", json{{"feature", "deb"}, {"bytes", "0A 10"}}},
        {{"feature", "tick", "0xFB4F"}, "", json{{"feature", "tick"}, {"value", 0xFB4F}}},
        {{"setup", "store"}, "", json{{"setup", "store"}}},
        {{"setup", "restore"}, "", json{{"setup", "restore"}}},
        {{"--sim-boards", "2", "list"}, "/1/name", "USB-DIO-32"},
        {{"--sim-boards", "2", "list"}, "/1/product_id", 0x8032},
        {{"def", "read"}, "/latch_tick_divisor", "10"},
        {{"def", "read"}, "/descriptor/dio_bytes", 4},
        {{"def", "read"}, "/pwm_channels/1/bit_index", "1"},
        {{"def", "read"}, "/def_counters/0/2/load_value", "0000"},
        {{"wdg", "read"}, "/wdg_seconds", "0000"},
        {{"eeprom", "write", "0x10", "3C"}, "/verified", true},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments{"--sim", "--json"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(row.arguments[0] + " " + row.key);
        const CliResult result = RunCli(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        // The third argument turns exceptions off: text that is not JSON, or that has a second
        // document after the first, gives a discarded value, and the next check can then print the
        // output.
        const json document = json::parse(result.out, nullptr, false);
        ASSERT_FALSE(document.is_discarded()) << "not one JSON document:\n" << result.out;
        EXPECT_EQ(document.at(json::json_pointer(row.key)), row.value);
        EXPECT_EQ(KeysNotSnakeCase(document), std::vector<std::string>{});
    }
}

// The lines of a help text's section ("Positionals:", "Subcommands:"), up to the blank line.
std::vector<std::string> Section(const std::string& help, const std::string& title) {
    std::vector<std::string> lines;
    const std::size_t start = help.find("\n" + title + "\n");
    if (start == std::string::npos)
        return lines;
    // Skips the title and the two newlines that were part of the match: for "Positionals:" that is
    // 12 characters and 2 more, which lands on the section's first line.
    std::stringstream stream(help.substr(start + title.size() + 2));
    for (std::string line; std::getline(stream, line) && !line.empty();)
        lines.push_back(line);
    return lines;
}

// Every command of the program, found through the help texts themselves.
std::vector<std::vector<std::string>> Commands(const std::vector<std::string>& parent = {}) {
    // Asks the program for the help of the parent command and calls itself for each name listed
    // there. A command whose help has no Subcommands section ends the descent. With no parent it
    // begins at the program's own help, so a newly added command is tested without being listed
    // here.
    std::vector<std::string> arguments = parent;
    arguments.push_back("--help");
    std::vector<std::vector<std::string>> commands;
    for (const std::string& line : Section(RunCli(arguments).out, "Subcommands:")) {
        std::vector<std::string> command = parent;
        // Takes the word after the two-space indent, up to the next space. In a line that starts
        // with two spaces, then eeprom and a gap, the space is found at 8, so 6 characters from
        // position 2 are taken.
        command.push_back(line.substr(2, line.find(' ', 2) - 2));
        commands.push_back(command);
        for (auto& inner : Commands(command))
            commands.push_back(inner);
    }
    return commands;
}

TEST_F(CliTest, EveryCommandsHelpDescribesItsArgumentsAndGivesAnExampleThatRuns) {
    const std::vector<std::vector<std::string>> commands = Commands();
    // Without a lower bound, a help text whose layout Section no longer understands would give an
    // empty list, and the loop below would pass without testing a thing.
    ASSERT_GE(commands.size(), 25u) << "the help texts list the commands";
    const std::string program = TREVALON_CLI;
    // The folder of the program under test goes first into PATH further down, so an example that
    // calls trevalon-cli by its bare name runs this build and not one installed on the machine.
    const std::string folder = program.substr(0, program.rfind('/'));
    for (const auto& command : commands) {
        std::string name;
        for (const auto& word : command)
            name += (name.empty() ? "" : " ") + word;
        SCOPED_TRACE(name);
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        const CliResult help = RunCli(arguments);
        ASSERT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out.find(" TEXT"), std::string::npos) << "a number shown as text\n"
                                                             << help.out;

        // Each argument's entry has its description after the name and the kind.
        std::vector<std::string> entries;
        // Joins wrapped lines to their entry. An entry starts with two spaces; a line with three
        // or more continues the one before. The check for an empty list keeps a first line with a
        // deep indent from calling back() on nothing.
        for (const std::string& line : Section(help.out, "Positionals:"))
            if (line.rfind("   ", 0) == 0 && !entries.empty())
                entries.back() += "\n" + line;
            else
                entries.push_back(line);
        for (std::string entry : entries) {
            entry.erase(entry.find_last_not_of(' ') + 1);
            // The search starts behind the two-space indent, so the first double space found is
            // the one that ends the name and kind. A description must follow it, on the same line
            // or on a wrapped one, hence the newline among the skipped characters.
            const std::size_t gap = entry.find("  ", 2);
            EXPECT_TRUE(gap != std::string::npos &&
                        entry.find_first_not_of(" \n", gap) != std::string::npos)
                << "no description: " << entry;
        }

        // Its own example, which runs as shown.
        const std::size_t at = help.out.rfind("Example: ");
        ASSERT_NE(at, std::string::npos) << help.out;
        // Cuts out the rest of the line after the label, whose length with its space is 9.
        // Searching from the end of the help picks the last such label, in case a description uses
        // the word too.
        const std::string example = help.out.substr(at + 9, help.out.find('\n', at) - at - 9);
        // The spaces added on both sides compare whole words, so def does not match inside another
        // word, and a name at the very end of the example still matches.
        EXPECT_NE((example + " ").find(" " + name + " "), std::string::npos)
            << "an example of another command: " << example;
        // The round brackets put the entire example in one subshell, so the redirections catch the
        // output of a whole pipe or chain. Running in the test's folder lets TearDown remove the
        // files that examples make; the loop's examples share the folder, so later ones can see
        // what earlier ones left.
        const std::string shell = "cd '" + folder_.string() + "' && PATH='" + folder +
                                  "':\"$PATH\" && ( " + example + " ) > out.txt 2> err.txt";
        EXPECT_EQ(std::system(shell.c_str()), 0) << example;
        std::ifstream err(path("err.txt"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "") << example;
    }
}

TEST_F(CliTest, DefReadThenWriteChangesNoByteOfTheBoard) {
    const CliResult read = onBoard({"def", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    // The output is used as the input without an edit, which is the rule under test: what def read
    // prints, def write accepts, and the values come back to the same bytes.
    write("def.json", read.out);
    const std::string before = keptBoard();
    const CliResult written = onBoard({"def", "write", path("def.json")});
    ASSERT_EQ(written.status, 0) << written.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two dumps
    // of the whole EEPROM.
    EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    EXPECT_EQ(written.out.substr(0, 8), "0x0000: ") << "the image's hex dump";

    const CliResult wdg = onBoard({"wdg", "read"});
    write("wdg.json", wdg.out);
    ASSERT_EQ(onBoard({"wdg", "write", path("wdg.json")}).status, 0);
    EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
}

// A global tick of 0 stops the tick: the live command sets it, and the record that holds it
// is written back as it was read.
TEST_F(CliTest, AStoppedGlobalTickIsWrittenBackWithItsRecord) {
    // Zero is the edge of the range, where a check for a positive divisor would refuse a value
    // that the board itself holds. The command changes the kept record, so the following def read,
    // a separate process, finds 0000.
    ASSERT_EQ(onBoard({"feature", "tick", "0"}).status, 0);
    const CliResult read = onBoard({"def", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(json::parse(read.out).at("global_tick_divisor"), "0000");
    write("def.json", read.out);
    const std::string before = keptBoard();
    const CliResult written = onBoard({"def", "write", path("def.json")});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
}

TEST_F(CliTest, AnEditWrittenAndStoredIsReadInTheNextRun) {
    json record = json::parse(onBoard({"def", "read"}).out);
    record["global_tick_divisor"] = "FB40";
    record["pwm_channels"][2]["inverted"] = true;
    record["def_dio"][0] = "A5";
    write("def.json", record.dump());
    ASSERT_EQ(onBoard({"def", "write", path("def.json")}).status, 0);
    ASSERT_EQ(onBoard({"setup", "store"}).status, 0);

    // Equality of the whole record shows both that the three edits arrived and that no other field
    // moved with them.
    const json again = json::parse(onBoard({"def", "read"}).out);
    EXPECT_EQ(again, record);
    // The divisor FB40 appears as 40 FB, low byte first. The 20 characters compared are the
    // address part of 8 and four bytes of 3 characters.
    const CliResult stored = onBoard({"eeprom", "dump", "def"});
    EXPECT_EQ(stored.out.substr(0, 20), "0x1F00: 8C 01 40 FB ") << "the stored table";
}

// A record file that an earlier trevalon-cli wrote, under the window's editor names.
TEST_F(CliTest, AFileOfTheEditorsNamesIsWrittenAsBefore) {
    // The program must keep reading these names although it now prints others: the file goes in
    // with latchEdit and MapRows, and the board is read back with latch_tick_divisor and
    // map_operations.
    std::ifstream earlier(std::string(CLI_TEST_FILES) + "/def-read-editor-names.json");
    json record = json::parse(earlier);
    record["latchEdit"] = "3C";
    record["MapRows"][1]["RightEdit"] = "7";
    write("def.json", record.dump());
    const CliResult written = onBoard({"def", "write", path("def.json")});
    ASSERT_EQ(written.status, 0) << written.err;
    const json read = json::parse(onBoard({"def", "read"}).out);
    EXPECT_EQ(read.at("latch_tick_divisor"), "3C");
    EXPECT_EQ(read.at("map_operations")[1].at("destination_bit"), "7");

    // The field is hexadecimal, so 100 means 256, one more than the FF that fits a byte.
    record["latchEdit"] = "100";
    write("def.json", record.dump());
    const CliResult refused = onBoard({"def", "write", path("def.json")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("latchEdit: 100 is out of range (0 to FF hex)"), std::string::npos)
        << "the file's own name for the field\n"
        << refused.err;
}

TEST_F(CliTest, EveryRefusalSendsNothing) {
    const json record = json::parse(onBoard({"def", "read"}).out);
    const auto edited = [&](const std::function<void(json&)>& edit) {
        json file = record;
        edit(file);
        return file.dump();
    };
    // A row's first text only labels a failure. The messages name the field by its path in the
    // file, such as def_counters[0][1].load_value, and follow the field's own base:
    // latch_tick_divisor 100 is read as hex and exceeds FF, while destination_bit 128 is decimal
    // and exceeds 31.
    const struct {
        const char* refusal;
        std::string file;
        std::string said;
    } files[] = {
        {"out of range", edited([](json& f) { f["latch_tick_divisor"] = "100"; }),
         "latch_tick_divisor: 100 is out of range (0 to FF hex)"},
        {"bit 7 is the invert flag",
         edited([](json& f) { f["map_operations"][0]["destination_bit"] = "128"; }),
         "map_operations[0].destination_bit: 128 is out of range (0 to 31"},
        {"not a number", edited([](json& f) { f["def_counters"][0][1]["load_value"] = "G1"; }),
         "def_counters[0][1].load_value: G1 is not a hex number"},
        {"another board", edited([](json& f) { f["descriptor"]["dio_bytes"] = 3; }),
         "descriptor.dio_bytes is 3, the board's is 4"},
        {"rows of another board", edited([](json& f) { f["map_operations"].erase(0); }),
         "map_operations must hold 32 entries"},
        {"a field missing", edited([](json& f) { f.erase("wdg_seconds"); }),
         "wdg_seconds is missing"},
        {"a field unknown", edited([](json& f) { f["globalTick"] = "0"; }),
         "globalTick is not a field of the record"},
        // The board's own limits, from its descriptor.
        {"more PWM channels than the board has", edited([](json& f) { f["pwm_count"] = "9"; }),
         "pwm_count: 9 is out of range (0 to 8, the board's PWMMaxChannels)"},
        {"a bit the board has not",
         edited([](json& f) { f["pwm_channels"][3]["bit_index"] = "40"; }),
         "pwm_channels[3].bit_index: 40 is out of range (0 to 31, the last of the board's 32 DIO "
         "bits)"},
        {"a MAP destination beyond the board's",
         edited([](json& f) { f["map_operations"][5]["destination_bit"] = "32"; }),
         "map_operations[5].destination_bit: 32 is out of range (0 to 31, the board's "
         "MAPMaxDstIdx)"},
        {"not JSON", "{", "is not JSON"},
        {"a value nested 300,000 deep",
         "{\"latchEdit\": " + std::string(300000, '[') + std::string(300000, ']') + "}",
         "def.json: it nests deeper than 64 levels"},
    };
    const std::string before = keptBoard();
    for (const auto& f : files) {
        SCOPED_TRACE(f.refusal);
        write("def.json", f.file);
        const CliResult result = onBoard({"def", "write", path("def.json")});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(f.said), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    }
    // These are refused for the arguments themselves or for the board's limits. In 0,32 the
    // destination is one past the last bit, in 32,0 the source is; two bytes from 0x1FFF run one
    // past the end of the EEPROM.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"def", "write", folder_.string()}, // not a regular file
             {"eeprom", "write", "0x10", "3G"},
             // A token above FF is a typo, not a byte cut to its last two digits.
             {"eeprom", "write", "0x10", "0102"},
             {"eeprom", "write", "0x10", "01 100"},
             {"request", "out", "0xA2", "0x10", "0x10", "3C,1FF"},
             {"eeprom", "write", "0x1FFF", "01 02"},
             {"--board", "1", "eeprom", "write", "0x10", "01"},
             {"feature", "latch", "256"},
             {"feature", "map", "200", "1", "0,32"},  // the board's MAPMaxDstIdx is 1F
             {"feature", "map", "200", "1", "32,0"},  // and its MAPMaxSrcIdx
             {"feature", "pwm", "200", "2", "40,50"}, // a 32-bit board
             {"feature", "pwm", "200", "9", "0,50"},  // the table's eight channels
             {"request", "out", "0xA2", "0x10", "0x10000", "01"},
         }) {
        SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2] + " " + command.back());
        const CliResult result = onBoard(command);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
        EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    }
}

// The simulated board's DIO bytes FF A5 0F 00 (byte 0 first), with at most one bit inverted
// at a time as its walking bit passes; bit 0 of byte 0 is an output the board drives low.
bool IsTheWalkingPattern(const std::vector<long>& bytes) {
    // Byte 0 is FE and not FF, as its bit 0 is driven low. FE A5 0E 00 differs from the pattern in
    // one bit and passes; FE A4 0E 00 differs in two and fails.
    static const long pattern[] = {0xFE, 0xA5, 0x0F, 0x00};
    if (bytes.size() != 4)
        return false;
    int inverted = 0;
    // The exclusive or leaves a 1 for each bit that differs, and the sum runs over all four bytes,
    // since only one bit on the whole board may be inverted at a time.
    for (std::size_t n = 0; n < 4; ++n)
        inverted += __builtin_popcountl(static_cast<unsigned long>(bytes[n] ^ pattern[n]));
    return inverted <= 1;
}

// Cuts the text at the separator and keeps empty pieces, which the monitor prints for values it
// could not read.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);)
        pieces.push_back(piece);
    // getline gives no piece for the nothing after a final separator. For "1,," it yields 1 and an
    // empty piece, and this adds the third. An empty text gives no piece at all. Callers drop a
    // final newline first, or count the empty piece it makes.
    if (!text.empty() && text.back() == separator)
        pieces.push_back("");
    return pieces;
}

TEST(CliMonitorTest, CsvHasOneNamedColumnPerValueInDecimalOrInHex) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int radix;
    };
    for (const Case& c : {Case{"decimal", {}, 10}, Case{"hex", {"--hex"}, 16}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--sim", "monitor", "--count", "5", "--interval", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliResult csv = RunCli(arguments);
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(csv.err, "") << "no progress line when standard error is not a terminal";
        // If the last newline were not removed, Split would add an empty line and the count would
        // be 7 instead of the header and five samples.
        const std::vector<std::string> lines = Split(csv.out.substr(0, csv.out.size() - 1), '\n');
        ASSERT_EQ(lines.size(), 6u) << csv.out;
        EXPECT_EQ(lines[0], "ms,raw0,raw1,raw2,raw3,block0_ctr0,block0_ctr1,block0_ctr2");
        long previous = -1;
        std::vector<long> firstCounter;
        for (std::size_t n = 1; n < lines.size(); ++n) {
            SCOPED_TRACE(lines[n]);
            const std::vector<std::string> cells = Split(lines[n], ',');
            ASSERT_EQ(cells.size(), 8u);
            const long ms = std::stol(cells[0]);
            // A sample late on a loaded machine may share its millisecond with the next.
            EXPECT_GE(ms, previous);
            previous = ms;
            std::vector<long> values;
            for (std::size_t cell = 1; cell < cells.size(); ++cell) {
                // stol stops at the first character it cannot use and reports how many it took.
                // The cell 1F read as decimal gives 1 with one character used, not two, so hex
                // digits in the decimal run fail here.
                std::size_t used = 0;
                values.push_back(std::stol(cells[cell], &used, c.radix));
                EXPECT_EQ(used, cells[cell].size()) << cells[cell];
                if (c.radix == 16) {
                    // Cells 1 to 4 are DIO bytes with two hex digits, cells 5 to 7 are 16-bit
                    // counters with four. The check also rejects a 0x prefix, which stol accepts
                    // in base 16.
                    EXPECT_EQ(cells[cell].size(), cell <= 4 ? 2u : 4u) << "fixed digits";
                }
            }
            EXPECT_TRUE(IsTheWalkingPattern({values.begin(), values.begin() + 4}));
            for (std::size_t counter = 4; counter < 7; ++counter)
                EXPECT_LE(values[counter], 0xFFFF);
            firstCounter.push_back(values[4]);
        }
        EXPECT_NE(firstCounter.front(), firstCounter.back()) << "block 0 counter 0 counts";
    }
}

TEST(CliMonitorTest, JsonLinesKeyEveryValueByItsName) {
    // Naming groups replaces the default choice: --latched brings three values per byte and
    // --debounced one, and the plain raw values stay out.
    const CliResult jsonLines = RunCli({"--sim", "--json", "monitor", "--latched", "--debounced",
                                        "--count", "2", "--interval", "1"});
    ASSERT_EQ(jsonLines.status, 0) << jsonLines.err;
    const std::vector<std::string> lines =
        Split(jsonLines.out.substr(0, jsonLines.out.size() - 1), '\n');
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // ordered_json keeps the keys in the order of the text. Plain json would sort them, and
        // debounced0 would come before ms whatever the program printed.
        const auto sample = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys;
        for (const auto& [key, value] : sample.items())
            keys.push_back(key);
        EXPECT_EQ(keys.front(), "ms");
        EXPECT_EQ(keys.size(), 1u + 4 * 4) << "latched raw, low, high and debounced, 4 bytes each";
        std::vector<long> latchedRaw, debounced;
        for (int byte = 0; byte < 4; ++byte) {
            latchedRaw.push_back(sample.at("latched_raw" + std::to_string(byte)).get<long>());
            debounced.push_back(sample.at("debounced" + std::to_string(byte)).get<long>());
            EXPECT_TRUE(sample.at("latched_low" + std::to_string(byte)).is_number_unsigned());
            EXPECT_TRUE(sample.at("latched_high" + std::to_string(byte)).is_number_unsigned());
        }
        EXPECT_TRUE(IsTheWalkingPattern(latchedRaw));
        EXPECT_TRUE(IsTheWalkingPattern(debounced));
        EXPECT_FALSE(sample.contains("raw0")) << "not asked for";
    }
}

// As the window does, the monitor goes on past a failed read: the group's values are left
// empty, the failure is said once on standard error, and the run's status says it failed.
TEST(CliMonitorRunTest, AFailedReadLeavesItsValuesEmptyIsSaidOnceAndTheBoardGoneEndsTheRun) {
    RecordingLibrary library;
    library.dioBytes = {0x12, 0x34};
    library.counterReadings = {1, 2, 3};
    library.fail(device::vendor::DebouncedInputsRequest, device::result::GeneralFailure);
    cli::MonitorChoice choice;
    choice.reads = {.dio = true, .latched = false, .debounced = true, .counters = true};
    choice.count = 3;
    choice.intervalMs = 1;
    std::ostringstream out, err;
    // The 2 and the 1 are the DIO bytes and the counter blocks to read; the header row then has
    // two columns per DIO group and three for block 0.
    const cli::MonitorOutcome failed = cli::RunMonitor(library, choice, 2, 1, out, err);
    EXPECT_EQ(failed.firstFailure, device::result::GeneralFailure);
    EXPECT_FALSE(failed.boardGone);
    const std::vector<std::string> rows = Split(out.str().substr(0, out.str().size() - 1), '\n');
    ASSERT_EQ(rows.size(), 4u) << "every sample taken";
    EXPECT_EQ(rows[0], "ms,raw0,raw1,debounced0,debounced1,block0_ctr0,block0_ctr1,block0_ctr2");
    // The text from the first comma on leaves out the time, which varies. 0x12 and 0x34 print as
    // 18 and 52, and the two empty cells of the failed group keep the counters in their columns.
    for (std::size_t n = 1; n < rows.size(); ++n)
        EXPECT_EQ(rows[n].substr(rows[n].find(',')), ",18,52,,,1,2,3") << rows[n];
    EXPECT_EQ(err.str(), "trevalon-cli: monitor: the debounced read failed (31: " +
                             device::SystemErrorText(31) + "); the samples go on without it\n")
        << "said once";

    // DeviceNotConnected, 1167, ends the run, whereas GeneralFailure, 31, above only left a gap.
    // With no count to stop at, the second run returns for this reason alone.
    library.failFunction("CTR_8254ReadAll", device::result::DeviceNotConnected);
    choice.count = 0; // until something ends it
    std::ostringstream goneOut, goneErr;
    const cli::MonitorOutcome gone = cli::RunMonitor(library, choice, 2, 1, goneOut, goneErr);
    EXPECT_TRUE(gone.boardGone);
    EXPECT_EQ(Split(goneOut.str(), '\n').size(), 2u) << "the header, and no sample after the end";
    EXPECT_NE(goneErr.str().find("CTR_8254ReadAll failed (1167: "), std::string::npos);
    EXPECT_NE(goneErr.str().find("; the board is gone\n"), std::string::npos) << goneErr.str();
}

// A terminal on standard error gets one line that updates with the samples taken and the
// rate; the samples still go to standard output alone.
TEST_F(CliTest, TheMonitorShowsItsProgressOnATerminal) {
    const std::string shown = path("terminal.txt");
    // script runs the command on a pseudo-terminal and records what appears on it, and -e passes
    // on the command's exit status. Standard output is redirected inside the quotes, so only
    // standard error reaches the terminal and the samples go into their own file.
    const std::string command = std::string("script -qec \"") + TREVALON_CLI +
                                " --sim monitor --counters --count 400 --interval 1 >" +
                                path("samples.csv") + "\" " + shown + " </dev/null >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(shown);
    const std::string terminal(std::istreambuf_iterator<char>(in), {});
    // The carriage return takes the cursor back to the start of the line, so an update overwrites
    // the one before. The last update must show the full count; the 14 characters skipped next are
    // this text.
    const std::size_t last = terminal.rfind("\r400 samples, ");
    ASSERT_NE(last, std::string::npos) << terminal;
    const double rate = std::stod(terminal.substr(last + 14));
    EXPECT_GT(rate, 0.0);
    EXPECT_LE(rate, 1100.0) << "about one a millisecond at most";
    EXPECT_NE(terminal.find(" a second"), std::string::npos);
    std::ifstream samples(path("samples.csv"));
    std::size_t rows = 0;
    for (std::string line; std::getline(samples, line);)
        rows += line.find("samples") == std::string::npos;
    EXPECT_EQ(rows, 401u) << "the header and the samples, no progress among them";
}

TEST_F(CliTest, CtrlCEndsTheMonitorAtOnceWithEverySampleKept) {
    ASSERT_EQ(onBoard({"eeprom", "write", "0x1E00", "AB"}).status, 0);
    // A sample every 8 s: the run is in its wait when the signal comes.
    CliProcess monitor({"--board-state", path("board.json"), "--json", "monitor", "--counters",
                        "--interval", "8000"});
    // Once the first sample has come, the monitor has taken hold of the file and its long wait
    // lies ahead. Starting the second run sooner might let it take the file first.
    ASSERT_TRUE(monitor.waitForLines(1));
    // A second run on the file the monitor holds is refused at once; nothing of either is lost.
    const auto started = std::chrono::steady_clock::now();
    const CliResult refused = onBoard({"eeprom", "write", "0x1E01", "CD"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "trevalon-cli: " + path("board.json") + " is in use by another run\n");
    monitor.signal(SIGINT);
    // The limit of 3 seconds is shorter than the 8-second interval, so ending in time shows that
    // the signal cuts the wait short. Status 0 makes Ctrl+C a normal end of a monitor.
    EXPECT_EQ(monitor.finish(std::chrono::seconds(3)), 0)
        << monitor.err << " (the wait outlived the signal)";
    ASSERT_FALSE(monitor.out.empty());
    EXPECT_EQ(monitor.out.back(), '\n') << "no sample cut in half";
    const json first = json::parse(monitor.out.substr(0, monitor.out.find('\n')));
    EXPECT_EQ(first.at("ms"), 0);
    EXPECT_LE(first.at("block0_ctr0").get<long>(), 0xFFFF);
    // 0x1E01 still holds 01, its value on a new simulated board, and not the refused CD; the AB
    // written before the monitor started outlives its run.
    const CliResult kept = onBoard({"eeprom", "read", "0x1E00", "2"});
    EXPECT_EQ(kept.out, "0x1E00: AB 01 \n") << "the first byte kept, the refused one not written";
}

TEST_F(CliTest, TheBoardStateHoldsEveryBoardOfTheBus) {
    ASSERT_EQ(
        onBoard({"--sim-boards", "2", "--board", "1", "eeprom", "write", "0x20", "AA"}).status, 0);
    EXPECT_EQ(onBoard({"--sim-boards", "2", "--board", "1", "eeprom", "read", "0x20"}).out,
              "0x0020: AA\n");
    EXPECT_EQ(onBoard({"--sim-boards", "2", "--board", "0", "eeprom", "read", "0x20"}).out,
              "0x0020: FF\n");
    // A run on fewer boards keeps the others' state for the next run on them.
    ASSERT_EQ(onBoard({"eeprom", "write", "0x21", "11"}).status, 0);
    // The run just before had one board only and changed a byte of it, so the file was written
    // again; board 1's byte must come through although that run never had the board.
    EXPECT_EQ(onBoard({"--sim-boards", "2", "--board", "1", "eeprom", "read", "0x20"}).out,
              "0x0020: AA\n");
}

TEST_F(CliTest, TraceStreamsEveryTransferAndShowsItAgain) {
    const CliResult read =
        RunCli({"--sim", "--trace", path("run.pcap"), "request", "in", "0x3F", "0", "0", "14"});
    ASSERT_EQ(read.status, 0) << read.err;
    const CliResult shown = RunCli({"trace", "show", path("run.pcap")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> lines;
    std::istringstream shownLines(shown.out);
    for (std::string line; std::getline(shownLines, line);)
        lines.push_back(line.substr(line.find("  ") + 2)); // the time comes first
    // Enumeration's transfers, then the request, which reads the descriptor as enumeration did.
    const std::string descriptorRead =
        "1.2  IN   request 3F  value 0000  index 0000  length 14  "
        "status 0  data 0D 05 02 02 01 04 01 02 FF FF 08 20 1F 1F  [pnp_descriptor_read]";
    // The first reply ends in 09 04, the language 0409 with its low byte first, which the second
    // request passes as its index. The descriptor is read in two steps: one byte gives its length
    // byte, 0D or 13, and then 14 bytes are asked for, one more for the length byte itself.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "1.2  IN   request 06  value 0300  index 0000  length 255  status 0  "
                  "data 04 03 09 04  [get_descriptor]",
                  "1.2  IN   request 06  value 0302  index 0409  length 255  status 0  "
                  "data 16 03 55 00 53 00 42 00 2D 00 44 00 49 00 4F 00 2D 00 33 00 32 00  "
                  "[get_descriptor]",
                  "1.2  IN   request 3F  value 0000  index 0000  length 1  status 0  data 0D  "
                  "[pnp_descriptor_read]",
                  descriptorRead,
                  descriptorRead,
              }));

    std::filesystem::create_symlink(path("run.pcap"), path("planted.pcap"));
    const CliResult refused = RunCli({"--sim", "--trace", path("planted.pcap"), "detect"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("symbolic link"), std::string::npos) << refused.err;
    EXPECT_EQ(RunCli({"trace", "show", path("run.pcap")}).out, shown.out)
        << "the file behind the link is left as it was";
}

// `list` traces what it asked too, and a bounded trace goes round its numbered files.
TEST_F(CliTest, ListIsTracedAndABoundedTraceKeepsItsNewestFiles) {
    const CliResult listed = RunCli({"--sim", "--trace", path("list.pcap"), "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const CliResult shownList = RunCli({"trace", "show", path("list.pcap")});
    EXPECT_NE(shownList.out.find("IN   request 06  value 0302  index 0409"), std::string::npos)
        << "the product string read: " << shownList.out;

    // The size is in millions of bytes, so 0.004 allows 4000 a file. Sixty samples need more than
    // one such file, so the numbered ones appear, and their count must stay at three.
    const CliResult monitor =
        RunCli({"--sim", "--trace", path("run.pcap"), "--trace-size", "0.004", "--trace-files", "3",
                "monitor", "--counters", "--count", "60", "--interval", "1"});
    ASSERT_EQ(monitor.status, 0) << monitor.err;
    for (const char* name : {"run.pcap", "run.1.pcap", "run.2.pcap"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(path(name)));
        EXPECT_LE(std::filesystem::file_size(path(name)), 4000u);
        const CliResult shown = RunCli({"trace", "show", path(name)});
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("IN   request "), std::string::npos) << shown.out;
    }
    EXPECT_FALSE(std::filesystem::exists(path("run.3.pcap"))) << "three files, in turn";

    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--sim", "--trace-files", "3", "detect"},
          {"--sim", "--trace", path("alone.pcap"), "--trace-files", "3", "detect"},
          {"--sim", "--trace", path("zero.pcap"), "--trace-size", "0", "detect"}}) {
        const CliResult refused = RunCli(wrong);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_NE(refused.err.find("--trace-"), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(path("alone.pcap")));
}

// A run replayed from its trace prints the same; a changed run ends with exit 1, naming the
// request the trace does not hold.
TEST_F(CliTest, ARunReplayedFromItsTracePrintsTheSameAndAChangedOneIsNamed) {
    // The three commands share run.pcap, and each recording replaces the one before. After the
    // loop the file therefore holds the last one, the eeprom read of 8 bytes, which the changed
    // run below relies on.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"pnp"}, {"def", "read"}, {"eeprom", "read", "0x1E00", "8"}}) {
        std::vector<std::string> traced = {"--sim", "--trace", path("run.pcap")};
        traced.insert(traced.end(), command.begin(), command.end());
        const CliResult recorded = RunCli(traced);
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        std::vector<std::string> replayed = {"--replay", path("run.pcap")};
        replayed.insert(replayed.end(), command.begin(), command.end());
        const CliResult replay = RunCli(replayed);
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.out, recorded.out) << command[0];
        EXPECT_EQ(replay.err, "") << command[0];
    }
    // Asks for 4 bytes where the trace has 8. Records 1 to 4 are enumeration and still match;
    // record 5 does not, so the message gives both sides: what the run asked and what it left
    // unasked.
    const CliResult changed =
        RunCli({"--replay", path("run.pcap"), "eeprom", "read", "0x1E00", "4"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.err.find("replay ended: " + path("run.pcap") +
                               ": the run asked IN request A2 value 1E00 index 1E00 length 4 "
                               "[eeprom_read], which the capture does not hold after record 4"),
              std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find("never asked for: record 5 (IN request A2 value 1E00 index 1E00 "
                               "length 8 [eeprom_read])"),
              std::string::npos)
        << changed.err;
}

// The project's regression captures, made by the window on the simulated board with a fault
// injected, replay into the command line with its exact texts and nothing left over.
TEST_F(CliTest, TheRegressionCapturesReplayWithTheirExactTexts) {
    struct Case {
        const char* capture;
        std::vector<std::string> command;
        std::string out, err;
    };
    // In the first case the read itself fails, so standard output stays empty. In the second the
    // identity is read without trouble and found wrong, so the report goes to standard output and
    // only the verdict to standard error.
    const Case cases[] = {
        {"short-pnp-descriptor.pcap",
         {"def", "read"},
         "",
         "38: The device sent fewer bytes than it announced.\n"},
        {"incompatible-firmware.pcap",
         {"detect"},
         "[0000] USB-DIO-32 [8032]\nincompatible firmware detected /@8000 = 02 00 01/\n"
         "do not use most of this program or you'll experience lockups and other errors.\n",
         "the board's firmware is not compatible\n"},
    };
    for (const Case& replayed : cases) {
        SCOPED_TRACE(replayed.capture);
        std::vector<std::string> arguments = {"--replay", std::string(REGRESSION_CAPTURES) + "/" +
                                                              replayed.capture};
        arguments.insert(arguments.end(), replayed.command.begin(), replayed.command.end());
        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, replayed.out);
        EXPECT_EQ(result.err, replayed.err) << "no difference, nothing left unasked";
    }
}

// A monitor runs on a short trace in poll mode, its last samples repeating what was recorded last.
TEST_F(CliTest, AMonitorReplaysAShortTraceInPollMode) {
    const CliResult recorded = RunCli({"--sim", "--trace", path("monitor.pcap"), "--json",
                                       "monitor", "--dio", "--count", "3", "--interval", "1"});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // Turns JSON lines into one text per sample with the time removed. The keys are sorted the
    // same way for both runs, so equal values give equal texts.
    const auto dioOf = [](const std::string& out) {
        std::vector<std::string> values;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            json sample = json::parse(line);
            sample.erase("ms"); // the replay keeps the values, not the times
            values.push_back(sample.dump());
        }
        return values;
    };
    const std::vector<std::string> recordedDio = dioOf(recorded.out);
    ASSERT_EQ(recordedDio.size(), 3u);

    const CliResult polled =
        RunCli({"--replay", path("monitor.pcap"), "--replay-mode=poll", "--json", "monitor",
                "--dio", "--count", "6", "--interval", "1"});
    ASSERT_EQ(polled.status, 0) << polled.err;
    std::vector<std::string> expected = recordedDio;
    // Samples 4 to 6 have nothing of their own in the trace and repeat sample 3.
    expected.insert(expected.end(), 3, recordedDio.back());
    EXPECT_EQ(dioOf(polled.out), expected);

    const CliResult inOrder = RunCli({"--replay", path("monitor.pcap"), "--json", "monitor",
                                      "--dio", "--count", "6", "--interval", "1"});
    EXPECT_EQ(inOrder.status, 1) << "in order, the fourth sample's read is not in the trace";
    EXPECT_NE(inOrder.err.find("which the capture does not hold after record"), std::string::npos)
        << inOrder.err;
}

TEST_F(CliTest, TheMonitorRecordsTheSameValuesIntoAValueChangeDump) {
    const CliResult monitor = RunCli({"--sim", "monitor", "--dio", "--counters", "--count", "5",
                                      "--interval", "1", "--vcd", path("run.vcd")});
    ASSERT_EQ(monitor.status, 0) << monitor.err;
    const std::vector<std::string> rows =
        Split(monitor.out.substr(0, monitor.out.size() - 1), '\n');
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::string> last = Split(rows.back(), ',');

    // Replays the dump: each variable's last value, bit by bit.
    std::ifstream file(path("run.vcd"));
    std::map<std::string, std::string> names; // id -> name
    std::map<std::string, char> values;       // name -> value
    std::vector<std::string> declared;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("$var wire 1 ", 0) == 0) {
            std::stringstream words(line.substr(12));
            std::string id, name;
            words >> id >> name;
            names[id] = name;
            declared.push_back(name);
        } else if (!line.empty() && (line[0] == '0' || line[0] == '1' || line[0] == 'x')) {
            // A change is the value followed directly by the variable's id. Later changes
            // overwrite earlier ones, which leaves the final state to compare with the last row
            // printed. at() throws for an id that was not declared.
            values[names.at(line.substr(1))] = line[0];
        }
    }
    // Only the groups read: 4 DIO bytes and 3 counters, each highest bit first.
    ASSERT_EQ(declared.size(), 4u * 8 + 3u * 16);
    EXPECT_EQ(declared.front(), "raw0[7]");
    EXPECT_EQ(declared[7], "raw0[0]");
    // Builds a number from the highest bit down: bits 1, 0, 1 give 1, then 2, then 5. An x counts
    // as 0; a bit that never got a value makes at() throw.
    const auto value = [&](const std::string& name, unsigned bits) {
        long joined = 0;
        for (unsigned bit = bits; bit-- > 0;)
            joined = 2 * joined + (values.at(name + '[' + std::to_string(bit) + ']') == '1');
        return joined;
    };
    for (int byte = 0; byte < 4; ++byte)
        EXPECT_EQ(value("raw" + std::to_string(byte), 8), std::stol(last[1 + byte])) << byte;
    for (int counter = 0; counter < 3; ++counter)
        EXPECT_EQ(value("block0_ctr" + std::to_string(counter), 16), std::stol(last[5 + counter]));

    std::filesystem::create_symlink(path("run.vcd"), path("planted.vcd"));
    const CliResult refused =
        RunCli({"--sim", "monitor", "--count", "1", "--vcd", path("planted.vcd")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "") << "no sample taken";
}

namespace {

// count bytes in the byte-list form the command line takes, each its own value.
std::string PatternBytes(std::size_t count) {
    // Seven is odd, so a run of 256 bytes takes on each value once, and n / 256 shifts the next
    // run by one: byte 0 is 00, byte 1 is 07, byte 256 is 01. A block that lands 256 bytes too far
    // thus does not match.
    std::string text;
    for (std::size_t n = 0; n < count; ++n) {
        static const char digits[] = "0123456789ABCDEF";
        const unsigned value = (n * 7 + n / 256) & 0xFF;
        text += {digits[value >> 4], digits[value & 15], ' '};
    }
    return text;
}

} // namespace

// What the board operations refuse is the command line's usage error: exit 2, the limit named,
// the board untouched.
TEST_F(CliTest, WhatTheOperationsRefuseIsAUsageErrorNamingTheLimit) {
    onBoard({"detect"});
    const std::string before = keptBoard();
    // The limits come from the size of one request, the range of a number, the rows given and the
    // board. 0.0004 Hz is 0.4 mHz and rounds to 0; 0x200 bytes from 0x1F00 would end at 0x2100,
    // past the EEPROM's end at 0x2000.
    const struct {
        std::vector<std::string> command;
        std::string said;
    } cases[] = {
        {{"request", "in", "0x3F", "0", "0", "5000"},
         "more than one request can read (4096 bytes)"},
        {{"request", "out", "0xA2", "0x10", "0x10", PatternBytes(5000)},
         "more than one request can write (4096 bytes)"},
        {{"counter", "frequency", "1e30"}, "is out of range"},
        {{"counter", "frequency", "0.0004"}, "rounds to 0 mHz"},
        {{"counter", "frequency", "-1"}, "is out of range"},
        {{"feature", "pwm", "200", "8", "3,50"}, "COUNT: 8 is not the number of rows given (1)"},
        {{"feature", "pwm", "200", "3"}, "COUNT: 3 is not the number of rows given (0)"},
        {{"feature", "pwm", "200", "1", "128,50"},
         "128 is out of range (0 to 31, the last of the board's 32 DIO bits)"},
        {{"feature", "map", "200", "1", "1,128"},
         "128 is out of range (0 to 31, the board's MAPMaxDstIdx)"},
        {{"eeprom", "write", "0x1FFF", "01 02"}, "go past the end of the EEPROM"},
        {{"eeprom", "read", "0x1F00", "0x200"}, "go past the end of the EEPROM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.command[1] + " " + c.command.back().substr(0, 20));
        const CliResult result = onBoard(c.command);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    }
    // The rows given are the count sent.
    const json sent = json::parse(onBoard({"--json", "feature", "pwm", "200", "1", "3,50"}).out);
    // C8 is 200, 03 and 32 are bit 3 at 50, zeros fill the seven channels not given, and the last
    // byte, 01, is the count.
    EXPECT_EQ(sent.at("bytes"), "C8 03 32 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
}

// A counter block beyond the board's (the simulated board has one) is refused naming its count:
// exit 2, with nothing but the descriptor read on the wire; the board's own block goes out.
TEST_F(CliTest, ACounterBlockTheBoardHasNotIsRefusedNamingItsCount) {
    const std::string pastOne =
        "counter block: 1 is out of range (0 to 0, the board's 1 counter block)";
    const struct {
        std::vector<std::string> command;
        std::string said;
    } cases[] = {
        {{"counter", "load", "1", "0", "3", "0x1234"}, pastOne},
        {{"counter", "mode", "1", "0", "3"}, pastOne},
        {{"counter", "frequency", "1000", "--block", "1"}, pastOne},
        // wValue carries 16 bits: cut to fit, this block would be block 0.
        {{"counter", "mode", "0x10000", "0", "3"},
         "counter block: 65536 is out of range (0 to 0, the board's 1 counter block)"},
        {{"counter", "mode", "0", "0", "3"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[1] + " " + c.command[2]);
        std::vector<std::string> traced{"--sim", "--trace", path("run.pcap")};
        traced.insert(traced.end(), c.command.begin(), c.command.end());
        const CliResult result = RunCli(traced);
        const std::string shown = RunCli({"trace", "show", path("run.pcap")}).out;
        // Enumeration is traced even in a refused run, so an empty text means that there is no
        // trace, and the later search for [counter_ would then pass without proving anything.
        ASSERT_NE(shown, "") << "the run is traced";
        // An empty text marks the case that must go through. It shows that the trace names a
        // counter request when one is sent, which gives its absence in the other cases a meaning.
        if (c.said.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(shown.find("[counter_mode]"), std::string::npos) << shown;
            continue;
        }
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.said + "\nnothing was sent"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(shown.find("[counter_"), std::string::npos) << shown;
    }
}

TEST_F(CliTest, LongEepromRangesAreWrittenVerifiedAndReadWhole) {
    // 5000 bytes are more than the 4096 of one request, so writing and reading have to be split
    // and joined again; the pattern shows a part that landed in the wrong place.
    const std::string bytes = PatternBytes(5000);
    const CliResult written = onBoard({"--json", "eeprom", "write", "0x0100", bytes});
    ASSERT_EQ(written.status, 0) << written.err;
    const json outcome = json::parse(written.out);
    EXPECT_EQ(outcome.at("written"), 5000);
    EXPECT_EQ(outcome.at("verified"), true);

    const CliResult read = onBoard({"--json", "eeprom", "read", "0x0100", "5000"});
    ASSERT_EQ(read.status, 0) << read.err;
    const json back = json::parse(read.out);
    EXPECT_EQ(back.at("received"), 5000);
    EXPECT_EQ(back.at("bytes").get<std::string>() + " ", bytes);

    const CliResult whole = onBoard({"--json", "eeprom", "read", "0", "8192"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string all = json::parse(whole.out).at("bytes");
    EXPECT_EQ(all.size(), 8192u * 3 - 1);
    // Address 0x100 begins at character 768, three for each byte before it. The pattern's final
    // space is left out of the comparison.
    EXPECT_EQ(all.substr(0x100 * 3, bytes.size() - 1), bytes.substr(0, bytes.size() - 1));
}

TEST_F(CliTest, TheVcdFileIsOpenedOnlyOnceTheMonitorRunsAndAFailedWriteEndsItWithExit1) {
    write("a.vcd", "$date\n   kept\n$end\n");
    const CliResult refused =
        RunCli({"--sim", "--sim-boards", "2", "monitor", "--vcd", path("a.vcd")});
    EXPECT_EQ(refused.status, 2) << refused.err;
    std::ifstream kept(path("a.vcd"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "$date\n   kept\n$end\n");

    // A file size limit of 8 KiB: the dump's header fits, the samples do not.
    const std::string command = "ulimit -f 8; exec " + std::string(TREVALON_CLI) +
                                " --sim monitor --dio --counters --interval 1 --count 3000 --vcd " +
                                path("cut.vcd") + " >/dev/null 2>" + path("err.txt");
    const int status = std::system(("sh -c '" + command + "'").c_str());
    // A write past the limit raises SIGXFSZ, which by default kills the process. The program must
    // get past that and end by itself with status 1, so a death by signal fails the test.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(path("err.txt"));
    const std::string said(std::istreambuf_iterator<char>(err), {});
    EXPECT_NE(said.find("Cannot write " + path("cut.vcd") + ": File too large"), std::string::npos)
        << said;
}

TEST(CliOutputTest, AnOutputThatCannotBeWrittenEndsWithExit1) {
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"--sim", "def", "read"},
             {"--sim", "pnp"},
             {"--sim", "--json", "detect"},
             {"--sim", "eeprom", "dump", "user"},
             {"--sim", "list"},
             {"--sim", "eeprom", "--help"},
         }) {
        SCOPED_TRACE(command[1] + " " + command.back());
        // Writes to /dev/full fail as on a full disk. A short output can stay in a buffer until
        // the program flushes it, so the failure may appear only at the very end, after the
        // command has done its work.
        const CliResult result = RunCli(command, {}, "/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("trevalon-cli: the output could not be written"),
                  std::string::npos)
            << result.err;
    }
}

// A file size limit stands for a full disk: the trace stops being written part way.
TEST_F(CliTest, ATraceThatCannotBeWrittenEndsWithExit1) {
    // The empty trap ignores SIGXFSZ, and an ignored signal stays ignored across exec, so the
    // write fails with an error instead of killing the process. Changing folder first lets the
    // message name the trace as plain run.pcap.
    const std::string shell = "cd '" + folder_.string() +
                              "' && trap '' XFSZ && ulimit -f 1 && exec '" + TREVALON_CLI +
                              "' --sim --trace run.pcap eeprom read 0 2000 > /dev/null 2> err.txt";
    const int status = std::system(shell.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(path("err.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}),
              "trevalon-cli: --trace: the trace could no longer be written: run.pcap: File too "
              "large\n");
}

TEST_F(CliTest, AnOutputFileIsMadeOnlyOnceTheCommandRunsAndOnlyOverItsOwnKind) {
    const auto bytesOf = [&](const std::string& name) {
        std::ifstream file(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    ASSERT_EQ(RunCli({"--sim", "--trace", path("keep.pcap"), "pnp"}).status, 0);
    const std::string kept = bytesOf("keep.pcap");
    // 24 bytes is the file header of a capture; only with transfers after it does keeping the file
    // unchanged mean something.
    ASSERT_GT(kept.size(), 24u) << "more than a capture's header";

    // Three refusals for different reasons follow: no board picked of two, a board number that is
    // not there, and an argument that is not a number. None of them may empty the existing
    // capture.
    const CliResult twoBoards =
        RunCli({"--sim", "--sim-boards", "2", "--trace", path("keep.pcap"), "detect"});
    EXPECT_EQ(twoBoards.status, 2);
    const CliResult noBoard =
        RunCli({"--sim", "--board", "3", "--trace", path("keep.pcap"), "eeprom", "read", "0"});
    EXPECT_EQ(noBoard.status, 2);
    EXPECT_EQ(RunCli({"--sim", "--trace", path("keep.pcap"), "eeprom", "read", "G"}).status, 2);
    EXPECT_TRUE(bytesOf("keep.pcap") == kept) << "a usage error left the trace as it was";

    write("def.json", "{\"descriptor\": {}}\n");
    const CliResult otherKind = RunCli({"--sim", "--trace", path("def.json"), "detect"});
    EXPECT_EQ(otherKind.status, 2);
    EXPECT_EQ(otherKind.out, "") << "nothing was sent";
    EXPECT_NE(otherKind.err.find("it holds JSON, not a capture; it is kept"), std::string::npos)
        << otherKind.err;
    EXPECT_EQ(bytesOf("def.json"), "{\"descriptor\": {}}\n");

    ASSERT_EQ(RunCli({"--sim", "--trace", path("list.pcap"), "list"}).status, 0);
    EXPECT_EQ(RunCli({"trace", "show", path("list.pcap")}).status, 0) << "list makes its trace";

    // --force lifts the check of the file's kind, and the same path is written over, so the JSON
    // that was there is gone.
    const CliResult forced = RunCli({"--sim", "--force", "--trace", path("def.json"), "detect"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(RunCli({"trace", "show", path("def.json")}).status, 0) << "now a capture";
}

TEST_F(CliTest, ACutTraceShowsWhatItHoldsAndSaysItEndsEarly) {
    ASSERT_EQ(RunCli({"--sim", "--trace", path("run.pcap"), "pnp"}).status, 0);
    const CliResult whole = RunCli({"trace", "show", path("run.pcap")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The enumeration's four transfers, then the descriptor's two reads.
    ASSERT_EQ(CliProcess::LineCount(whole.out), 6u) << whole.out;
    std::string bytes;
    {
        std::ifstream file(path("run.pcap"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    // The descriptor's second read cut in the middle, as a kill leaves it.
    {
        std::ofstream cut(path("cut.pcap"), std::ios::binary);
        // The last reply carries 14 bytes of data, so dropping 10 ends the file inside that
        // record. The record of its request, written before it, stays whole, which is why the
        // transfer is still listed.
        cut << bytes.substr(0, bytes.size() - 10);
    }
    const CliResult shown = RunCli({"trace", "show", path("cut.pcap")});
    EXPECT_EQ(shown.status, 0);
    const std::size_t firstEnd = whole.out.find('\n') + 1;
    EXPECT_EQ(shown.out.substr(0, firstEnd), whole.out.substr(0, firstEnd));
    EXPECT_NE(
        shown.out.find("request 3F  value 0000  index 0000  length 14  status none", firstEnd),
        std::string::npos)
        << "the transfer under way when the file was cut\n"
        << shown.out;
    // A cut trace is shown with status 0 and a warning on standard error, so a script that must
    // tell it from a whole one has to look at that text, or at complete in the JSON form.
    EXPECT_NE(shown.err.find("the trace ends early"), std::string::npos) << shown.err;

    const json document = json::parse(RunCli({"--json", "trace", "show", path("cut.pcap")}).out);
    EXPECT_EQ(document.at("complete"), false);
    ASSERT_GE(document.at("transfers").size(), 5u);
    json first = document.at("transfers")[4]; // the descriptor's first read, after enumeration
    EXPECT_TRUE(first.at("time_s").is_number());
    // The time depends on the run; its type has been checked, and it is taken out so that the
    // other members can be compared as a whole.
    first.erase("time_s");
    EXPECT_EQ(first, (json{{"board", "1.2"},
                           {"direction", "IN"},
                           {"request", 0x3F},
                           {"value", 0},
                           {"index", 0},
                           {"length", 1},
                           {"status", "0"},
                           {"data", "0D"},
                           {"name", "pnp_descriptor_read"}}));

    // Unlike a cut capture, a file that was never one is a usage error and gives no output.
    write("not.pcap", "not a capture at all\n");
    const CliResult notATrace = RunCli({"trace", "show", path("not.pcap")});
    EXPECT_EQ(notATrace.status, 2);
    EXPECT_EQ(notATrace.out, "");
}
