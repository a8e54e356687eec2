#pragma once

// Tests that start the program on the xcb platform of an X server of their own and read what
// the server shows.

#include "ProgramProcess.h"
#include "XvfbServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class OnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<XvfbServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        ASSERT_FALSE(server_->display().isEmpty()) << server_->failure().toStdString();
    }

    static QString display() { return server_->display(); }

    // The environment of the tests, with the program on the test's X server.
    static QProcessEnvironment programEnvironment() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display());
        // No session bus: on X, Qt would otherwise have libdbus autolaunch one through the
        // test's server, and libdbus's reader leaks at exit under LeakSanitizer.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        return environment;
    }

    // The program's shown windows whose names begin with the prefix, once there is one.
    static std::vector<ShownWindow>
    waitForWindows(ProgramProcess& program, const std::string& prefix, int milliseconds = 30000) {
        std::vector<ShownWindow> found;
        (void)QTest::qWaitFor(
            [&] {
                found.clear();
                for (const ShownWindow& window : ShownWindows(display()))
                    if (window.name.rfind(prefix, 0) == 0)
                        found.push_back(window);
                return !found.empty() || !program.running();
            },
            milliseconds);
        return found;
    }

    QString settingsPath() const { return settingsDir_.filePath("settings.json"); }

private:
    static inline std::unique_ptr<XvfbServer> server_;
    QTemporaryDir settingsDir_;
};
