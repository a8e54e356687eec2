/*
 * Checks the main window from the outside: which controls exist, how they are placed and set up,
 * how typing and hints behave, and what the window does with the boards on a simulated bus. The
 * expected names, sizes and texts are literals, so a deliberate change to the form has to be made
 * here as well. Tests of the bare design take the form from window(), while those that need the
 * state after creation use createdWindow() and plug a board beforehand where one is wanted.
 * Geometry is compared after show() or after pending events have run, because Qt may put off
 * layout work until then.
 */
#include "WindowFixture.h"

#include "tools/Controls.h"
#include "tools/Memo.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>

using shell::TMainForm;

namespace {

// One expected control. The kind is compared with the class name in the widget's meta-object,
// which is the exact class: replacing a QLineEdit by a subclass with its own Q_OBJECT would fail
// the row.
struct Named {
    const char* name;
    const char* kind;
};

// Every design-time control, by object name and kind.
const Named designControls[] = {
    {"ReadPNP", "QPushButton"},
    {"ReadDEFRaw", "QPushButton"},
    {"ReadUSR", "QPushButton"},
    {"PageControl1", "QTabWidget"},
    {"pnpMemo", "QPlainTextEdit"},
    {"docMemo", "QPlainTextEdit"},
    {"GlobalTickPanel", "QGroupBox"},
    {"DEBPanel", "QGroupBox"},
    {"LATCHPanel", "QGroupBox"},
    {"ctrPanel", "QGroupBox"},
    {"pwmPanel", "QGroupBox"},
    {"dioBox", "QGroupBox"},
    {"ctrBox", "QGroupBox"},
    {"GroupBox2", "QGroupBox"},
    {"mapPanel", "QGroupBox"},
    {"dioVR", "QPushButton"},
    {"DIOConfigVR", "QPushButton"},
    {"SetDefaults", "QPushButton"},
    {"RestoreDefaults", "QPushButton"},
    {"WatchdogVR", "QPushButton"},
    {"WatchdogEEPROMVR", "QPushButton"},
    {"GroupBox1", "QGroupBox"},
    {"StatusBar1", "QStatusBar"},
    {"Label3", "QLabel"},
    {"Label4", "QLabel"},
    {"Label5", "QLabel"},
    {"Label6", "QLabel"},
    {"Label7", "QLabel"},
    {"ReqEdit", "QLineEdit"},
    {"ValueEdit", "QLineEdit"},
    {"IndexEdit", "QLineEdit"},
    {"WriteDataEdit", "QLineEdit"},
    {"WriteLenLabel", "QLabel"},
    {"WriteButton", "QPushButton"},
    {"ReadDataEdit", "QLineEdit"},
    {"ReadLenEdit", "QLineEdit"},
    {"ReadButton", "QPushButton"},
    {"SaveButton", "QPushButton"},
    {"AutosaveCheck", "QCheckBox"},
    {"SuccLabel", "QLabel"},
    {"StartOutputFrequency", "QPushButton"},
    {"Label8", "QLabel"},
    {"freqEdit", "QLineEdit"},
    {"Label9", "QLabel"},
    {"actualFreqEdit", "QLineEdit"},
    {"ctrModeLost", "QPushButton"},
    {"ctrModeOnly", "QPushButton"},
    {"Label10", "QLabel"},
    {"ctrBlockEdit", "QLineEdit"},
    {"Label11", "QLabel"},
    {"ctrEdit", "QLineEdit"},
    {"Label12", "QLabel"},
    {"ctrModeEdit", "QLineEdit"},
    {"Label13", "QLabel"},
    {"ctrLoadEdit", "QLineEdit"},
    {"dioCB", "QCheckBox"},
    {"ltchCB", "QCheckBox"},
    {"debCB", "QCheckBox"},
    {"dioLabel", "QLabel"},
    {"ctrCB", "QCheckBox"},
    {"ctrLabel", "QLabel"},
    {"Label14", "QLabel"},
    {"latchEdit", "QLineEdit"},
    {"latchBtn", "QPushButton"},
    {"Label15", "QLabel"},
    {"debTickEdit", "QLineEdit"},
    {"Label16", "QLabel"},
    {"debTimeEdit", "QLineEdit"},
    {"Button1", "QPushButton"},
    {"Label17", "QLabel"},
    {"globalTickEdit", "QLineEdit"},
    {"Button2", "QPushButton"},
    {"Label20", "QLabel"},
    {"pwmTickEdit", "QLineEdit"},
    {"Label18", "QLabel"},
    {"Label19", "QLabel"},
    {"Label21", "QLabel"},
    {"pwmSB", "QScrollArea"},
    {"pwmSetCountButton", "QPushButton"},
    {"Label22", "QLabel"},
    {"pwmCountEdit", "QLineEdit"},
    {"pwmConfigButton", "QPushButton"},
    {"pwmDebugMemo", "QPlainTextEdit"},
    {"Label27", "QLabel"},
    {"mapTickEdit", "QLineEdit"},
    {"Label23", "QLabel"},
    {"Label24", "QLabel"},
    {"Label25", "QLabel"},
    {"mapSB", "QScrollArea"},
    {"mapSetCountButton", "QPushButton"},
    {"Label26", "QLabel"},
    {"mapCountEdit", "QLineEdit"},
    {"mapConfigButton", "QPushButton"},
    {"mapDebugMemo", "QPlainTextEdit"},
    {"Label1", "QLabel"},
    {"addrEdit", "QLineEdit"},
    {"readBtn", "QPushButton"},
    {"Label2", "QLabel"},
    {"dataEdit", "QLineEdit"},
    {"writeBtn", "QPushButton"},
    {"DEFtabsheet", "QWidget"},
    {"iostructGB", "QGroupBox"},
    {"iostructDIOConLabel", "QLabel"},
    {"iostructDIOBytesLabel", "QLabel"},
    {"Label28", "QLabel"},
    {"Label29", "QLabel"},
    {"Label30", "QLabel"},
    {"adcSB", "QScrollArea"},
    {"_8254SB", "QScrollArea"},
    {"dacSB", "QScrollArea"},
    {"defButton", "QPushButton"},
    {"def_DACSetEdit", "QLineEdit"},
    {"wdgtabsheet", "QWidget"},
    {"WDG_GB", "QGroupBox"},
    {"WDGiostructdioconLabel", "QLabel"},
    {"WDGiostructdiobytesLabel", "QLabel"},
    {"Label31", "QLabel"},
    {"wdgSecondsEdit", "QLineEdit"},
    {"wdgButton", "QPushButton"},
    {"wdg_DACSetEdit", "QLineEdit"},
    {"Label33", "QLabel"},
    {"Label34", "QLabel"},
    {"Label35", "QLabel"},
    {"WDGadcSB", "QScrollArea"},
    {"WDG_8254SB", "QScrollArea"},
    {"WDGdacSB", "QScrollArea"},
    {"TabSheet1", "QWidget"},
    {"ListData", "QPlainTextEdit"},
    {"ListClear", "QPushButton"},
};

using Widgets = std::initializer_list<QWidget*>;

// An ampersand marks the shortcut letter and takes no room on the button, so "&Write" has to be
// measured as "Write".
QString withoutMnemonic(QString caption) {
    return caption.remove('&');
}

} // namespace

