#include "MainUnit.h"

#include "Anchors.h"
#include "Controls.h"
#include "Fonts.h"
#include "HintRouter.h"
#include "Memo.h"
#include "MessageBoxes.h"

#include "codec/ConversionError.h"
#include "device/CardDetection.h"
#include "device/DeviceLibrary.h"
#include "device/VendorRequests.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace shell {

namespace {
const QString windowCaption =
    QStringLiteral("USB Trevalon Diagnostic and Control Utility (Engineering Test) v1.0b");
const QSize clientSize(1476, 815);
const QColor inactiveGrey(0x88, 0x88, 0x88);
} // namespace

TMainForm::TMainForm(device::DeviceLibrary& library, SettingsLocation settings, MessageBoxes& boxes,
                     QWidget* parent)
    : QMainWindow(parent), library_(library), settings_(std::move(settings)), boxes_(boxes),
      anchors_(new Anchors(this)), hintRouter_(new HintRouter(this)) {
    setObjectName("MainForm");
    setWindowTitle(windowCaption);
    setFont(windowFont());
    createControls();
    resize(clientSize);
    setMinimumSize(clientSize);
    createTimers();
    wireEvents();
}

TMainForm::~TMainForm() {
    FormDestroy(this);
}

void TMainForm::createTimers() {
    pnpTimer = new TaggedTimer(this);
    pnpTimer->setObjectName("pnpTimer");
    pnpTimer->setInterval(500);
    pnpTimer->Tag = 1;
    RestoreTime = new TaggedTimer(this);
    RestoreTime->setObjectName("RestoreTime");
    RestoreTime->setInterval(500);
    daqTimer = new TaggedTimer(this);
    daqTimer->setObjectName("daqTimer");
    daqTimer->setInterval(1);
    pnpTimer->start();
    daqTimer->start();
}

void TMainForm::wireEvents() {
    using Handler = void (TMainForm::*)(QObject*);
    auto onClick = [this](QAbstractButton* control, Handler handler) {
        connect(control, &QAbstractButton::clicked, this,
                [this, control, handler] { runHandler([&] { (this->*handler)(control); }); });
    };
    auto onTimer = [this](QTimer* timer, Handler handler) {
        connect(timer, &QTimer::timeout, this,
                [this, timer, handler] { runHandler([&] { (this->*handler)(timer); }); });
    };
    onTimer(pnpTimer, &TMainForm::pnpTimerTimer);
    onTimer(RestoreTime, &TMainForm::RestoreTimeTimer);
    onTimer(daqTimer, &TMainForm::daqTimerTimer);

    onClick(ReadPNP, &TMainForm::ReadPNPClick);
    onClick(ReadDEFRaw, &TMainForm::ReadDEFRawClick);
    onClick(ReadUSR, &TMainForm::ReadUSRClick);
    onClick(dioVR, &TMainForm::dioVRClick);
    onClick(DIOConfigVR, &TMainForm::DIOConfigVRClick);
    onClick(SetDefaults, &TMainForm::SetDefaultsClick);
    onClick(RestoreDefaults, &TMainForm::RestoreDefaultsClick);
    onClick(WatchdogVR, &TMainForm::WatchdogVRClick);
    onClick(WatchdogEEPROMVR, &TMainForm::WatchdogEEPROMVRClick);
    onClick(WriteButton, &TMainForm::WriteButtonClick);
    onClick(ReadButton, &TMainForm::ReadButtonClick);
    onClick(SaveButton, &TMainForm::SaveButtonClick);
    onClick(StartOutputFrequency, &TMainForm::StartOutputFrequencyClick);
    onClick(ctrModeLost, &TMainForm::ctrModeLostClick);
    onClick(ctrModeOnly, &TMainForm::ctrModeOnlyClick);
    onClick(dioCB, &TMainForm::dioCBClick);
    onClick(latchBtn, &TMainForm::latchBtnClick);
    onClick(Button1, &TMainForm::Button1Click);
    onClick(Button2, &TMainForm::Button2Click);
    onClick(pwmSetCountButton, &TMainForm::pwmSetCountButtonClick);
    onClick(pwmConfigButton, &TMainForm::pwmConfigButtonCick);
    onClick(mapSetCountButton, &TMainForm::mapSetCountButtonClick);
    onClick(mapConfigButton, &TMainForm::mapConfigButtonClick);
    onClick(readBtn, &TMainForm::readBtnClick);
    onClick(writeBtn, &TMainForm::writeBtnClick);
    onClick(defButton, &TMainForm::defButtonClick);
    onClick(wdgButton, &TMainForm::wdgButtonClick);
    onClick(ListClear, &TMainForm::ListClearClick);

    connect(WriteDataEdit, &QLineEdit::textChanged, this,
            [this] { runHandler([&] { WriteDataEditChange(WriteDataEdit); }); });

    auto* keyHook = new KeyPressHook(
        [this](QObject* sender, QChar& key) { runHandler([&] { EditKeyPress(sender, key); }); },
        this);
    for (QLineEdit* e : {ReqEdit, addrEdit, dataEdit, latchEdit, debTickEdit, debTimeEdit,
                         globalTickEdit, pwmTickEdit, pwmCountEdit})
        e->installEventFilter(keyHook);
}

