// The program run in this process, as a shipped program runs it: RunProgram makes its own
// application, so this test binary has none of its own. A routine that each new application
// runs as it starts waits for the main window to show, hands it to the test, then closes it.

#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "shell/MainUnit.h"
#include "shell/Program.h"
#include "tools/GenericRequestPanel.h"
#include "tools/Memo.h"
#include "tools/SettingsFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What the test does with the shown window, before it is closed.
std::function<void(shell::TMainForm&)> whileShown;
bool windowSeen = false;

shell::TMainForm* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<shell::TMainForm*>(widget); form && form->isVisible())
            return form;
    }
    return nullptr;
}

void LookForTheWindow(std::chrono::steady_clock::time_point giveUp) {
    if (shell::TMainForm* form = ShownWindow()) {
        windowSeen = true;
        if (whileShown)
            whileShown(*form);
        form->close();
    } else if (std::chrono::steady_clock::now() > giveUp) {
        QApplication::closeAllWindows();
    } else {
        QTimer::singleShot(10, [giveUp] { LookForTheWindow(giveUp); });
    }
}

void WatchForTheWindow() {
    QTimer::singleShot(
        0, [] { LookForTheWindow(std::chrono::steady_clock::now() + std::chrono::seconds(20)); });
}
Q_COREAPP_STARTUP_FUNCTION(WatchForTheWindow)

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        bus.plug();
        whileShown = {};
        windowSeen = false;
    }

    // Runs the program to its end; returns what it said on standard error.
    std::string run() {
        testing::internal::CaptureStderr();
        const int exitCode = shell::RunProgram("program_run_tests", library, {settingsPath()},
                                               "test/program-run/" + std::to_string(::getpid()));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(windowSeen) << "the window never showed: " << said;
        return said;
    }

    QString settingsPath() const { return folder.filePath("settings.json"); }
    std::string folderPath() const { return QFile::encodeName(folder.path()).toStdString(); }

    static std::size_t Count(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    QTemporaryDir folder;
    device::sim::SimulatedBus bus;
    device::TransportDeviceLibrary library{bus};
};

} // namespace

// A folder at the lock file's name leaves the lock unavailable: the window runs, and says why
// once on standard error and once in its debug log.
TEST_F(ProgramRun, AStartWithoutTheLockSaysSoOnStandardErrorAndInTheDebugLog) {
    ASSERT_TRUE(QDir(folder.path()).mkpath("instance.lock/inside"));
    QStringList log;
    whileShown = [&](shell::TMainForm& form) { log = tools::memoLines(form.ListData); };

    const std::string said = run();
    const std::string withoutLock = "cannot open the lock file " + folderPath() +
                                    "/instance.lock (Is a directory); running without the "
                                    "single-instance lock.";
    EXPECT_EQ(Count(said, "running without the single-instance lock"), 1u) << said;
    EXPECT_EQ(Count(said, "program_run_tests: " + withoutLock + "\n"), 1u) << said;
    EXPECT_EQ(log, QStringList{QString::fromStdString(withoutLock)});
}

TEST_F(ProgramRun, AStartWithTheLockSaysNothingOfIt) {
    QStringList log;
    whileShown = [&](shell::TMainForm& form) { log = tools::memoLines(form.ListData); };
    const std::string said = run();
    EXPECT_EQ(Count(said, "single-instance lock"), 0u) << said;
    EXPECT_EQ(log, QStringList{});
}

// While another save holds the store, "Save As Defaults" is lost and says so in the debug log
// too; the save at the window's end is lost as well and says so on standard error alone, as
// there is no window left to show it. Each is said once.
TEST_F(ProgramRun, EachLostSaveIsSaidOnce) {
    const auto settings = tools::SettingsFolder::open(folderPath());
    ASSERT_TRUE(settings);
    const tools::FileLock held = settings->lock("settings.lock");
    ASSERT_TRUE(held.held());
    QStringList log;
    whileShown = [&](shell::TMainForm& form) {
        form.genericRequestPanel->SaveButton->click();
        log = tools::memoLines(form.ListData);
    };

    const std::string said = run();
    const std::string lost = "The settings were not saved to " +
                             QFile::encodeName(settingsPath()).toStdString() +
                             ": another save held settings.lock for 2000 ms.";
    EXPECT_EQ(Count(said, "The settings were not saved"), 2u) << said;
    EXPECT_EQ(Count(said, lost + "\n"), 2u) << said;
    EXPECT_EQ(log, QStringList{QString::fromStdString(lost)});
}