TEST_F(WindowTest, EveryDesignControlExistsByNameWithItsKind) {
    TMainForm& form = window();
    for (const Named& control : designControls) {
        SCOPED_TRACE(control.name);
        // The search goes down through all levels, so controls inside the panels are found from
        // the form. Exactly one hit is wanted: none means a control is missing, two that a name is
        // used twice. The check must stop the test, as front() needs a non-empty list.
        const auto found = form.findChildren<QWidget*>(control.name);
        ASSERT_EQ(found.size(), 1);
        // Both sides are C strings, so they are compared by text and not by pointer.
        EXPECT_STREQ(found.front()->metaObject()->className(), control.kind);
    }
    EXPECT_EQ(form.objectName(), "MainForm");
    EXPECT_EQ(form.windowTitle(),
              "USB Trevalon Diagnostic and Control Utility (Engineering Test) v1.0b");
}

TEST_F(WindowTest, OpensAtDesignSizeOnTheDefPageWithTheWelcomeText) {
    TMainForm& form = window();
    EXPECT_EQ(form.size(), QSize(1476, 815));
    // The minimum equals the opening size, so the window can grow but not shrink.
    EXPECT_EQ(form.minimumSize(), QSize(1476, 815));
    ASSERT_EQ(form.PageControl1->count(), 3);
    EXPECT_EQ(form.PageControl1->tabText(0), "DEF IO");
    EXPECT_EQ(form.PageControl1->tabText(1), "WDG IO");
    EXPECT_EQ(form.PageControl1->tabText(2), "DEBUG TEXT");
    EXPECT_EQ(form.PageControl1->currentWidget(), form.DEFtabsheet);

    form.show();
    // Measured after show(), when the window has its place on the screen, and against the
    // available area, which leaves out panels and docks.
    const QPoint offCentre =
        form.frameGeometry().center() - form.screen()->availableGeometry().center();
    // Two pixels allow for rounding by one in each direction: halving an odd height such as 815
    // cannot come out even.
    EXPECT_LE(offCentre.manhattanLength(), 2);

    const QStringList lines = tools::memoLines(form.docMemo);
    ASSERT_EQ(lines.size(), 17);
    for (int empty : {1, 3, 13, 14})
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    EXPECT_EQ(lines[8], "PNP: A new \"plug and play\" data struct");
    // The last line holds a single space, so it is not among the empty lines checked above.
    EXPECT_EQ(lines[16], " ");
}

