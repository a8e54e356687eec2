/*
 * Builds the main window and ties its panels, timers and the board library together. The
 * constructor makes the controls, then the timers; from then on work is driven by timer ticks, key
 * presses and the library's board change callback. Handlers run through runHandler, which turns
 * exceptions into message boxes. The detection tick asks the library what is attached, passes the
 * result to the window and the counter panel, and decides through the timer's Tag whether another
 * tick is needed.
 */
#include "MainUnit.h"

#include "EnterKeyFilter.h"
#include "HintRouter.h"
#include "MessageBoxes.h"

#include "tools/Anchors.h"
#include "tools/ControlFactory.h"
#include "tools/Controls.h"
#include "tools/CounterPanel.h"
#include "tools/DebugLog.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/EepromPanel.h"
#include "tools/FeaturePanel.h"
#include "tools/Fonts.h"
#include "tools/GenericRequestPanel.h"
#include "tools/Memo.h"
#include "tools/MonitorPanel.h"

#include "board/BoardOperations.h"
#include "codec/ConversionError.h"
#include "config/DetectionReport.h"
#include "device/BusFacts.h"
#include "device/DeviceLibrary.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>

namespace shell {

namespace {
const QString windowCaption =
    QStringLiteral("USB Trevalon Diagnostic and Control Utility (Engineering Test) v1.0b");
// Serves both as the opening size and as the minimum, so the window can grow but not shrink below
// the design.
const QSize clientSize(1476, 815);
const QColor inactiveGrey(0x88, 0x88, 0x88);

const QStringList welcomeText = {
    "Welcome to the Engineering Utility for the new \"Trevalon\" update for our USB Data "
    "Acquisition product line.",
    "",
    "The Trevalon update adds many features to virtually every USB DAQ board.  These features "
    "are known internally by TLAs (three letter acronyms) as follows:",
    "",
    "DEF: Power-on Defaults",
    "WDG: Watchdog Timer",
    "MAP: Digital Mapping Matrix",
    "CLN: Cleanup.  This unifies many firmware features in a new source library",
    "PNP: A new \"plug and play\" data struct",
    "PWR: update the firmwares to report 500mA power requirement",
    "PWM: Pulse Width Modifiable digital outputs",
    "DEB: digital I/O bits can configured for a \"debounced\" mode",
    "LATCH: Digital inputs can have configurable latches enabled",
    "",
    "",
    "This engineering utility will attempt to provide test and evaluation tools for these "
    "features.",
    " ",
};
} // namespace

// createControls runs inside the initialiser list because the members after it take their rows and
// edits from the panels it makes. Members are initialised in the order of their declaration, not
// of this list, so controlsMade_ has to be declared ahead of them, and settings_, which
// createControls passes on, ahead of controlsMade_.
TMainForm::TMainForm(device::DeviceLibrary& library, SettingsLocation settings, MessageBoxes& boxes,
                     QWidget* parent)
    : QMainWindow(parent), library_(library), settings_(std::move(settings)), boxes_(boxes),
      hintRouter_(new HintRouter(this)),
      keyHook_(new tools::KeyPressHook(
          [this](QObject* sender, QChar& key) { runHandler([&] { EditKeyPress(sender, key); }); },
          this)),
      enterKey_(new EnterKeyFilter(this)), controlsMade_(createControls()),
      MapRows(featurePanel->mapTable->rows), PwmRows(featurePanel->pwmTable->rows),
      DefCtrRows(deviceConfigPanel->defEditors->ctrRows),
      DefAdcEdits(deviceConfigPanel->defEditors->adcEdits),
      DefDioConEdits(deviceConfigPanel->defEditors->dioConEdits),
      DefDioEdits(deviceConfigPanel->defEditors->dioEdits),
      DefDacEdits(deviceConfigPanel->defEditors->dacEdits),
      WdgCtrRows(deviceConfigPanel->wdgEditors->ctrRows),
      WdgAdcEdits(deviceConfigPanel->wdgEditors->adcEdits),
      WdgDioConEdits(deviceConfigPanel->wdgEditors->dioConEdits),
      WdgDioEdits(deviceConfigPanel->wdgEditors->dioEdits),
      WdgDacEdits(deviceConfigPanel->wdgEditors->dacEdits) {
    resize(clientSize);
    setMinimumSize(clientSize);
    // Comes after the controls, since the sampling timer is connected to monitorPanel.
    createTimers();
}

TMainForm::~TMainForm() {
    // The callback set in createTimers captures this form, while the library is only held by
    // reference and is not destroyed with it. Clearing the callback first keeps a board change
    // from reaching a form that is being taken down.
    if (device::BusFacts* facts = device::BusFactsOf(library_))
        facts->onBoardSetChange({});
    FormDestroy(this);
}

// Returns a value only so that the call can initialise a member; the result carries no data.
TMainForm::ControlsMade TMainForm::createControls() {
    setObjectName("MainForm");
    setWindowTitle(windowCaption);
    setFont(tools::windowFont());
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->resize(1476, 796);
    setCentralWidget(client);
    auto* anchors = new tools::Anchors(this);

    PageControl1 = new QTabWidget(client);
    tools::setDesignPlace(PageControl1, "PageControl1", {8, 32, 441, 489});
    DEFtabsheet = tools::page(PageControl1, "DEFtabsheet", "DEF IO");
    wdgtabsheet = tools::page(PageControl1, "wdgtabsheet", "WDG IO");
    TabSheet1 = tools::page(PageControl1, "TabSheet1", "DEBUG TEXT");
    ListData = tools::memo(TabSheet1, "ListData", {0, 0, 433, 461});
    ListData->setFont(tools::consoleFont(11));
    anchors->fill(ListData);
    // Takes ListData, so the memo has to be made first.
    debugLog_ = std::make_unique<tools::DebugLog>(ListData);
    PageControl1->setCurrentWidget(DEFtabsheet);

    pnpMemo = tools::memo(client, "pnpMemo", {456, 8, 481, 81});
    pnpMemo->setStatusTip("Card Detection Status information");
    // Error lines pile up at every tick while several boards are attached: keep the latest.
    tools::keepLastMemoLines(pnpMemo, 500);
    pnpMemo->setFont(tools::consoleFont(16));
    docMemo = tools::memo(client, "docMemo", {456, 96, 481, 225});
    docMemo->setFont(tools::consoleFont(11));
    docMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    docMemo->setPlainText(welcomeText.join('\n'));

    // The order matters: deviceConfigPanel is given featurePanel and the two tab pages, so those
    // must exist by then. Further down, SuccLabel is placed in a group box of genericRequestPanel,
    // and the status bar takes a label from monitorPanel.
    genericRequestPanel = new tools::GenericRequestPanel(*this, client, settings_, this);
    featurePanel = new tools::FeaturePanel(*this, client, this);
    deviceConfigPanel =
        new tools::DeviceConfigPanel(*this, client, DEFtabsheet, wdgtabsheet, *featurePanel, this);
    eepromPanel = new tools::EepromPanel(*this, client, TabSheet1, this);
    monitorPanel = new tools::MonitorPanel(*this, client, this);
    counterPanel = new tools::CounterPanel(*this, client, this);

    SuccLabel =
        tools::label(genericRequestPanel->GroupBox1, "SuccLabel", {2, 122, 1472, 17}, "", false);
    SuccLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SuccLabel->setAutoFillBackground(true);
    logResultLinePaints();
    anchors->anchor(SuccLabel, tools::akLeft | tools::akRight | tools::akBottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);
    // A permanent widget stays visible while showMessage puts up a hint, so hints do not cover the
    // recording label.
    StatusBar1->addPermanentWidget(monitorPanel->recordingLabel);
    return {};
}

// Creates the three timers and connects their ticks. Detection and sampling start here;
// RestoreTime gets its interval but is not started. Ticks are delivered by the event loop, so none
// arrives while the form is still being constructed.
void TMainForm::createTimers() {
    pnpTimer = new DetectionTimer(this);
    pnpTimer->setObjectName("pnpTimer");
    pnpTimer->setInterval(500);
    pnpTimer->Tag = 1; // starts it: the first tick detects
    RestoreTime = new TaggedTimer(this);
    RestoreTime->setObjectName("RestoreTime");
    RestoreTime->setInterval(500);
    daqTimer = new TaggedTimer(this);
    daqTimer->setObjectName("daqTimer");
    daqTimer->setInterval(1);

    using Handler = void (TMainForm::*)(QObject*);
    // Connects a timer to a handler method and passes the timer itself as the sender. The lambda
    // copies timer and handler, because it outlives this function's locals.
    auto onTimer = [this](QTimer* timer, Handler handler) {
        connect(timer, &QTimer::timeout, this,
                [this, timer, handler] { runHandler([&] { (this->*handler)(timer); }); });
    };
    onTimer(pnpTimer, &TMainForm::pnpTimerTimer);
    // A library that tells of boards coming and going has the detection run at the next tick,
    // whatever results come in between.
    if (device::BusFacts* facts = device::BusFactsOf(library_))
        facts->onBoardSetChange([this] { pnpTimer->requestForBoardSetChange(); });
    onTimer(RestoreTime, &TMainForm::RestoreTimeTimer);
    // With monitorPanel as the context object, Qt drops this connection when the panel is
    // destroyed, and a late tick cannot call into it.
    connect(daqTimer, &QTimer::timeout, monitorPanel,
            [this] { runHandler([&] { monitorPanel->daqTimerTimer(daqTimer); }); });
    daqTimer->start();
}

void TMainForm::showError(const QString& text) {
    boxes_.error(text);
}

// One hook serves each edit registered here. For a key press it calls EditKeyPress through
// runHandler.
void TMainForm::useEditKeyPress(QLineEdit* edit) {
    edit->installEventFilter(keyHook_);
}

void TMainForm::EditKeyPress(QObject*, QChar& Key) {
    // Key is a reference, so the change is made in the caller's character: "a" becomes "A". Only a
    // to z are changed; digits and accented letters stay as typed.
    if (Key >= u'a' && Key <= u'z')
        Key = Key.toUpper();
}

// Runs a handler's body and shows a conversion error or standard exception as an error box. Slots
// need this, as Qt does not support exceptions that leave a slot and pass through its event loop.
// The body stops at the throw, and what it had already changed stays changed.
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

// Lets FormClose choose what closing does and translates the choice into Qt's terms: an ignored
// event keeps the window open, an accepted one hides it. caHide stands if FormClose sets nothing,
// but it currently sets caFree, which is accepted in the same way.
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
    // Centres at the first show only, so a window that is hidden and shown again stays where the
    // user left it. The available geometry leaves out taskbars and the like.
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

// Start-up work that the constructor does not call, unlike FormDestroy, which the destructor calls
// itself. Hints reach the status bar only once this has run, as the connection is made here.
void TMainForm::FormCreate(QObject*) {
    QGroupBox* ctrPanel = counterPanel->ctrPanel;
    QPalette grey = ctrPanel->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        grey.setColor(role, inactiveGrey);
    ctrPanel->setPalette(grey);

    connect(hintRouter_, &HintRouter::hintChanged, this, [this] { AppHint(hintRouter_); });

    // Replaces the scroll bar policy that createControls gave this memo.
    docMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    docMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Any result but 0 only brings up the warning; start-up goes on, and the detection timer keeps
    // looking for a board.
    if (board::CheckOneBoard(library_) != 0)
        boxes_.warning("ERROR",
                       "This program requires exactly one MIRVAK USB device be attached to the "
                       "computer");

    genericRequestPanel->LoadSettings();
}

void TMainForm::FormDestroy(QObject* Sender) {
    genericRequestPanel->FormDestroy(Sender);
}

void TMainForm::FormClose(QObject*, CloseAction& Action) {
    Action = CloseAction::caFree;
}

void TMainForm::AppHint(QObject*) {
    // An empty hint clears the message, so the bar goes blank when the pointer leaves the hinted
    // controls.
    StatusBar1->showMessage(hintRouter_->hint());
}

// length goes in as the number of bytes wanted and comes back as the number read, so callers must
// check it as well as the returned code.
std::uint32_t TMainForm::EEPROMRead(std::uint16_t address, std::uint32_t& length,
                                    std::span<std::uint8_t> data) {
    // Asks for the smallest of the wanted length, the room in data and the library's transfer
    // limit: 256 wanted with room for 64 asks for at most 64. A longer read takes several calls.
    const auto asked = static_cast<std::uint16_t>(
        std::min<std::size_t>({length, data.size(), board::TransferLimit(library_)}));
    const board::ReceivedBytes read = board::ReadEeprom(library_, address, asked);
    std::copy(read.bytes.begin(), read.bytes.end(), data.begin());
    length = static_cast<std::uint32_t>(read.bytes.size());
    return read.code;
}

// One detection tick. Without a usable result it adds the report to the memo and asks for another
// tick; with one it stores the board's counts, informs the counter panel and shows the report.
void TMainForm::pnpTimerTimer(QObject*) {
    // Taken first: a change that the detection's own calls notice asks for one more.
    const bool boardSetChanged = pnpTimer->takeBoardSetChange();
    // Either request is enough: a board change brings a detection even when an earlier result has
    // set the Tag to 0.
    if (pnpTimer->Tag == 0 && !boardSetChanged)
        return;
    const config::DetectionFacts facts = board::DetectCard(library_);
    const std::vector<std::string> lines = config::DetectionReportLines(facts);
    if (!facts.found()) {
        // With no board the memo holds just the two lines; with several they pile up.
        if (facts.mask == 0)
            pnpMemo->clear();
        for (const std::string& line : lines)
            tools::appendMemoLine(pnpMemo, QString::fromStdString(line));
        // The note follows the report at each tick without a board found, so it comes back after
        // the memo has been cleared.
        if (!detectionNote_.isEmpty())
            tools::appendMemoLine(pnpMemo, detectionNote_);
        // Keeps the timer running, so the next tick, 500 ms later, tries again.
        pnpTimer->Tag = 1;
        return;
    }
    setDetection(facts.dioByteCount, facts.counterBlockCount);
    if (facts.compatible())
        counterPanel->compatibleBoardFound(facts.counterBlockCount != 0);
    tools::setMemoText(pnpMemo, QString::fromStdString(config::DetectionReportText(lines)));
    // A compatible board ends the polling; an incompatible one is looked at again at the next
    // tick. This overwrites a Tag set during the detection, but a board change noted meanwhile has
    // its own flag and still gets its tick.
    pnpTimer->Tag = facts.compatible() ? 0 : 1;
}

} // namespace shell
