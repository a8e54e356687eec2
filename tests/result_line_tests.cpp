#include "WindowFixture.h"

#include "device/ResultCodes.h"
#include "shell/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

using shell::TMainForm;

namespace {
// The colour is read from the label's own palette, so a test sees what was set on it;
// autoFillBackground has to be on as well before that colour is painted.
QColor background(const QLabel* label) {
    return label->palette().color(QPalette::Window);
}
const QColor lime(0, 255, 0);
const QColor red(255, 0, 0);
} // namespace

TEST_F(WindowTest, SuccessClearsTheLineOnLimeAndTheColourGoesAfterHalfASecond) {
    TMainForm& form = createdWindow();
    form.SuccLabel->setText("old");
    form.pnpTimer->Tag = 7;
    EXPECT_EQ(form.ShowResult(0), 0u);
    EXPECT_EQ(form.SuccLabel->text(), "");
    EXPECT_EQ(background(form.SuccLabel), lime);
    EXPECT_EQ(form.pnpTimer->Tag, 0);
    EXPECT_TRUE(form.SuccLabel->autoFillBackground());
    EXPECT_TRUE(form.RestoreTime->isActive());

    ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);
    EXPECT_EQ(background(form.SuccLabel),
              form.genericRequestPanel->GroupBox1->palette().color(QPalette::Window));
    EXPECT_EQ(form.SuccLabel->text(), "");
}

TEST_F(WindowTest, FailureShowsCodeAndTrimmedTextOnRedAndTheTextStays) {
    TMainForm& form = createdWindow();
    struct Case {
        std::uint32_t code;
        const char* digits;
    };
    for (const Case c : {Case{31, "31"}, Case{1167, "1167"}, Case{0xFFFFFFFFu, "4294967295"},
                         Case{424242, "424242"}}) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(form.ShowResult(c.code), c.code);
        const QString text = form.SuccLabel->text();
        EXPECT_TRUE(text.startsWith(QString(c.digits) + ": ")) << text.toStdString();
        EXPECT_EQ(text.mid(int(strlen(c.digits)) + 2),
                  QString::fromStdString(device::SystemErrorText(c.code)).trimmed());
        EXPECT_EQ(text, text.trimmed());
        EXPECT_GT(text.size(), int(strlen(c.digits)) + 2);
        EXPECT_EQ(background(form.SuccLabel), red);
        EXPECT_EQ(form.pnpTimer->Tag, qint64(c.code));
    }
    const QString last = form.SuccLabel->text();
    ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);
    EXPECT_EQ(form.SuccLabel->text(), last);
    EXPECT_NE(background(form.SuccLabel), red);
}

// RestoreTime is armed by the first result and left running by the second, so the second colour
// shows for less than the full time.
TEST_F(WindowTest, ASecondResultDoesNotRestartTheColourReset) {
    TMainForm& form = createdWindow();
    form.ShowResult(0);
    QTest::qWait(100);
    ASSERT_TRUE(form.RestoreTime->isActive());
    const int left = form.RestoreTime->remainingTime();
    // About 400 ms should be left after the wait. Being below 450 keeps it clearly apart from a
    // fresh 500, without which the last comparison would prove little.
    ASSERT_LT(left, 450);
    form.ShowResult(31);
    EXPECT_EQ(background(form.SuccLabel), red);
    EXPECT_TRUE(form.SuccLabel->text().startsWith("31: "));
    // Only what is left of the first arming remains, short of a fresh 500 ms.
    EXPECT_LE(form.RestoreTime->remainingTime(), left);
}

// Hiding or minimising the window during the flash must not keep the colour: it goes 500 ms
// after the first arming, and later successes flash and go again.
TEST_F(WindowTest, TheColourGoesAlsoWhenTheWindowIsHiddenDuringTheFlash) {
    TMainForm& form = createdWindow();
    const QColor normal = form.genericRequestPanel->GroupBox1->palette().color(QPalette::Window);
    for (const auto& [name, hideWindow] :
         std::vector<std::pair<const char*, std::function<void()>>>{
             {"minimised", [&] { form.showMinimized(); }}, {"hidden", [&] { form.hide(); }}}) {
        SCOPED_TRACE(name);
        form.showNormal();
        form.ShowResult(0);
        hideWindow();
        QTest::qWait(50);
        form.ShowResult(0); // a success while hidden does not restart the reset
        ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);
        form.showNormal();
        EXPECT_EQ(background(form.SuccLabel), normal);

        form.ShowResult(0);
        EXPECT_EQ(background(form.SuccLabel), lime);
        ASSERT_EVENTUALLY_EQ(background(form.SuccLabel), normal, 2000);
    }
}

