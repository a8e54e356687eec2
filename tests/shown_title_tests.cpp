// The titles the X server shows for the program's windows.

#include "OnXServer.h"

namespace {
// Starts the program on the test X server and compares the titles that server reports with the
// expected ones, for the main window with one board and for the warning with none.
const std::string windowCaption =
    "USB Trevalon Diagnostic and Control Utility (Engineering Test) v1.0b";

// The quotes make an empty title or a stray blank at its end visible in a failure message.
std::string Names(const std::vector<ShownWindow>& windows) {
    std::string names;
    for (const ShownWindow& window : windows)
        names += "\"" + window.name + "\" ";
    return names;
}
} // namespace

TEST_F(OnXServer, TheMainWindowOnOneBoardShowsExactlyItsCaption) {
    ProgramProcess program(1, TestLockName("main-title"), settingsPath(), programEnvironment());
    ASSERT_TRUE(program.started());
    const std::vector<ShownWindow> shown = waitForWindows(program, "USB Trevalon");
    // On failure the message lists the windows on the display and the program's error output,
    // since a missing window alone does not tell why.
    ASSERT_EQ(shown.size(), 1u) << Names(ShownWindows(display()))
                                << program.process().readAllStandardError().toStdString();
    // The wait used just the start of the title; this compares the whole.
    EXPECT_EQ(shown[0].name, windowCaption);
}

TEST_F(OnXServer, TheWarningThatNoBoardAnswersShowsExactlyError) {
    ProgramProcess program(0, TestLockName("error-title"), settingsPath(), programEnvironment());
    ASSERT_TRUE(program.started());
    const std::vector<ShownWindow> shown = waitForWindows(program, "ERROR");
    ASSERT_EQ(shown.size(), 1u) << Names(ShownWindows(display()))
                                << program.process().readAllStandardError().toStdString();
    EXPECT_EQ(shown[0].name, "ERROR");
}
