// The simulated board's state kept in a file between two runs.

#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"
#include "files/FileLock.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vendor = device::vendor;
namespace fs = std::filesystem;
using device::sim::BoardStateError;
using device::sim::FirmwareModel;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A board changed in every part of what it keeps, each through the board's own requests
// where it has one.
void ChangeEveryPart(FirmwareModel& board) {
    // Differs from the factory identity, 03 01 03, so a restore that skipped it would be noticed.
    board.setIdentity({0x02, 0x00, 0x01});
    // The first and last bytes of the EEPROM: 256 rows of 32 bytes make 8192, so the last address
    // is 0x1FFF. A restore that lost either end would show here.
    board.setEepromByte(0x0000, 0x12);
    board.setEepromByte(0x1FFF, 0x34);
    // Address 0x1E05 lies in row 0xF0 at offset 5, where the factory state holds 05.
    ASSERT_EQ(board.controlOut({vendor::EepromRequest, 0x1E05, 0x1E05}, Bytes{0xAB}),
              device::result::Success);

    // Starting from the board's own image keeps its length, which the request and the restore
    // expect. The pattern runs 1, 8, 15 and so on, and repeats a value only after 256 bytes, so a
    // shifted image does not compare equal.
    Bytes image = board.defImage();
    for (std::size_t n = 0; n < image.size(); ++n)
        image[n] = static_cast<std::uint8_t>(n * 7 + 1);
    ASSERT_EQ(board.controlOut({vendor::DefRequest, 0, vendor::DefImageIndex}, image),
              device::result::Success);

    // Five different values, so that bytes stored in the wrong order show when they are read back.
    ASSERT_EQ(
        board.controlOut({vendor::DioConfigRequest, 0, 0}, Bytes{0x11, 0x22, 0x33, 0x44, 0x05}),
        device::result::Success);

    // Counter 0 a rate generator from 1000; counter 1 stopped by a control word alone.
    ASSERT_EQ(
        board.controlOut({vendor::CounterModeLoadRequest, 0, 0x0034 << 8 | 0}, Bytes{0xE8, 0x03}),
        device::result::Success);
    // The last field carries the control word in its high byte and the counter number in its low
    // one: 0x0070 << 8 | 1 is 0x7001. There are no data bytes here, unlike the load above, whose
    // E8 03 is 0x03E8, or 1000, low byte first.
    ASSERT_EQ(board.controlOut({vendor::CounterModeRequest, 0, 0x0070 << 8 | 1}, {}),
              device::result::Success);
}

// The state of an untouched board, parsed so that a test can look at single entries or spoil one
// and write it out again.
json FactoryFile() {
    const FirmwareModel board;
    return json::parse(device::sim::BoardStateText(board));
}

// Runs the action and gives the text of its refusal. An action that passes gives a text no case
// looks for, so the search fails and the output says why. Exceptions of other types are not
// caught.
std::string Message(const std::function<void()>& action) {
    try {
        action();
    } catch (const BoardStateError& error) {
        return error.what();
    }
    return "(nothing refused)";
}

// Gives each test a folder of its own, an untouched board and the factory state to compare with,
// so that no state file passes from one test to another.
class BoardStateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the six X, so this has to be an array that can be
        // changed and not a pointer to a literal.
        char folder[] = "/tmp/board-state-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        // Taken over after the folder exists, since the assertion above leaves SetUp on failure.
        folder_ = folder;
    }
    // Removes the folder with whatever the test left in it: state files, links, pipes and folders.
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    FirmwareModel board_;
    // Comes from a board of its own, so it stays the factory state however board_ is changed.
    const FirmwareModel::State factory_ = FirmwareModel().state();
};

} // namespace

TEST(BoardState, EveryPartTheBoardKeepsComesBackInAFreshBoard) {
    FirmwareModel changed;
    ChangeEveryPart(changed);
    // A copy taken before saving, so the comparison also covers what the text may have lost.
    const FirmwareModel::State kept = changed.state();
    // Without this a restore that did nothing could pass, if the changes had not taken hold.
    ASSERT_NE(kept, FirmwareModel().state());

    FirmwareModel fresh;
    device::sim::RestoreBoardState(fresh, device::sim::BoardStateText(changed));
    EXPECT_EQ(fresh.state(), kept);

    // The board answers from what it took up.
    Bytes byte(1);
    std::uint32_t received = 0;
    ASSERT_EQ(fresh.controlIn({vendor::EepromRequest, 0x1E05, 0x1E05}, byte, received),
              device::result::Success);
    EXPECT_EQ(byte[0], 0xAB);
    // Zeros before the request, so the values compared below must have come from the board.
    Bytes dioConfig(5);
    ASSERT_EQ(fresh.controlIn({vendor::DioConfigRequest, 0, 0}, dioConfig, received),
              device::result::Success);
    EXPECT_EQ(dioConfig, (Bytes{0x11, 0x22, 0x33, 0x44, 0x05}));
    // The record is compared as well as the state, to show that the board works from the image it
    // took up.
    EXPECT_EQ(fresh.defRecord(), changed.defRecord());
}

