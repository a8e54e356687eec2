#pragma once

#include "SettingsLocation.h"
#include "TaggedTimer.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace device {
class DeviceLibrary;
}

namespace shell {

class Anchors;
class HintRouter;
class MessageBoxes;

// What the window does when it is asked to close.
enum class CloseAction { caNone, caHide, caFree, caMinimize };

// One row of bit editors (MAP and PWM tables).
struct BitRow {
    QWidget* Panel = nullptr;
    QLineEdit* BitEdit = nullptr;
    QCheckBox* InvertCheck = nullptr;
    QLineEdit* ValueEdit = nullptr;
};

// The editors of one 8254 counter block.
struct CtrBlockRow {
    QWidget* Panel = nullptr;
    QLabel* Caption = nullptr;
    std::array<QComboBox*, 3> ModeCombo{};
    std::array<QCheckBox*, 3> LoadCheck{};
    std::array<QLineEdit*, 3> LoadEdit{};
};

// The program's one window. It owns every control; the device library and the place of
// the saved settings come from whoever creates it.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(device::DeviceLibrary& library, SettingsLocation settings, MessageBoxes& boxes,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // Result line.
    std::uint32_t ShowResult(std::uint32_t code);

    // EEPROM read through the vendor request catalogue; reports nothing by itself.
    std::uint32_t EEPROMRead(std::uint16_t address, std::uint32_t& length,
                             std::span<std::uint8_t> data);

    // Runs a handler body; a conversion error or any other error that escapes it is shown
    // in the standard error box, and the handler ends there.
    void runHandler(const std::function<void()>& body);

public slots:
    // Window events.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, CloseAction& Action);
    void FormDestroy(QObject* Sender);
    void AppHint(QObject* Sender);

    // Timers.
    void pnpTimerTimer(QObject* Sender);
    void RestoreTimeTimer(QObject* Sender);
    void daqTimerTimer(QObject* Sender);

    // Generic vendor request tool and key handling.
    void EditKeyPress(QObject* Sender, QChar& Key);
    void WriteDataEditChange(QObject* Sender);
    void WriteButtonClick(QObject* Sender);
    void ReadButtonClick(QObject* Sender);
    void SaveButtonClick(QObject* Sender);

    // PNP descriptor and DEF/WDG images.
    void ReadPNPClick(QObject* Sender);
    void defButtonClick(QObject* Sender);
    void wdgButtonClick(QObject* Sender);

    // EEPROM tools and the debug log.
    void ReadDEFRawClick(QObject* Sender);
    void ReadUSRClick(QObject* Sender);
    void readBtnClick(QObject* Sender);
    void writeBtnClick(QObject* Sender);
    void ListClearClick(QObject* Sender);

    // Feature configuration commands.
    void SetDefaultsClick(QObject* Sender);
    void RestoreDefaultsClick(QObject* Sender);
    void latchBtnClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void pwmSetCountButtonClick(QObject* Sender);
    void pwmConfigButtonCick(QObject* Sender);
    void mapSetCountButtonClick(QObject* Sender);
    void mapConfigButtonClick(QObject* Sender);

    // Request presets.
    void dioVRClick(QObject* Sender);
    void DIOConfigVRClick(QObject* Sender);
    void WatchdogVRClick(QObject* Sender);
    void WatchdogEEPROMVRClick(QObject* Sender);

    // Live monitor and counter tools.
    void dioCBClick(QObject* Sender);
    void StartOutputFrequencyClick(QObject* Sender);
    void ctrModeLostClick(QObject* Sender);
    void ctrModeOnlyClick(QObject* Sender);

public:
    // Directly on the window.
    QPushButton* ReadPNP;
    QPushButton* ReadDEFRaw;
    QPushButton* ReadUSR;
    QTabWidget* PageControl1;
    QPlainTextEdit* pnpMemo;
    QPlainTextEdit* docMemo;
    QGroupBox* GlobalTickPanel;
    QGroupBox* DEBPanel;
    QGroupBox* LATCHPanel;
    QGroupBox* ctrPanel;
    QGroupBox* pwmPanel;
    QGroupBox* dioBox;
    QGroupBox* ctrBox;
    QGroupBox* GroupBox2;
    QGroupBox* mapPanel;
    QPushButton* dioVR;
    QPushButton* DIOConfigVR;
    QPushButton* SetDefaults;
    QPushButton* RestoreDefaults;
    QPushButton* WatchdogVR;
    QPushButton* WatchdogEEPROMVR;
    QGroupBox* GroupBox1;
    QStatusBar* StatusBar1;

    TaggedTimer* pnpTimer;
    TaggedTimer* RestoreTime;
    TaggedTimer* daqTimer;

