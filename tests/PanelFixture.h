#pragma once

#include "RecordingLibrary.h"

#include "codec/ConversionError.h"
#include "tools/Controls.h"
#include "tools/DebugLog.h"
#include "tools/RuntimeFields.h"
#include "tools/ToolContext.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What a panel reaches of the window, on its own: a recording library, a debug log, the
// run-time fields, and the result codes and error boxes it was shown.
class PanelContext : public tools::ToolContext {
public:
    PanelContext() : log(&logMemo) {}

    device::DeviceLibrary& library() override { return recorder; }
    std::uint32_t ShowResult(std::uint32_t code) override {
        results.push_back(code);
        return code;
    }
    tools::DebugLog& debugLog() override { return log; }
    tools::RuntimeFields& fields() override { return runtime; }
    void runHandler(const std::function<void()>& body) override {
        try {
            body();
        } catch (const std::exception& error) {
            errors << QString::fromStdString(error.what());
        }
    }
    void showError(const QString& text) override { errors << text; }
    void useEditKeyPress(QLineEdit* edit) override { upperCased.push_back(edit); }

    RecordingLibrary recorder;
    QPlainTextEdit logMemo;
    tools::DebugLog log;
    tools::RuntimeFields runtime;
    std::vector<std::uint32_t> results;
    QStringList errors;
    std::vector<QLineEdit*> upperCased;
};

// A panel on its own: a client area of the window's size and a context around it.
class PanelTest : public ::testing::Test {
protected:
    PanelTest() { client.resize(1476, 796); }

    PanelContext context;
    QWidget client;
};