TEST(BoardState, TheFileIsVersionedAndNamesItsBoard) {
    const json file = FactoryFile();
    EXPECT_EQ(file["format"], "trevalon-simulated-board");
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["board"], (json{{"productId", "8032"}, {"dioBytes", 4}, {"counterBlocks", 1}}));
    EXPECT_EQ(file["identity"], "03 01 03");
    // One row for each 32 bytes. Row 0xF0 starts at 0xF0 * 32 = 0x1E00.
    EXPECT_EQ(file["eeprom"].size(), 256u);
    EXPECT_EQ(file["eeprom"][0xF0], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 "
                                    "14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"); // the USER area
    EXPECT_EQ(file["counters"][0],
              (json{{"mode", 3}, {"count", 11059}, {"state", "counting"}, {"reading", 0}}));
}

TEST(BoardState, AStateThatIsNotOneOfThisBoardIsRefusedAndChangesNothing) {
    // Each text made here is a valid factory file with a single change, so the refusal can have no
    // other cause. The file is built anew on each call, and no edit reaches the next case.
    const auto edited = [](const std::function<void(json&)>& edit) {
        json file = FactoryFile();
        edit(file);
        return file.dump();
    };
    // says is a part of the message, not the whole. Several values sit just past a limit: a mask
    // of 256 where 255 is the highest, a count of 65537 after 65536, a reading of 65536 after
    // 65535. The product id 32818 equals 0x8032, the right board, and is still refused because it
    // is a number and not text.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty", "", "not JSON"},
        {"cut short", FactoryFile().dump().substr(0, 500), "not JSON"},
        {"a list", "[1, 2]", "not a simulated board's state"},
        {"deeply nested", std::string(100000, '[') + std::string(100000, ']'),
         "it nests deeper than 64 levels"},
        {"a deeply nested version",
         "{\"format\": \"trevalon-simulated-board\", \"version\": " + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "it nests deeper than 64 levels"},
        {"a long version", edited([](json& f) { f["version"] = std::string(100000, '9'); }),
         "its version is \"9999999999999999999999999999999999999999...; this program reads "
         "version 1"},
        {"other boards not a list", edited([](json& f) { f["otherBoards"] = 1; }),
         "\"otherBoards\" is not a list"},
        {"another format", edited([](json& f) { f["format"] = "settings"; }),
         "not a simulated board's state"},
        {"a later version", edited([](json& f) { f["version"] = 2; }), "version is 2"},
        {"another product", edited([](json& f) { f["board"]["productId"] = "8033"; }),
         "another board"},
        {"other DIO bytes", edited([](json& f) { f["board"]["dioBytes"] = 5; }), "another board"},
        {"a product id in decimal", edited([](json& f) { f["board"]["productId"] = 32818; }),
         "\"productId\" is not four hex digits"},
        {"no EEPROM", edited([](json& f) { f.erase("eeprom"); }), "\"eeprom\" is missing"},
        {"an EEPROM row short", edited([](json& f) { f["eeprom"][3] = "FF FF"; }),
         "\"eeprom\" does not hold 32 bytes"},
        {"an EEPROM row missing", edited([](json& f) { f["eeprom"].erase(255); }),
         "\"eeprom\" is not a list of 256 rows"},
        {"an EEPROM row of numbers", edited([](json& f) {
             // A row must be text, so a list of numbers is refused even though each number would
             // fit in a byte.
             f["eeprom"][0] = json::array({1, 2});
         }),
         "\"eeprom\" is not a text of hex bytes"},
        {"a byte not hex", edited([](json& f) { f["identity"] = "03 0G 03"; }),
         "\"identity\" is not a text of hex bytes"},
        {"bytes run together", edited([](json& f) { f["identity"] = "03,01,03"; }),
         "\"identity\" is not a text of hex bytes"},
        {"a DEF image of another length",
         edited([](json& f) { f["defImage"] = f["defImage"].get<std::string>() + " 00"; }),
         "\"defImage\" does not hold"},
        {"DIO outputs too few", edited([](json& f) { f["dioOutputs"] = "00 00 00"; }),
         "\"dioOutputs\" does not hold 4 bytes"},
        {"a mask past a byte", edited([](json& f) { f["dioOutputMask"] = 256; }),
         "\"dioOutputMask\" is not a whole number from 0 to 255"},
        {"a negative mask", edited([](json& f) { f["dioOutputMask"] = -1; }), "\"dioOutputMask\""},
        {"a mask as text", edited([](json& f) { f["dioOutputMask"] = "0"; }), "\"dioOutputMask\""},
        {"a counter missing", edited([](json& f) { f["counters"].erase(2); }),
         "\"counters\" is not a list of 3 counters"},
        {"mode 6", edited([](json& f) { f["counters"][1]["mode"] = 6; }), "\"mode\""},
        {"count 0", edited([](json& f) { f["counters"][1]["count"] = 0; }), "\"count\" is 0"},
        {"count past 65536", edited([](json& f) { f["counters"][1]["count"] = 65537; }),
         "\"count\""},
        {"a reading past 16 bits", edited([](json& f) { f["counters"][0]["reading"] = 65536; }),
         "\"reading\""},
        {"an unknown counter state", edited([](json& f) { f["counters"][0]["state"] = "stopped"; }),
         "\"state\" is none of the three"},
    };
    const FirmwareModel::State factory = FirmwareModel().state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new board for each case, so that a change left by one refusal cannot be hidden or
        // repeated by the next.
        FirmwareModel board;
        // The second call, after the stream operator, runs when the check has failed, to print the
        // message that was received.
        EXPECT_NE(Message([&] { device::sim::RestoreBoardState(board, c.text); }).find(c.says),
                  std::string::npos)
            << Message([&] { device::sim::RestoreBoardState(board, c.text); });
        // A refusal must come before the first part is taken up, otherwise the board would be half
        // restored.
        EXPECT_EQ(board.state(), factory);
    }
}