// Expects the detection and acquisition timers to run from the start and RestoreTime to wait until
// something starts it. QTimer fires from the event loop, and these checks do not run it, so the
// tags are not changed by a tick between them.
TEST_F(WindowTest, TimersStartWithTheirIntervalsAndTags) {
    TMainForm& form = window();
    EXPECT_TRUE(form.pnpTimer->isActive());
    EXPECT_EQ(form.pnpTimer->interval(), 500);
    EXPECT_EQ(form.pnpTimer->Tag, 1);
    EXPECT_FALSE(form.RestoreTime->isActive());
    EXPECT_EQ(form.RestoreTime->interval(), 500);
    EXPECT_TRUE(form.daqTimer->isActive());
    EXPECT_EQ(form.daqTimer->interval(), 1);
    EXPECT_EQ(form.daqTimer->Tag, 0);
}

TEST_F(WindowTest, CaptionsFitTheirControls) {
    TMainForm& form = window();
    // Shown first, so that style and fonts are settled before the text is measured.
    form.show();
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // A label without text has nothing to measure, and one without an object name is not a
        // design control.
        if (label->text().isEmpty() || label->objectName().isEmpty())
            continue;
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_LE(label->fontMetrics().height(), label->height());
    }
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty() || button->objectName().isEmpty())
            continue;
        SCOPED_TRACE(button->objectName().toStdString());
        const int text = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
        // A check box also needs room for its indicator and the gap beside it. Its size hint
        // includes both, so the hint is compared and not the bare text width.
        if (qobject_cast<QCheckBox*>(button)) {
            EXPECT_LE(button->sizeHint().width(), button->width());
        } else {
            // A push button loses part of its width to frame and padding. The style works out the
            // rectangle left for the caption from the button's current state, so the check follows
            // whatever style the tests run in.
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_LE(text, contents.width());
        }
    }
    for (QGroupBox* box : form.findChildren<QGroupBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Besides the title, 16 pixels of the box's width must stay free: a title 100 pixels wide
        // needs a box of at least 116.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()) + 16, box->width());
    }
}

