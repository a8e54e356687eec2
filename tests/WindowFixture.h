#pragma once

#include "EventualChecks.h"
#include "device/TransportDeviceLibrary.h"
#include "device/sim/SimulatedBus.h"
#include "shell/MainUnit.h"
#include "shell/MessageBoxes.h"
#include "tools/CounterPanel.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/EepromPanel.h"
#include "tools/FeaturePanel.h"
#include "tools/GenericRequestPanel.h"
#include "tools/MonitorPanel.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Boxes that tests read instead of closing.
class RecordingMessageBoxes : public shell::MessageBoxes {
public:
    struct Warning {
        QString caption, text;
    };
    void warning(const QString& caption, const QString& text) override {
        warnings.push_back({caption, text});
    }
    void error(const QString& text) override { errors << text; }

    std::vector<Warning> warnings;
    QStringList errors;
};

// A main window on a simulated bus that each test fills with boards.
class WindowTest : public ::testing::Test {
protected:
    shell::TMainForm& window() {
        if (!form_)
            form_ = std::make_unique<shell::TMainForm>(
                library, shell::SettingsLocation{settingsDir.filePath("settings")}, boxes);
        return *form_;
    }
    // Creates the window and runs its create event, as the program does.
    shell::TMainForm& createdWindow() {
        window().FormCreate(&window());
        return *form_;
    }

    device::sim::SimulatedBus bus;
    device::TransportDeviceLibrary library{bus};
    RecordingMessageBoxes boxes;
    QTemporaryDir settingsDir;

private:
    std::unique_ptr<shell::TMainForm> form_;
};
