// trevalon-cli as a script runs it: a process of its own on the simulated board, its output
// and exit status checked.

#include "CliProcess.h"

#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

const std::string kReport = "[8032] USB-DIO-32 [8032]\nTrevalon detected\n"
                            "01 Counter Blocks and 04 DIO Bytes\n";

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
        folder_ = std::filesystem::temp_directory_path() /
                  ("trevalon-cli-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // A command on the board that stays plugged in.
    CliResult onBoard(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--board-state", path("board.json")});
        return RunCli(arguments);
    }
    // The board's kept EEPROM and RAM record.
    std::string keptBoard() {
        std::ifstream file(path("board.json"));
        const json state = json::parse(file);
        return state.at("eeprom").dump() + state.at("defImage").dump();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name)) << text;
    }

    std::filesystem::path folder_;
};

} // namespace

TEST(CliCommandTest, PlainOutputIsWhatTheWindowShows) {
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
        {{"--sim", "eeprom", "write", "0x10", "3C 1FF"}, 0, "0x0010 < 3C\n0x0011 < FF\n"},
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
    result = RunCli({"--sim", "--sim-boards", "2", "eeprom", "read", "0"});
    EXPECT_EQ(result.err, "trevalon-cli: several boards are attached; pick one with --board N:\n"
                          "  0  8032  USB-DIO-32  simulated\n"
                          "  1  8032  USB-DIO-32  simulated\n"
                          "nothing was sent\n");
}

TEST(CliCommandTest, JsonGivesEveryValueByName) {
    const json detect = json::parse(RunCli({"--sim", "--json", "detect"}).out);
    EXPECT_EQ(detect.at("compatible"), true);
    EXPECT_EQ(detect.at("productId"), 0x8032);
    EXPECT_EQ(detect.at("identity"), "03 01 03");
    EXPECT_EQ(detect.at("dioByteCount"), 4);
    EXPECT_EQ(detect.at("report").size(), 3u);

    const json read = json::parse(
        RunCli({"--sim", "--json", "request", "in", "0xA2", "0x1E00", "0x1E00", "4"}).out);
    EXPECT_EQ(read.at("bytes"), "00 01 02 03");
    EXPECT_EQ(read.at("received"), 4);

    const json pnp = json::parse(RunCli({"--sim", "--json", "pnp"}).out);
    EXPECT_EQ(pnp.at("DIOBytes"), 4);
    EXPECT_EQ(pnp.at("MAPMaxOps"), 32);

    const json frequency =
        json::parse(RunCli({"--sim", "--json", "counter", "frequency", "1000"}).out);
    EXPECT_EQ(frequency.at("actualHz"), 999.928);

    EXPECT_EQ(json::parse(RunCli({"--sim", "--json", "feature", "deb", "0x0A", "16"}).out),
              (json{{"feature", "deb"}, {"bytes", "0A 10"}}));
    EXPECT_EQ(json::parse(RunCli({"--sim", "--json", "feature", "tick", "0xFB4F"}).out),
              (json{{"feature", "tick"}, {"value", 0xFB4F}}));

    const json boards = json::parse(RunCli({"--sim", "--sim-boards", "2", "--json", "list"}).out);
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[1].at("index"), 1);
    EXPECT_EQ(boards[1].at("name"), "USB-DIO-32");
}

TEST(CliCommandTest, HelpDescribesEveryCommandWithAnExample) {
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"list", "detect", "request", "eeprom", "pnp", "def", "wdg", "setup",
                                "feature", "monitor", "counter", "trace"})
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"request", "in"},
                                               {"eeprom", "write"},
                                               {"def", "write"},
                                               {"feature", "pwm"},
                                               {"monitor"},
                                               {"counter", "load"}}) {
        std::vector<std::string> arguments = command;
        arguments.push_back("--help");
        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("Example: trevalon-cli"), std::string::npos) << command[0];
    }
}

TEST_F(CliTest, DefReadThenWriteChangesNoByteOfTheBoard) {
    const CliResult read = onBoard({"def", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    write("def.json", read.out);
    const std::string before = keptBoard();
    const CliResult written = onBoard({"def", "write", path("def.json")});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    EXPECT_EQ(written.out.substr(0, 8), "0x0000: ") << "the image's hex dump";

    const CliResult wdg = onBoard({"wdg", "read"});
    write("wdg.json", wdg.out);
    ASSERT_EQ(onBoard({"wdg", "write", path("wdg.json")}).status, 0);
    EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
}

TEST_F(CliTest, AnEditWrittenAndStoredIsReadInTheNextRun) {
    json record = json::parse(onBoard({"def", "read"}).out);
    record["globalTickEdit"] = "FB40";
    record["PwmRows"][2]["InvertCheck"] = true;
    record["DefDioEdits"][0] = "A5";
    write("def.json", record.dump());
    ASSERT_EQ(onBoard({"def", "write", path("def.json")}).status, 0);
    ASSERT_EQ(onBoard({"setup", "store"}).status, 0);

    const json again = json::parse(onBoard({"def", "read"}).out);
    EXPECT_EQ(again, record);
    const CliResult stored = onBoard({"eeprom", "dump", "def"});
    EXPECT_EQ(stored.out.substr(0, 20), "0x1F00: 8C 01 40 FB ") << "the stored table";
}

TEST_F(CliTest, EveryRefusalSendsNothing) {
    const json record = json::parse(onBoard({"def", "read"}).out);
    const auto edited = [&](const std::function<void(json&)>& edit) {
        json file = record;
        edit(file);
        return file.dump();
    };
    const struct {
        const char* refusal;
        std::string file;
        std::string said;
    } files[] = {
        {"out of range", edited([](json& f) { f["latchEdit"] = "100"; }),
         "latchEdit: 100 is out of range (0 to FF hex)"},
        {"bit 7 is the invert flag", edited([](json& f) { f["PwmRows"][0]["LeftEdit"] = "128"; }),
         "PwmRows[0].LeftEdit: 128 is out of range (0 to 127)"},
        {"not a number", edited([](json& f) { f["DefCtrRows"][0][1]["LoadEdit"] = "G1"; }),
         "DefCtrRows[0][1].LoadEdit: G1 is not a hex number"},
        {"another board", edited([](json& f) { f["descriptor"]["DIOBytes"] = 3; }),
         "descriptor.DIOBytes is 3, the board's is 4"},
        {"rows of another board", edited([](json& f) { f["MapRows"].erase(0); }),
         "MapRows must hold 32 entries"},
        {"a field missing", edited([](json& f) { f.erase("wdgSecondsEdit"); }),
         "wdgSecondsEdit is missing"},
        {"a field unknown", edited([](json& f) { f["globalTick"] = "0"; }),
         "globalTick is not a field of the record"},
        {"not JSON", "{", "is not JSON"},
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
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"def", "write", folder_.string()}, // not a regular file
             {"eeprom", "write", "0x10", "3G"},
             {"eeprom", "write", "0x1FFF", "01 02"},
             {"--board", "1", "eeprom", "write", "0x10", "01"},
             {"feature", "latch", "256"},
             {"request", "out", "0xA2", "0x10", "0x10000", "01"},
         }) {
        SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
        const CliResult result = onBoard(command);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_TRUE(keptBoard() == before) << "the board's EEPROM or RAM record changed";
    }
}

