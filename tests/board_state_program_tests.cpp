// The program on a simulated board that stays plugged in: what one run writes into the
// board's EEPROM is there in the next.

#include "OnXServer.h"

#include "device/sim/BoardStateFile.h"
#include "device/sim/FirmwareModel.h"

#include <QFile>

#include <csignal>

#include <sys/stat.h>

namespace {

// The centre of "Write Byte" in the window; its fields start as address 1FFF and data 00.
constexpr int kWriteByteX = 1240 + 141 + 40, kWriteByteY = 160 + 68 + 12;

std::uint8_t KeptEepromByte(const QString& file, std::uint16_t address) {
    device::sim::FirmwareModel board;
    EXPECT_TRUE(device::sim::LoadBoardStateFile(board, file.toStdString()));
    return board.eepromByte(address);
}

// A save writes a new file and renames it over the old one: the name gets a new inode.
ino_t InodeOf(const QString& file) {
    struct stat status {};
    return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

class BoardStateProgram : public OnXServer {
protected:
    // The program ends normally here, so that a sanitizer build checks it for leaks: only
    // those of its own code count.
    static QProcessEnvironment endingEnvironment() {
        QProcessEnvironment environment = programEnvironment();
        const QString options = environment.value("LSAN_OPTIONS");
        environment.insert("LSAN_OPTIONS", (options.isEmpty() ? "" : options + ":") +
                                               "suppressions=" LSAN_SUPPRESSIONS
                                               ":print_suppressions=0");
        return environment;
    }

    // Starts the program on the state file, lets step act on its window, then closes the
    // window as an engineer does and waits for the program to end.
    void run(const std::function<void(unsigned long window)>& step) {
        ProgramProcess program(1, TestLockName("board-state"), settingsPath(), endingEnvironment(),
                               stateFile());
        ASSERT_TRUE(program.started());
        const std::vector<ShownWindow> shown = waitForWindows(program, "USB Trevalon");
        ASSERT_EQ(shown.size(), 1u) << program.process().readAllStandardError().toStdString();
        step(shown[0].id);
        CloseShownWindow(display(), shown[0].id);
        ASSERT_TRUE(program.ended()) << "the window did not close";
        EXPECT_EQ(program.process().exitCode(), 0)
            << program.process().readAllStandardError().toStdString();
    }

    void click(unsigned long window, int x, int y) {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display());
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", {"mousemove", "--window", QString::number(window),
                                  QString::number(x), QString::number(y), "click", "1"});
        ASSERT_TRUE(xdotool.waitForFinished(10000)) << "xdotool (scripts/setup installs it)";
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    QString stateFile() const { return stateDir_.filePath("board.json"); }

private:
    QTemporaryDir stateDir_;
};

TEST_F(BoardStateProgram, AByteWrittenIntoTheEepromIsThereInTheNextRun) {
    run([&](unsigned long window) {
        // The window takes clicks once it has been drawn; writing the byte twice does no harm.
        QTest::qWait(1000);
        click(window, kWriteByteX, kWriteByteY);
        QTest::qWait(300);
        click(window, kWriteByteX, kWriteByteY);
        QTest::qWait(300);
    });
    ASSERT_TRUE(QFile::exists(stateFile()));
    EXPECT_EQ(KeptEepromByte(stateFile(), 0x1FFF), 0x00); // erased, 0xFF, on a new board

    // The second run takes the byte up and saves it again.
    run([](unsigned long) { QTest::qWait(500); });
    EXPECT_EQ(KeptEepromByte(stateFile(), 0x1FFF), 0x00);
}

TEST_F(BoardStateProgram, AStateFileThatIsNotOneStartsNothingAndStaysAsItIs) {
    {
        QFile file(stateFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a board");
    }
    ProgramProcess program(1, TestLockName("board-state-bad"), settingsPath(), programEnvironment(),
                           stateFile());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.process().exitCode(), 2);
    EXPECT_TRUE(program.process().readAllStandardError().contains("it is not JSON"));
    QFile file(stateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a board");
}

// Ended by Ctrl+C or a kill, the program ends as a close of its window does: it keeps the
// board's state, and as the run changed nothing, the file is left as it was, not rewritten.
TEST_F(BoardStateProgram, ASignalThatEndsTheProgramKeepsTheBoardsState) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        device::sim::FirmwareModel board;
        board.setEepromByte(0x0100, 0x5A);
        device::sim::SaveBoardStateFile(board, stateFile().toStdString());
        const ino_t before = InodeOf(stateFile());

        ProgramProcess program(1, TestLockName("board-state-signal"), settingsPath(),
                               endingEnvironment(), stateFile());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitUntilHoldingItsLock());
        ::kill(static_cast<pid_t>(program.pid()), signal);
        ASSERT_TRUE(program.ended());
        EXPECT_EQ(program.process().exitCode(), 0)
            << program.process().readAllStandardError().toStdString();
        EXPECT_EQ(InodeOf(stateFile()), before) << "a run that changed nothing rewrote the state";
        EXPECT_EQ(KeptEepromByte(stateFile(), 0x0100), 0x5A);
    }
}

// A second copy on the same state ends as a second copy does, and takes nothing of the first's.
TEST_F(BoardStateProgram, ASecondCopyOnTheSameStateEndsAtOnceSilentlyAndWritesNothing) {
    device::sim::FirmwareModel board;
    board.setEepromByte(0x0100, 0x5A);
    device::sim::SaveBoardStateFile(board, stateFile().toStdString());
    const ino_t before = InodeOf(stateFile());

    ProgramProcess first(1, TestLockName("board-state-twice"), settingsPath(), endingEnvironment(),
                         stateFile());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntilHoldingItsLock());
    ProgramProcess second(1, TestLockName("board-state-twice"), settingsPath(), endingEnvironment(),
                          stateFile());
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended());
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(second.process().readAllStandardError(), "");
    EXPECT_TRUE(first.running());

    ::kill(static_cast<pid_t>(first.pid()), SIGTERM);
    ASSERT_TRUE(first.ended());
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_EQ(InodeOf(stateFile()), before);
    EXPECT_EQ(KeptEepromByte(stateFile(), 0x0100), 0x5A);
}