void TMainForm::runHandler(const std::function<void()>& body) {
    try {
        body();
    } catch (const codec::ConversionError& error) {
        boxes_.error(QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        boxes_.error(QString::fromStdString(error.what()));
    }
}

bool TMainForm::event(QEvent* event) {
    // Hints reach the status bar through AppHint only; Qt's own status tips would blank
    // it whenever the pointer moves back onto a container.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    CloseAction action = CloseAction::caHide;
    FormClose(this, action);
    switch (action) {
    case CloseAction::caNone:
        event->ignore();
        break;
    case CloseAction::caMinimize:
        event->ignore();
        showMinimized();
        break;
    case CloseAction::caHide:
    case CloseAction::caFree:
        event->accept();
        break;
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QMainWindow::showEvent(event);
}

void TMainForm::FormCreate(QObject*) {
    QPalette grey = ctrPanel->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        grey.setColor(role, inactiveGrey);
    ctrPanel->setPalette(grey);

    connect(hintRouter_, &HintRouter::hintChanged, this, [this] { AppHint(hintRouter_); });

    docMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    docMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    if (library_.QueryDeviceInfo(device::diOnly, nullptr, nullptr, {}, nullptr, nullptr) != 0)
        boxes_.warning("ERROR",
                       "This program requires exactly one MIRVAK USB device be attached to the "
                       "computer");

    LoadSettings();
}

void TMainForm::FormClose(QObject*, CloseAction& Action) {
    Action = CloseAction::caFree;
}

void TMainForm::AppHint(QObject*) {
    StatusBar1->showMessage(hintRouter_->hint());
}

std::uint32_t TMainForm::EEPROMRead(std::uint16_t address, std::uint32_t& length,
                                    std::span<std::uint8_t> data) {
    return device::vendor::EEPROMRead(library_, address, length, data);
}

void TMainForm::pnpTimerTimer(QObject*) {
    if (pnpTimer->Tag == 0)
        return;
    const device::DetectionOutcome outcome =
        device::DetectCard(library_, DIOByteCount, CounterBlockCount);
    if (outcome.failed) {
        if (outcome.clearMemo)
            pnpMemo->clear();
        for (const std::string& line : outcome.lines)
            appendMemoLine(pnpMemo, QString::fromStdString(line));
    } else {
        switch (outcome.counterPanel) {
        case device::CounterPanelChange::EnableWithWindowFont:
            ctrPanel->setPalette(palette());
            ctrPanel->setEnabled(true);
            break;
        case device::CounterPanelChange::EnableKeepOwnFont:
            ctrPanel->setEnabled(true);
            break;
        case device::CounterPanelChange::Unchanged:
            break;
        }
        setMemoText(pnpMemo, QString::fromStdString(outcome.report));
    }
    pnpTimer->Tag = outcome.tag;
}

} // namespace shell