    // Generic vendor request tool.
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLineEdit* ReqEdit;
    QLineEdit* ValueEdit;
    QLineEdit* IndexEdit;
    QLineEdit* WriteDataEdit;
    QLabel* WriteLenLabel;
    QPushButton* WriteButton;
    QLineEdit* ReadDataEdit;
    QLineEdit* ReadLenEdit;
    QPushButton* ReadButton;
    QPushButton* SaveButton;
    QCheckBox* AutosaveCheck;
    QLabel* SuccLabel;

    // Counter tools.
    QPushButton* StartOutputFrequency;
    QLabel* Label8;
    QLineEdit* freqEdit;
    QLabel* Label9;
    QLineEdit* actualFreqEdit;
    QPushButton* ctrModeLost;
    QPushButton* ctrModeOnly;
    QLabel* Label10;
    QLineEdit* ctrBlockEdit;
    QLabel* Label11;
    QLineEdit* ctrEdit;
    QLabel* Label12;
    QLineEdit* ctrModeEdit;
    QLabel* Label13;
    QLineEdit* ctrLoadEdit;

    // Live monitor.
    QCheckBox* dioCB;
    QCheckBox* ltchCB;
    QCheckBox* debCB;
    QLabel* dioLabel;
    QCheckBox* ctrCB;
    QLabel* ctrLabel;

    // LATCH, DEB and global tick.
    QLabel* Label14;
    QLineEdit* latchEdit;
    QPushButton* latchBtn;
    QLabel* Label15;
    QLineEdit* debTickEdit;
    QLabel* Label16;
    QLineEdit* debTimeEdit;
    QPushButton* Button1;
    QLabel* Label17;
    QLineEdit* globalTickEdit;
    QPushButton* Button2;

    // PWM and MAP.
    QLabel* Label20;
    QLineEdit* pwmTickEdit;
    QLabel* Label18;
    QLabel* Label19;
    QLabel* Label21;
    QScrollArea* pwmSB;
    QPushButton* pwmSetCountButton;
    QLabel* Label22;
    QLineEdit* pwmCountEdit;
    QPushButton* pwmConfigButton;
    QPlainTextEdit* pwmDebugMemo;
    QLabel* Label27;
    QLineEdit* mapTickEdit;
    QLabel* Label23;
    QLabel* Label24;
    QLabel* Label25;
    QScrollArea* mapSB;
    QPushButton* mapSetCountButton;
    QLabel* Label26;
    QLineEdit* mapCountEdit;
    QPushButton* mapConfigButton;
    QPlainTextEdit* mapDebugMemo;

    // EEPROM tools.
    QLabel* Label1;
    QLineEdit* addrEdit;
    QPushButton* readBtn;
    QLabel* Label2;
    QLineEdit* dataEdit;
    QPushButton* writeBtn;

    // Pages.
    QWidget* DEFtabsheet;
    QGroupBox* iostructGB;
    QLabel* iostructDIOConLabel;
    QLabel* iostructDIOBytesLabel;
    QLabel* Label28;
    QLabel* Label29;
    QLabel* Label30;
    QScrollArea* adcSB;
    QScrollArea* _8254SB;
    QScrollArea* dacSB;
    QPushButton* defButton;
    QLineEdit* def_DACSetEdit;
    QWidget* wdgtabsheet;
    QGroupBox* WDG_GB;
    QLabel* WDGiostructdioconLabel;
    QLabel* WDGiostructdiobytesLabel;
    QLabel* Label31;
    QLineEdit* wdgSecondsEdit;
    QPushButton* wdgButton;
    QLineEdit* wdg_DACSetEdit;
    QLabel* Label33;
    QLabel* Label34;
    QLabel* Label35;
    QScrollArea* WDGadcSB;
    QScrollArea* WDG_8254SB;
    QScrollArea* WDGdacSB;
    QWidget* TabSheet1;
    QPlainTextEdit* ListData;
    QPushButton* ListClear;

    // Run-time fields.
    std::uint32_t DIOByteCount = 0;
    std::uint32_t CounterBlockCount = 0;
    std::array<std::uint8_t, 13> PNPStruct{};
    std::int32_t PNPValid = 0;
    std::vector<BitRow> MapRows, PwmRows;
    std::vector<CtrBlockRow> DefCtrRows;
    std::vector<QLineEdit*> DefAdcEdits, DefDioConEdits, DefDioEdits, DefDacEdits;
    std::vector<CtrBlockRow> WdgCtrRows;
    std::vector<QLineEdit*> WdgAdcEdits, WdgDioConEdits, WdgDioEdits, WdgDacEdits;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createTimers();
    void wireEvents();
    void LoadSettings();

    device::DeviceLibrary& library_;
    SettingsLocation settings_;
    MessageBoxes& boxes_;
    Anchors* anchors_;
    HintRouter* hintRouter_;
    bool centred_ = false;
};

} // namespace shell