// The result line's debug log, asked for by its logging rule, tells the arming, the reset and
// the colour of each paint, in that order, so that a display where the colour stays can show
// which of them went missing.
namespace {
QStringList* resultLineMessages = nullptr;
void keepResultLineMessage(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (resultLineMessages && QByteArray(context.category) == "trevalon.resultline")
        resultLineMessages->append(text);
}

// Turns the log on and keeps its lines for as long as it lives, also when a check ends the
// test early.
class KeptResultLineLog {
public:
    explicit KeptResultLineLog(QStringList& messages)
        : previous_(qInstallMessageHandler(keepResultLineMessage)) {
        resultLineMessages = &messages;
        QLoggingCategory::setFilterRules(QStringLiteral("trevalon.resultline.debug=true"));
    }
    ~KeptResultLineLog() {
        QLoggingCategory::setFilterRules(QStringLiteral("trevalon.resultline.debug=false"));
        qInstallMessageHandler(previous_);
        resultLineMessages = nullptr;
    }
    KeptResultLineLog(const KeptResultLineLog&) = delete;
    KeptResultLineLog& operator=(const KeptResultLineLog&) = delete;

private:
    QtMessageHandler previous_;
};
} // namespace

TEST_F(WindowTest, TheResultLineLogTellsTheArmingTheResetAndEachPaint) {
    QStringList messages;
    const KeptResultLineLog log(messages);
    TMainForm& form = createdWindow();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString normal =
        form.genericRequestPanel->GroupBox1->palette().color(QPalette::Window).name();
    messages.clear();

    form.ShowResult(0);
    QTest::qWait(100);
    form.ShowResult(31);
    ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);
    ASSERT_EVENTUALLY(messages.contains("painted " + normal + " window exposed: true"), 2000);

    SCOPED_TRACE(messages.join('\n').toStdString());
    const QStringList results = messages.filter(QRegularExpression("^result "));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0], "result 0 on #00ff00 reset armed");
    EXPECT_TRUE(results[1].startsWith("result 31 on #ff0000 reset due in "));
    EXPECT_EQ(messages.filter("reset from"), QStringList{"reset from #ff0000 to " + normal});
    // Each colour reached the screen in turn: lime, red, then the normal colour after the reset.
    const qsizetype lime = messages.indexOf("painted #00ff00 window exposed: true");
    const qsizetype red = messages.indexOf("painted #ff0000 window exposed: true");
    const qsizetype reset = messages.indexOf("reset from #ff0000 to " + normal);
    EXPECT_GT(lime, messages.indexOf(results[0]));
    EXPECT_GT(red, messages.indexOf(results[1]));
    EXPECT_LT(red, reset);
    EXPECT_GT(messages.lastIndexOf("painted " + normal + " window exposed: true"), reset);
}

