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
    } rows[] = {
        {"Ctrl+C on a first start", SIGINT, 1},
        {"a kill", SIGTERM, 1},
        {"a hang-up", SIGHUP, 1},
        // Before the window is shown: the box of the start without a board is closed too.
        {"Ctrl+C while the start-up box is open", SIGINT, 0},
    };
    // What a close of the window saves on a first start: the design values.
    config::GenericToolFields designValues{"00", "0000", "0000", "", "0"};
    const config::SettingValues closeSaves = config::GenericToolSettingsToSave(designValues);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir settingsDir;
        const QString settingsPath = settingsDir.filePath("settings.json");
        ProgramProcess program(row.boards, TestLockName("signal"), settingsPath);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitUntilHoldingItsLock());
        ::kill(static_cast<pid_t>(program.pid()), row.signal);
        ASSERT_TRUE(program.ended()) << "the program did not end";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        EXPECT_EQ(tools::SettingsStore({settingsPath}).read(config::GenericToolValueNames),
                  closeSaves);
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