TEST_F(WindowTest, ConsoleFontsAreFixedPitch) {
    TMainForm& form = window();
    for (QWidget* control : Widgets{form.pnpMemo, form.docMemo, form.ListData,
                                    form.monitorPanel->dioLabel, form.monitorPanel->ctrLabel}) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QFontMetrics metrics(control->font());
        // Narrow and wide letters come out equally long just in a fixed-pitch font; eight of each
        // make a small difference add up.
        EXPECT_EQ(metrics.horizontalAdvance("iiiiiiii"), metrics.horizontalAdvance("WWWWWWWW"));
    }
    EXPECT_EQ(form.pnpMemo->font().pixelSize(), 16);
    EXPECT_EQ(form.ListData->font().pixelSize(), 11);
    EXPECT_TRUE(form.monitorPanel->dioLabel->font().bold());
    EXPECT_EQ(form.monitorPanel->dioLabel->font().pixelSize(), 19);
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(WindowTest, EnlargingTheWindowMovesAndStretchesTheAnchoredControls) {
    TMainForm& form = window();
    form.show();
    struct Before {
        QWidget* control;
        QRect place;
    };
    // The places before the resize. Geometry is relative to the parent, so a control inside a
    // panel that moves as a whole keeps its own position.
    std::vector<Before> before;
    for (QWidget* c : Widgets{form.genericRequestPanel->GroupBox1,
                              form.monitorPanel->dioBox,
                              form.genericRequestPanel->WriteDataEdit,
                              form.genericRequestPanel->ReadDataEdit,
                              form.genericRequestPanel->Label6,
                              form.genericRequestPanel->Label7,
                              form.genericRequestPanel->WriteLenLabel,
                              form.genericRequestPanel->ReadLenEdit,
                              form.genericRequestPanel->WriteButton,
                              form.genericRequestPanel->ReadButton,
                              form.featurePanel->pwmPanel,
                              form.featurePanel->mapPanel,
                              form.featurePanel->pwmDebugMemo,
                              form.featurePanel->mapSB,
                              form.featurePanel->SetDefaults,
                              form.counterPanel->ctrPanel,
                              form.StatusBar1,
                              form.deviceConfigPanel->ReadPNP,
                              form.monitorPanel->ctrBox,
                              form.SuccLabel})
        before.push_back({c, c->geometry()});

    // Different amounts for width and height, so that a control following the wrong edge cannot
    // pass by chance.
    form.resize(1476 + 100, 815 + 40);
    QCoreApplication::processEvents();

    // Looks up the saved rectangle. A control that was not saved gives an empty one, so whatever
    // is checked below must also be in the list above.
    auto place = [&](QWidget* c) {
        for (const Before& b : before)
            if (b.control == c)
                return b.place;
        return QRect();
    };
    // For controls held at their top left corner, with the right or the bottom edge following the
    // window.
    auto grewBy = [&](QWidget* c, int dw, int dh) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_EQ(c->pos(), place(c).topLeft());
        EXPECT_EQ(c->size(), place(c).size() + QSize(dw, dh));
    };
    // For controls that keep their size and their distance to the right or bottom edge; with 0 and
    // 0 it checks that a control stays where it was.
    auto movedBy = [&](QWidget* c, int dx, int dy) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_EQ(c->pos(), place(c).topLeft() + QPoint(dx, dy));
        EXPECT_EQ(c->size(), place(c).size());
    };
    for (QWidget* c : Widgets{form.monitorPanel->dioBox, form.genericRequestPanel->WriteDataEdit,
                              form.genericRequestPanel->ReadDataEdit,
                              form.genericRequestPanel->Label6, form.SuccLabel})
        grewBy(c, 100, 0);
    for (QWidget* c :
         Widgets{form.genericRequestPanel->Label7, form.genericRequestPanel->WriteLenLabel,
                 form.genericRequestPanel->ReadLenEdit, form.genericRequestPanel->WriteButton,
                 form.genericRequestPanel->ReadButton})
        movedBy(c, 100, 0);
    for (QWidget* c : Widgets{form.featurePanel->pwmPanel, form.featurePanel->mapPanel,
                              form.featurePanel->pwmDebugMemo, form.featurePanel->mapSB})
        grewBy(c, 0, 40);
    for (QWidget* c : Widgets{form.featurePanel->SetDefaults, form.counterPanel->ctrPanel})
        movedBy(c, 0, 40);
    for (QWidget* c : Widgets{form.deviceConfigPanel->ReadPNP, form.monitorPanel->ctrBox})
        movedBy(c, 0, 0);
    // The arguments shift left, top, right and bottom: the box keeps its left edge and its height,
    // moves down by 40 and becomes 100 wider.
    EXPECT_EQ(form.genericRequestPanel->GroupBox1->geometry(),
              place(form.genericRequestPanel->GroupBox1).adjusted(0, 40, 100, 40));
    EXPECT_EQ(form.StatusBar1->y(), place(form.StatusBar1).y() + 40);
    // The debug text has no margin: it fills its page at the new size.
    EXPECT_EQ(form.ListData->geometry(), form.TabSheet1->rect());

    // Smaller than the minimum in both directions, so Qt holds the window at the design size.
    form.resize(1000, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(1476, 815));
}