TEST_F(BoardStateFileTest, SavedThenLoadedTheStateIsWholeAndNoTemporaryFileStays) {
    ChangeEveryPart(board_);
    const fs::path file = folder_ / "board.json";
    device::sim::SaveBoardStateFile(board_, file);
    // One entry means that the save left neither a temporary nor a lock file beside the state.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    FirmwareModel next;
    EXPECT_TRUE(device::sim::LoadBoardStateFile(next, file));
    EXPECT_EQ(next.state(), board_.state());
}

TEST_F(BoardStateFileTest, WithoutAFileTheBoardKeepsItsFactoryState) {
    // A missing file is a normal first start: the answer is false and nothing is thrown.
    EXPECT_FALSE(device::sim::LoadBoardStateFile(board_, folder_ / "none.json"));
    EXPECT_EQ(board_.state(), factory_);
}

TEST_F(BoardStateFileTest, ALinkAFolderASocketOrAnOversizedFileIsRefusedWithoutWaiting) {
    // The link leads to a state that could be loaded, so it is refused for being a link and not
    // for its content.
    const fs::path valid = folder_ / "valid.json";
    device::sim::SaveBoardStateFile(FirmwareModel(), valid);
    fs::create_symlink(valid, folder_ / "link.json");
    fs::create_directory(folder_ / "folder.json");
    // Nobody writes to this pipe. A plain blocking open for reading would wait here without end.
    ASSERT_EQ(::mkfifo((folder_ / "fifo.json").c_str(), 0600), 0);
    // A valid state padded past the bound.
    std::ofstream(folder_ / "large.json") << device::sim::BoardStateText(FirmwareModel())
                                          << std::string(device::sim::MaxBoardStateFileBytes, ' ');
    // The one case whose file may be read, so its refusal comes from the parser and carries the
    // file's name.
    std::ofstream(folder_ / "bad.json") << "{";

    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"link.json", "is a symbolic link"},
        {"folder.json", "is not a plain file"},
        {"fifo.json", "is not a plain file"},
        {"large.json", "is larger than a board's state can be"},
        {"bad.json", "bad.json cannot be taken up: it is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string says =
            Message([&] { device::sim::LoadBoardStateFile(board_, folder_ / c.name); });
        EXPECT_NE(says.find(c.says), std::string::npos) << says;
        // The same board goes through all five cases, so it has to be in its factory state after
        // each of them.
        EXPECT_EQ(board_.state(), factory_);
    }
}