// A real handler, clicked: "Write" converts the request, value and index fields, then sends
// and reports. A field that does not convert must end it there, with the error box only.
TEST_F(WindowTest, AConversionErrorEndsTheHandlerAndShowsTheErrorBoxNamingTheText) {
    auto board = bus.plug();
    TMainForm& form = createdWindow();
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;
    // An EEPROM byte write to 0x0010: request A2, the address in value and index.
    tool.ReqEdit->setText("A2");
    tool.ValueEdit->setText("0010");
    tool.WriteDataEdit->setText("5C");
    // ShowResult would overwrite the 7 with its code, so finding it unchanged later shows that no
    // result was reported.
    form.pnpTimer->Tag = 7;
    const std::uint8_t before = board->eepromByte(0x0010);
    // If the cell already held 5C, neither the check for no write nor the later check for a write
    // would mean anything.
    ASSERT_NE(before, 0x5C);

    // Request and value still convert, so the handler has done part of its work when the index
    // fails.
    tool.IndexEdit->setText("G1");
    tool.WriteButton->click();
    ASSERT_EQ(boxes.errors, QStringList{"'G1' is not a valid integer value"});
    EXPECT_EQ(board->eepromByte(0x0010), before) << "the write was sent after the error";
    EXPECT_NE(background(form.SuccLabel), lime) << "a result was shown after the error";
    EXPECT_FALSE(form.RestoreTime->isActive());
    EXPECT_EQ(form.pnpTimer->Tag, 7);

    // The same click with a field that converts goes all the way: the window took the error
    // and goes on.
    tool.IndexEdit->setText("0010");
    tool.WriteButton->click();
    EXPECT_EQ(boxes.errors.size(), 1);
    EXPECT_EQ(board->eepromByte(0x0010), 0x5C);
    EXPECT_EQ(background(form.SuccLabel), lime);
    EXPECT_EQ(form.pnpTimer->Tag, 0);
}

// The real boxes are modal; a test closes them from inside their own loop.
TEST(DialogMessageBoxes, WarningIsAModalBoxWithCaptionTextAndOk) {
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool modal = false;
    } seen;
    // Must be queued before warning() is called: that call does not return until the box closes,
    // and the callback runs from the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The values are copied out while the box is open and compared after the loop has ended.
        seen = {box->windowTitle(), box->text(), box->icon(), box->isModal()};
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    shell::DialogMessageBoxes boxes;
    boxes.warning("ERROR", "no board");
    EXPECT_EQ(seen.title, "ERROR");
    EXPECT_EQ(seen.text, "no board");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_TRUE(seen.modal);
}

TEST(DialogMessageBoxes, ErrorBoxShowsTheMessage) {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    shell::DialogMessageBoxes().error("'zz' is not a valid integer value");
    EXPECT_EQ(text, "'zz' is not a valid integer value");
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// The counter monitor reports a success every tick; another call's failure stays on the line.
TEST_F(WindowTest, TheMonitorsTicksDoNotHideAnotherCallsFailure) {
    bus.plug();
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.CounterBlockCount, 1u);
    tools::MonitorPanel& monitor = *form.monitorPanel;
    monitor.ctrCB->click();
    ASSERT_EVENTUALLY(!monitor.ctrLabel->text().isEmpty(), 2000);
    ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);

    // Request 77 is no request of the board's.
    tools::GenericRequestPanel& generic = *form.genericRequestPanel;
    generic.ReqEdit->setText("4D");
    generic.ReadLenEdit->setText("1");
    generic.ReadButton->click();
    const QString failure = form.SuccLabel->text();
    ASSERT_FALSE(failure.isEmpty());
    EXPECT_EQ(form.pnpTimer->Tag, failure.section(':', 0, 0).toUInt());

    // Ticks go on while the colour lasts, and after it; the line keeps the failure.
    const QString counters = monitor.ctrLabel->text();
    ASSERT_EVENTUALLY(monitor.ctrLabel->text() != counters, 2000);
    EXPECT_EQ(form.SuccLabel->text(), failure);
    EXPECT_EQ(background(form.SuccLabel), red);
    EXPECT_EQ(form.pnpTimer->Tag, 0) << "the monitor's success asks for no detection";
    ASSERT_EVENTUALLY_EQ(form.RestoreTime->isActive(), false, 2000);
    const QString later = monitor.ctrLabel->text();
    ASSERT_EVENTUALLY(monitor.ctrLabel->text() != later, 2000);
    EXPECT_EQ(form.SuccLabel->text(), failure);
    EXPECT_NE(background(form.SuccLabel), red);
    EXPECT_NE(background(form.SuccLabel), lime);

    // A success of another call clears it, and the monitor's own results show again.
    generic.ReqEdit->setText("3F");
    generic.ReadButton->click();
    EXPECT_EQ(form.SuccLabel->text(), "");
    EXPECT_EQ(background(form.SuccLabel), lime);
}