// Reads the form before any board is detected or key typed, so these are the settings it opens
// with.
TEST_F(WindowTest, DesignSettingsOfTheControls) {
    TMainForm& form = window();
    EXPECT_FALSE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_FALSE(form.monitorPanel->ltchCB->isEnabled());
    EXPECT_FALSE(form.monitorPanel->debCB->isEnabled());
    EXPECT_FALSE(form.monitorPanel->dioCB->isChecked());
    EXPECT_TRUE(form.genericRequestPanel->AutosaveCheck->isChecked());
    EXPECT_TRUE(form.genericRequestPanel->ReadDataEdit->isReadOnly());
    EXPECT_TRUE(form.counterPanel->actualFreqEdit->isReadOnly());
    EXPECT_EQ(form.monitorPanel->dioCB->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.featurePanel->pwmSB->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.featurePanel->mapSB->frameShape(), QFrame::NoFrame);
    EXPECT_NE(form.deviceConfigPanel->adcSB->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.genericRequestPanel->ReqEdit->text(), "00");
    EXPECT_EQ(form.eepromPanel->addrEdit->text(), "1FFF");
    EXPECT_EQ(form.counterPanel->freqEdit->text(), "100000.0");
    EXPECT_EQ(form.featurePanel->pwmTickEdit->text(), "200");
    // text() returns the caption with its ampersand. The odd spaces in the two captions below are
    // part of the expected text as well.
    EXPECT_EQ(form.genericRequestPanel->WriteButton->text(), "&Write");
    EXPECT_EQ(form.featurePanel->pwmPanel->title(), "PWM Config ( all numbers decimal! ) ");
    EXPECT_EQ(form.featurePanel->mapSetCountButton->text(), "Set Tick  Only");
    for (QPushButton* b : form.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    // Hints are status tips shown in the status bar, so no widget may have a tool tip beside them.
    for (QWidget* w : form.findChildren<QWidget*>())
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
}

TEST_F(WindowTest, UpperCaseEditsKeepTypedLettersInUpperCase) {
    TMainForm& form = window();
    form.show();
    // Typed as key events, because setText() would not pass through the handling of keys. Clearing
    // first removes the preset text, and the digit shows that other characters come through
    // unchanged.
    for (QLineEdit* e :
         {form.genericRequestPanel->ValueEdit, form.genericRequestPanel->WriteDataEdit,
          form.genericRequestPanel->ReadLenEdit}) {
        e->clear();
        QTest::keyClicks(e, "ab1f");
        EXPECT_EQ(e->text(), "AB1F") << e->objectName().toStdString();
    }
    // The counterpart: this edit does not convert, so the small letters must stay.
    form.featurePanel->mapTickEdit->clear();
    QTest::keyClicks(form.featurePanel->mapTickEdit, "ab");
    EXPECT_EQ(form.featurePanel->mapTickEdit->text(), "ab");
}

TEST(KeyPressHook, TheHandlerCanPutAnotherCharacterInPlaceOfTheTypedOne) {
    QLineEdit edit;
    QStringList seenBy;
    // The handler gets the character by reference, so assigning to it changes what reaches the
    // edit: of "aqq1", both q become Q and the rest passes.
    tools::KeyPressHook hook(
        [&](QObject* sender, QChar& key) {
            seenBy << sender->objectName();
            if (key == 'q')
                key = 'Q';
        },
        nullptr);
    edit.setObjectName("edit");
    edit.installEventFilter(&hook);
    QTest::keyClicks(&edit, "aqq1");
    EXPECT_EQ(edit.text(), "aQQ1");
    // One call per typed character, including those left as they were, with the edit as sender.
    EXPECT_EQ(seenBy, QStringList({"edit", "edit", "edit", "edit"}));
    // A key that types no character must still do its work: Backspace removes the 1 from "aQQ1".
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "aQQ");
}