TEST_F(BoardStateFileTest, ASaveRefusesALinkPlantedAtTheNameAndLeavesItsTargetAlone) {
    // Holds text that is no state, so a write through the link would be seen at once.
    const fs::path target = folder_ / "target";
    std::ofstream(target) << "untouched";
    const fs::path file = folder_ / "board.json";
    fs::create_symlink(target, file);

    EXPECT_NE(Message([&] {
                  device::sim::SaveBoardStateFile(board_, file);
              }).find("board.json: it is a symbolic link"),
              std::string::npos);
    // Two ways of going wrong are covered: replacing the link with a plain file, and writing
    // through it into the target.
    EXPECT_TRUE(fs::is_symlink(file));
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "untouched");
}

TEST_F(BoardStateFileTest, ASaveThatCannotWriteSaysWhereAndLeavesNothingBehind) {
    const std::string says = Message(
        [&] { device::sim::SaveBoardStateFile(board_, folder_ / "missing" / "board.json"); });
    // The separator is put in the platform's form, because the message shows the path that way.
    EXPECT_NE(says.find(fs::path("missing/board.json").make_preferred().string()),
              std::string::npos)
        << says;

    // A folder in the file's place is refused before anything is written.
    fs::create_directory(folder_ / "taken");
    // With something inside, the folder is not an empty one that could simply be put out of the
    // way.
    fs::create_directory(folder_ / "taken" / "inside");
    EXPECT_NE(Message([&] { device::sim::SaveBoardStateFile(board_, folder_ / "taken"); })
                  .find("cannot save the board's state: Cannot write " +
                        (folder_ / "taken").string() + ": it is not a plain file"),
              std::string::npos);
    // The one entry is "taken": the missing folder was not created, and no temporary file stayed
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(BoardStateFileTest, AProgramOnAStateThatCannotBeTakenUpDoesNotRunAndKeepsTheFile) {
    const fs::path file = folder_ / "board.json";
    // The format is right and the version is not, so the file is recognised and still cannot be
    // taken up.
    std::ofstream(file) << "{\"format\": \"trevalon-simulated-board\", \"version\": 9}";
    bool ran = false;
    // Status 2 stands for a state that cannot be used. The body would have returned 0, so the two
    // cannot be confused.
    EXPECT_EQ(device::sim::RunWithBoardState(board_, file, "test",
                                             [&] {
                                                 ran = true;
                                                 return 0;
                                             }),
              2);
    EXPECT_FALSE(ran);
    std::ifstream kept(file);
    // Compared byte for byte: the file must not be replaced by the factory state of the board that
    // failed to load it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "{\"format\": \"trevalon-simulated-board\", \"version\": 9}");
}

TEST_F(BoardStateFileTest, AProgramRunsOnTheKeptStateAndItsChangesAreSaved) {
    const fs::path file = folder_ / "board.json";
    // Each call builds its own board, so a byte can get from one call to the next through the file
    // alone. The body returns what it found before writing, and that comes back as the run's
    // status.
    const auto writeByte = [&](std::uint8_t value) {
        FirmwareModel board;
        return device::sim::RunWithBoardState(board, file, "test", [&] {
            const std::uint8_t before = board.eepromByte(0x0100);
            board.setEepromByte(0x0100, value);
            return before;
        });
    };
    EXPECT_EQ(writeByte(0x5A), 0xFF); // the factory state: erased
    // The first run ended with status 0xFF and its byte is here all the same, so a status other
    // than 0 does not stop the save.
    EXPECT_EQ(writeByte(0x00), 0x5A);
    EXPECT_EQ(writeByte(0x00), 0x00);
}

// ---- Several boards, and runs that share one file ----

TEST(BoardState, EveryBoardOfTheBusIsKeptAndBoardsBeyondARunStayAsTheyWere) {
    FirmwareModel first, second, third;
    // Each board has a different byte at the same address, so a mixed-up order would be noticed.
    first.setEepromByte(0x20, 0x11);
    second.setEepromByte(0x20, 0xAA);
    third.setEepromByte(0x20, 0x33);
    const FirmwareModel* const all[] = {&first, &second, &third};
    const std::string text = device::sim::BoardStateText(all);
    // The first board's state stands at the top of the file and the others in this list, so three
    // boards give two entries.
    EXPECT_EQ(json::parse(text)["otherBoards"].size(), 2u);

    FirmwareModel two[2];
    FirmwareModel* const run[] = {&two[0], &two[1]};
    // The file has three boards and the run two. The entry that found no board comes back as text,
    // for the caller to hand over when it saves.
    const std::vector<std::string> later = device::sim::RestoreBoardState(run, text);
    EXPECT_EQ(two[0].eepromByte(0x20), 0x11);
    EXPECT_EQ(two[1].eepromByte(0x20), 0xAA);
    ASSERT_EQ(later.size(), 1u);
    // Written back with the board this run did not have, that board is as it was.
    two[1].setEepromByte(0x21, 0xBB);
    // Only the boards of the run are passed here. The third comes from later, and if that were
    // left out its state would be gone from the file.
    const FirmwareModel* const written[] = {&two[0], &two[1]};
    FirmwareModel again[3];
    FirmwareModel* const next[] = {&again[0], &again[1], &again[2]};
    // Three boards now meet three entries, so nothing is left over and the list is empty.
    EXPECT_TRUE(
        device::sim::RestoreBoardState(next, device::sim::BoardStateText(written, later)).empty());
    EXPECT_EQ(again[1].eepromByte(0x21), 0xBB);
    EXPECT_EQ(again[2].state(), third.state());

    // A file of one board: a second board of the run starts from its factory state.
    FirmwareModel fromOne[2];
    FirmwareModel* const grown[] = {&fromOne[0], &fromOne[1]};
    device::sim::RestoreBoardState(grown, device::sim::BoardStateText(first));
    EXPECT_EQ(fromOne[0].state(), first.state());
    EXPECT_EQ(fromOne[1].state(), FirmwareModel().state());

    // A later board that cannot take its entry leaves every board as it was.
    json broken = json::parse(text);
    // The list starts with the second board. Boards are counted from 0, so the message calls it
    // board 1.
    broken["otherBoards"][0]["dioOutputs"] = "00";
    FirmwareModel untouched[3];
    FirmwareModel* const refused[] = {&untouched[0], &untouched[1], &untouched[2]};
    EXPECT_EQ(Message([&] { device::sim::RestoreBoardState(refused, broken.dump()); }),
              "board 1: \"dioOutputs\" does not hold 4 bytes");
    // Board 0 has a valid entry and stands before the broken one, yet it must not have taken it.
    for (const FirmwareModel& board : untouched)
        EXPECT_EQ(board.state(), FirmwareModel().state());
}

// These compare inodes, fork a second run or give the file to another user: POSIX only.
#ifndef _WIN32
TEST_F(BoardStateFileTest, ARunThatChangesNothingWritesNothing) {
    const fs::path file = folder_ / "board.json";
    // The board is still as it was made, so there is nothing to keep and no file appears.
    EXPECT_EQ(device::sim::RunWithBoardState(board_, file, "test", [] { return 0; }), 0);
    EXPECT_FALSE(fs::exists(file));

    device::sim::SaveBoardStateFile(board_, file);
    struct stat saved {};
    ASSERT_EQ(::stat(file.c_str(), &saved), 0);
    FirmwareModel board;
    // The body's status, 3, is handed through when there is nothing to save.
    EXPECT_EQ(device::sim::RunWithBoardState(board, file, "test", [] { return 3; }), 3);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A file put in place of the old one would have another inode number, even with the same text.
    EXPECT_EQ(after.st_ino, saved.st_ino) << "the file was rewritten";
}

TEST_F(BoardStateFileTest, ASecondRunOnAHeldFileIsRefusedAtOnceAndFindsTheFirstRunsChangesAfter) {
    const fs::path file = folder_ / "board.json";
    // One pipe for each direction. The test is a fixed exchange of single bytes, so it does not
    // depend on timing: go, refused, go again.
    int toSecond[2], fromSecond[2];
    ASSERT_EQ(::pipe(toSecond), 0);
    ASSERT_EQ(::pipe(fromSecond), 0);
    // Runs in the child. Each step that fails has its own exit status from 10 to 13, which the
    // parent prints.
    const auto second = [&]() -> int {
        char go = 0;
        // Waits for the byte the first run sends from inside its body, when it already holds the
        // file.
        if (::read(toSecond[0], &go, 1) != 1)
            return 10;
        FirmwareModel board;
        bool ran = false;
        const int refused = device::sim::RunWithBoardState(board, file, "second", [&] {
            ran = true;
            // Should the refused run get this far, the byte at 0x30 gives it away in the parent's
            // last check.
            board.setEepromByte(0x30, 0x99);
            return 0;
        });
        (void)!::write(fromSecond[1], "r", 1);
        // Status 1 means that another run has the file, and the body must not have been called.
        if (refused != 1 || ran)
            return 11;
        // Once the first run has ended, its byte is in the file the lock guards.
        if (::read(toSecond[0], &go, 1) != 1)
            return 12;
        // A new board, so that 0x5A at 0x40 can only have come from the file.
        FirmwareModel later;
        return device::sim::RunWithBoardState(
            later, file, "second", [&] { return later.eepromByte(0x40) == 0x5A ? 0 : 13; });
    };
    // The fork comes before the first run takes the file, because a lock descriptor that was
    // already open would be shared with the child.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(second());
    testing::internal::CaptureStderr();
    EXPECT_EQ(device::sim::RunWithBoardState(board_, file, "first",
                                             [&] {
                                                 board_.setEepromByte(0x40, 0x5A);
                                                 char refused = 0;
                                                 (void)!::write(toSecond[1], "g", 1);
                                                 // The first run waits in its body until the child
                                                 // has been refused. If it ended earlier, the child
                                                 // could find the file free.
                                                 EXPECT_EQ(::read(fromSecond[0], &refused, 1), 1);
                                                 return 0;
                                             }),
              0);
    (void)!::write(toSecond[1], "g", 1);
    int status = 0;
    // The child is waited for before the file is loaded, so its second run is over by then.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child: " << WEXITSTATUS(status);
    FirmwareModel kept;
    ASSERT_TRUE(device::sim::LoadBoardStateFile(kept, file));
    EXPECT_EQ(kept.eepromByte(0x40), 0x5A);
    EXPECT_EQ(kept.eepromByte(0x30), 0xFF) << "the refused run wrote nothing";
    // These are the parent's ends; the child's copies went with its exit.
    for (int descriptor : {toSecond[0], toSecond[1], fromSecond[0], fromSecond[1]})
        ::close(descriptor);
}

TEST_F(BoardStateFileTest, ARefusedSecondRunSaysWhichFileIsInUse) {
    const fs::path file = folder_ / "board.json";
    // The test takes the lock itself in place of a first run. It stays held to the end of the
    // test, so the three runs below all meet it.
    auto lock = files::FileLock::tryTake(device::sim::BoardStateLockFile(file));
    ASSERT_TRUE(lock);
    const pid_t child = ::fork();
    if (child == 0) {
        // flock is per open file: the child's own open cannot take what the parent holds.
        FirmwareModel board;
        ::_exit(device::sim::RunWithBoardState(board, file, "trevalon-cli", [] { return 0; }));
    }
    int status = 0;
    // Capturing starts after the fork and redirects this process alone. The child's message is
    // therefore not in the text, and the single line expected below is from the run made here.
    testing::internal::CaptureStderr();
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    FirmwareModel board;
    // Refused within the same process too, since this run opens the lock file for itself.
    EXPECT_EQ(device::sim::RunWithBoardState(board, file, "trevalon-cli", [] { return 0; }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trevalon-cli: " + file.string() + " is in use by another run\n");

    // A second copy of the window ends as it does on the single-instance lock.
    bool ran = false;
    testing::internal::CaptureStderr();
    // With the last argument the same refusal ends with status 0 and prints nothing. The body
    // would return 3, so a 0 cannot have come from it.
    EXPECT_EQ(device::sim::RunWithBoardState(
                  board, file, "trevalon-etest-sim",
                  [&] {
                      ran = true;
                      return 3;
                  },
                  device::sim::SecondCopyOfTheWindow),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(ran);
}

TEST_F(BoardStateFileTest, RootOnAnotherUsersStateKeepsItsOwnerAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the state to another user";
    const fs::path file = folder_ / "board.json";
    device::sim::SaveBoardStateFile(board_, file);
    // Owner and mode both differ from what root would give a new file, so a replacement that did
    // not carry them over would show.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    FirmwareModel board;
    EXPECT_EQ(device::sim::RunWithBoardState(board, file, "test",
                                             [&] {
                                                 // Without a change nothing would be written, and the
                                                 // owner and mode would prove nothing.
                                                 board.setEepromByte(0x50, 0x42);
                                                 return 0;
                                             }),
              0);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0664u);
    FirmwareModel kept;
    ASSERT_TRUE(device::sim::LoadBoardStateFile(kept, file));
    // Shows that the file was in fact rewritten, so the owner and mode above are those of the new
    // content.
    EXPECT_EQ(kept.eepromByte(0x50), 0x42);
}
#endif
