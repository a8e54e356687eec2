// Ctrl+C in the program's shell, a kill and a hang-up end the program as a close of its window
// does: the autosave runs, and the exit code is the usual one.

#include "ProgramProcess.h"

#include "config/GenericToolSettings.h"
#include "tools/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

TEST(TerminationSignal, EndsTheProgramAsACloseOfItsWindowWithTheAutosave) {
    const struct {
        const char* name;
        int signal;
        int boards;
        // A stored value of the wrong type: the load's error box follows the board check's.
        bool wrongType;
    } rows[] = {
        {"Ctrl+C", SIGINT, 1, false},
        {"a kill", SIGTERM, 1, false},
        {"a hang-up", SIGHUP, 1, false},
        // Before the window is shown: the box of the start without a board is closed too.
        {"Ctrl+C while the start-up box is open", SIGINT, 0, false},
        {"a kill while the settings' error box is open", SIGTERM, 1, true},
        {"a kill while the start-up box is open, with a second box to follow", SIGTERM, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("settings.json");
        // A request other than the design's 00: a save of the fields then differs from a save
        // of the design values.
        config::SettingValues stored{{"Request", std::uint32_t(0x3F)}};
        if (row.wrongType)
            stored.push_back({"Value", std::string("not a number")});
        ASSERT_TRUE(tools::SettingsStore({settingsPath}).write(stored));
        ProgramProcess program(row.boards, TestLockName("signal"), settingsPath);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitUntilHoldingItsLock());
        ::kill(static_cast<pid_t>(program.pid()), row.signal);
        ASSERT_TRUE(program.ended(5000)) << "the program did not end";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        const config::GenericToolFields shown{"3F", "0000", "0000", "", "0"};
        EXPECT_EQ(tools::SettingsStore({settingsPath}).read(config::GenericToolValueNames),
                  config::GenericToolSettingsToSave(shown));
    }
}

// Started with nohup, the program outlives the terminal it was started from.
TEST(TerminationSignal, ASignalIgnoredAtTheStartStaysIgnored) {
    QTemporaryDir settingsDir;
    ProgramProcess program(1, TestLockName("nohup"), settingsDir.filePath("settings.json"),
                           QProcessEnvironment::systemEnvironment(), {},
                           [] { std::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitUntilHoldingItsLock());
    ::kill(static_cast<pid_t>(program.pid()), SIGHUP);
    EXPECT_FALSE(program.ended(1000)) << "a hang-up ended it";
    ::kill(static_cast<pid_t>(program.pid()), SIGTERM);
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.process().exitCode(), 0);
}