TEST(CliMonitorTest, SamplesAsCsvAndAsJsonLines) {
    const CliResult csv = RunCli({"--sim", "monitor", "--count", "5", "--interval", "1"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> lines;
    std::stringstream stream(csv.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ms,dio,block0");
    long previous = -1;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        SCOPED_TRACE(lines[n]);
        const std::size_t comma = lines[n].find(',');
        const long ms = std::stol(lines[n].substr(0, comma));
        // A sample late on a loaded machine may share its millisecond with the next.
        EXPECT_GE(ms, previous);
        previous = ms;
        // Four DIO bytes, highest first, then block 0's three counters.
        EXPECT_EQ(lines[n].size() - comma, std::string(",00 0F A5 FE,0000 0000 0000").size());
    }

    const CliResult jsonLines = RunCli({"--sim", "--json", "monitor", "--latched", "--debounced",
                                        "--count", "2", "--interval", "1"});
    ASSERT_EQ(CliProcess::LineCount(jsonLines.out), 2u);
    const json first = json::parse(jsonLines.out.substr(0, jsonLines.out.find('\n')));
    EXPECT_TRUE(first.at("ms").is_number_unsigned());
    EXPECT_EQ(first.at("latched_low").get<std::string>().size(), 11u);
    EXPECT_TRUE(first.contains("debounced"));
    EXPECT_FALSE(first.contains("dio"));
}

TEST_F(CliTest, CtrlCEndsTheMonitorWithEverySampleKept) {
    CliProcess monitor({"--board-state", path("board.json"), "--json", "monitor", "--counters",
                        "--interval", "2"});
    ASSERT_TRUE(monitor.waitForLines(5));
    monitor.signal(SIGINT);
    EXPECT_EQ(monitor.finish(), 0) << monitor.err;
    ASSERT_FALSE(monitor.out.empty());
    EXPECT_EQ(monitor.out.back(), '\n') << "no sample cut in half";
    std::stringstream stream(monitor.out);
    for (std::string line; std::getline(stream, line);)
        EXPECT_TRUE(json::parse(line).contains("counters")) << line;
    EXPECT_TRUE(std::filesystem::exists(path("board.json"))) << "the board's state is saved";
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
    const std::string descriptorRead = "1.2  IN   request 3F  value 0000  index 0000  length 14  "
                                       "status 0  data 0D 05 02 02 01 04 01 02 FF FF 08 20 1F 1F";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "1.2  IN   request 06  value 0300  index 0000  length 255  status 0  "
                  "data 04 03 09 04",
                  "1.2  IN   request 06  value 0302  index 0409  length 255  status 0  "
                  "data 16 03 55 00 53 00 42 00 2D 00 44 00 49 00 4F 00 2D 00 33 00 32 00",
                  "1.2  IN   request 3F  value 0000  index 0000  length 1  status 0  data 0D",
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

TEST_F(CliTest, TheMonitorRecordsAValueChangeDumpAsWell) {
    const CliResult monitor = RunCli({"--sim", "monitor", "--dio", "--counters", "--count", "5",
                                      "--interval", "1", "--vcd", path("run.vcd")});
    ASSERT_EQ(monitor.status, 0) << monitor.err;
    EXPECT_EQ(CliProcess::LineCount(monitor.out), 6u) << "the samples still go to the output";
    std::ifstream file(path("run.vcd"));
    std::size_t variables = 0, times = 0;
    bool definitions = false;
    for (std::string line; std::getline(file, line);) {
        variables += line.rfind("$var wire 1 ", 0) == 0;
        times += !line.empty() && line[0] == '#';
        definitions = definitions || line.rfind("$enddefinitions", 0) == 0;
    }
    EXPECT_TRUE(definitions);
    // Every bit of the five DIO groups (those not read stay x) and of the three counters.
    EXPECT_EQ(variables, 5u * 4 * 8 + 3u * 16);
    EXPECT_GE(times, 2u) << "the first sample and the dump's end";

    std::filesystem::create_symlink(path("run.vcd"), path("planted.vcd"));
    const CliResult refused =
        RunCli({"--sim", "monitor", "--count", "1", "--vcd", path("planted.vcd")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "") << "no sample taken";
}
