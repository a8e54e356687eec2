#pragma once

#include "DetectionTimer.h"
#include "TaggedTimer.h"

#include "tools/BitRowTable.h"
#include "tools/IoStructEditors.h"
#include "tools/RuntimeFields.h"
#include "tools/SettingsLocation.h"
#include "tools/ToolContext.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace device {
class DeviceLibrary;
}

namespace tools {
class CounterPanel;
class KeyPressHook;
class DebugLog;
class DeviceConfigPanel;
class EepromPanel;
class FeaturePanel;
class GenericRequestPanel;
class MonitorPanel;
} // namespace tools

namespace shell {

class EnterKeyFilter;
class HintRouter;
class MessageBoxes;

using tools::SettingsLocation;

// What the window does when it is asked to close.
enum class CloseAction { caNone, caHide, caFree, caMinimize };

// The program's one window. It composes the tool panels and keeps the window events, the
// timers, the card detection, the hints, the result line and its own key handling (the
// upper-casing key handler, Enter for the default button). The device library and the
// place of the saved settings come from whoever creates it.
class TMainForm : public QMainWindow, public tools::RuntimeFields, private tools::ToolContext {
    Q_OBJECT
public:
    TMainForm(device::DeviceLibrary& library, SettingsLocation settings, MessageBoxes& boxes,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Result line.
    std::uint32_t ShowResult(std::uint32_t code) override;
    std::uint32_t ShowMonitorResult(std::uint32_t code) override;

    // EEPROM read through the vendor request catalogue; reports nothing by itself.
    std::uint32_t EEPROMRead(std::uint16_t address, std::uint32_t& length,
                             std::span<std::uint8_t> data);

    void runHandler(const std::function<void()>& body) override;

    // A line the detection memo adds after its error lines: why no board can be found, when
    // the program knows (empty: nothing is added).
    void setDetectionNote(const QString& line) { detectionNote_ = line; }

private:
    // Declared first: the controls are made with them.
    device::DeviceLibrary& library_;
    SettingsLocation settings_;
    MessageBoxes& boxes_;
    HintRouter* hintRouter_;
    tools::KeyPressHook* keyHook_;
    EnterKeyFilter* enterKey_;
    std::unique_ptr<tools::DebugLog> debugLog_;

public slots:
    // Window events.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, CloseAction& Action);
    void FormDestroy(QObject* Sender);
    void AppHint(QObject* Sender);
    // The upper-casing key handler of the hex fields of the whole window.
    void EditKeyPress(QObject* Sender, QChar& Key);

    // Timers.
    void pnpTimerTimer(QObject* Sender);
    void RestoreTimeTimer(QObject* Sender);

public:
    // The tool panels.
    tools::GenericRequestPanel* genericRequestPanel;
    tools::FeaturePanel* featurePanel;
    tools::DeviceConfigPanel* deviceConfigPanel;
    tools::EepromPanel* eepromPanel;
    tools::MonitorPanel* monitorPanel;
    tools::CounterPanel* counterPanel;

    // Directly on the window.
    QTabWidget* PageControl1;
    QWidget* DEFtabsheet;
    QWidget* wdgtabsheet;
    QWidget* TabSheet1;
    QPlainTextEdit* ListData;
    QPlainTextEdit* pnpMemo;
    QPlainTextEdit* docMemo;
    QLabel* SuccLabel;
    QStatusBar* StatusBar1;

    DetectionTimer* pnpTimer;
    TaggedTimer* RestoreTime;
    TaggedTimer* daqTimer;

private:
    // The controls, the panels and their editors are made at this point of the members'
    // order, before the names below refer into the panels.
    struct ControlsMade {};
    ControlsMade createControls();
    ControlsMade controlsMade_;

public:
    // The run-time editors, held by the panels that build them.
    std::vector<tools::BitRow>& MapRows;
    std::vector<tools::BitRow>& PwmRows;
    std::vector<tools::CtrBlockRow>& DefCtrRows;
    std::vector<QLineEdit*>& DefAdcEdits;
    std::vector<QLineEdit*>& DefDioConEdits;
    std::vector<QLineEdit*>& DefDioEdits;
    std::vector<QLineEdit*>& DefDacEdits;
    std::vector<tools::CtrBlockRow>& WdgCtrRows;
    std::vector<QLineEdit*>& WdgAdcEdits;
    std::vector<QLineEdit*>& WdgDioConEdits;
    std::vector<QLineEdit*>& WdgDioEdits;
    std::vector<QLineEdit*>& WdgDacEdits;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createTimers();
    // What the result line's debug log tells of its paints.
    void logResultLinePaints();
    std::uint32_t showOnResultLine(std::uint32_t code);

    // What the tool panels reach of the window.
    device::DeviceLibrary& library() override { return library_; }
    tools::DebugLog& debugLog() override { return *debugLog_; }
    tools::RuntimeFields& fields() override { return *this; }
    void showError(const QString& text) override;
    void useEditKeyPress(QLineEdit* edit) override;

    QString detectionNote_;
    bool centred_ = false;
    // The result line shows the failure of a call other than the monitor's.
    bool lineShowsOtherFailure_ = false;
};

} // namespace shell