TEST_F(WindowTest, FormCreateGreysTheCounterToolsAndLeavesTheDocMemoOneScrollBar) {
    bus.plug();
    TMainForm& form = createdWindow();
    // The grey is set in the palette's text colour, apart from the disabled state, so both are
    // checked.
    EXPECT_EQ(form.counterPanel->ctrPanel->palette().color(QPalette::WindowText),
              QColor(0x88, 0x88, 0x88));
    EXPECT_FALSE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(form.docMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.docMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WindowTest, PresenceCheckWarnsUnlessExactlyOneBoardAnswers) {
    for (int boards : {0, 1, 2}) {
        SCOPED_TRACE(boards);
        // Each count gets a bus, library, message recorder and window of its own, so warnings from
        // one round cannot be counted in the next. The form is declared last and so destroyed
        // first, while the objects it was given still exist.
        device::sim::SimulatedBus localBus;
        for (int i = 0; i < boards; ++i)
            localBus.plug();
        device::TransportDeviceLibrary localLibrary(localBus);
        RecordingMessageBoxes localBoxes;
        TMainForm form(localLibrary, shell::SettingsLocation{settingsDir.filePath("settings")},
                       localBoxes);
        // Called by hand, since the check for boards happens here and not in the constructor.
        form.FormCreate(&form);
        if (boards == 1) {
            EXPECT_TRUE(localBoxes.warnings.empty());
        } else {
            // Exactly one warning for 0 and for 2 boards. The size has to be asserted, because the
            // next lines read the first element.
            ASSERT_EQ(localBoxes.warnings.size(), 1u);
            EXPECT_EQ(localBoxes.warnings[0].caption, "ERROR");
            EXPECT_EQ(localBoxes.warnings[0].text,
                      "This program requires exactly one MIRVAK USB device be attached to the "
                      "computer");
        }
        // Holds for one board too: finding it present is not enough to enable the counter tools.
        EXPECT_FALSE(form.counterPanel->ctrPanel->isEnabled());
    }
}

TEST_F(WindowTest, StatusBarShowsTheHintUnderThePointerOrOfItsNearestContainer) {
    TMainForm& form = createdWindow();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The offscreen screen is smaller than the window: bring each control onto it first.
    auto pointAt = [&](QWidget* control, QPoint at = {}) {
        // A null point stands for the control's centre. Another point is passed where the hint of
        // a container itself is wanted.
        if (at.isNull())
            at = control->rect().center();
        const QPoint centre = control->mapTo(&form, at);
        // Moves the window so that the target point comes to the centre of the screen, then lets
        // the move take effect before the pointer is sent there.
        form.move(form.screen()->geometry().center() - centre);
        QCoreApplication::processEvents();
        // The pointer goes to a corner of the screen first, so that reaching the control is a
        // fresh entry even if it was already under the pointer.
        QTest::mouseMove(&form, form.mapFromGlobal(QPoint(5, 5)));
        QTest::mouseMove(control, at);
        QCoreApplication::processEvents();
        return form.StatusBar1->currentMessage();
    };
    // The memo's text area is a child without a hint of its own.
    EXPECT_EQ(pointAt(form.pnpMemo->viewport()), "Card Detection Status information");
    EXPECT_EQ(pointAt(form.eepromPanel->Label1), "");
    EXPECT_EQ(pointAt(form.eepromPanel->readBtn), "READ BYTE from EEPROM");
    EXPECT_EQ(pointAt(form.eepromPanel->GroupBox2, {228, 85}), "");
    EXPECT_EQ(pointAt(form.eepromPanel->ReadUSR), "Read EEPROM from $1E00 to $1E1F");
    // The counter tools are disabled until a board with counters is found; hints still show.
    ASSERT_FALSE(form.counterPanel->ctrPanel->isEnabled());
    EXPECT_EQ(pointAt(form.counterPanel->ctrBlockEdit), "CTR Block Index");
    EXPECT_EQ(pointAt(form.counterPanel->ctrPanel, {260, 70}), "");
    // The scroll bar is another part of the memo without a hint, so it shows the memo's, as the
    // viewport does.
    EXPECT_EQ(pointAt(form.pnpMemo->verticalScrollBar()), "Card Detection Status information");

    // From a control with a hint back onto a container with one: the container's shows.
    form.eepromPanel->GroupBox2->setStatusTip("EEPROM tools");
    EXPECT_EQ(pointAt(form.eepromPanel->readBtn), "READ BYTE from EEPROM");
    // Goes straight from the button to the box. pointAt() would pass through the corner of the
    // screen in between, and the step from a child back to its container would not be tested.
    QTest::mouseMove(form.eepromPanel->GroupBox2, {228, 85});
    QCoreApplication::processEvents();
    EXPECT_EQ(form.StatusBar1->currentMessage(), "EEPROM tools");
}

// Detection and "Read PNP+DEF" write what they found into the window's board session, which
// tells its subscribers; the fields stay readable on the window.
TEST_F(WindowTest, DetectionAndThePnpReadAnnounceWhatTheyFound) {
    bus.plug();
    TMainForm& form = createdWindow();
    std::vector<std::pair<std::uint32_t, std::int32_t>> seen;
    // Copies the fields at each notice, so the list shows what a subscriber could read at that
    // moment and not just the final state.
    form.onChange([&] { seen.emplace_back(form.DIOByteCount, form.PNPValid); });
    // Calls the timer's handler directly, which saves waiting for its 500 ms interval.
    form.pnpTimerTimer(form.pnpTimer);
    form.pnpTimerTimer(form.pnpTimer); // found already: nothing new
    // One notice for two detections: 4 DIO bytes are known, while PNPValid is still 0 because the
    // table itself has not been read.
    ASSERT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{4, 0}}));
    form.deviceConfigPanel->ReadPNP->click();
    // Looks at the last notice alone, so the read may announce more than once on its way.
    EXPECT_EQ(seen.back(), (std::pair<std::uint32_t, std::int32_t>{4, 1}));
    EXPECT_EQ(form.PNPStruct.DIOBytes, 4);
}
