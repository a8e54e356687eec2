// Every handler of the window that talks to the board, run against a board that misbehaves:
// the call fails with a code, the reply is shorter than asked, or the board is pulled out.
// One table lists the handlers; three suites run it the three ways.
//
// Each case starts from a window that has found the board, read its PNP descriptor and DEF
// record, and then had its editors changed by hand, so that anything a handler rewrites by
// mistake shows. After a failure the whole window is compared with its state before the click:
// only what the row names may change.

#include "DefaultBoard.h"
#include "Responsiveness.h"
#include "WindowFixture.h"

#include "codec/HexCodec.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "tools/Memo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

using shell::TMainForm;
namespace vendor = device::vendor;
namespace result = device::result;
using device::ResultCode;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Declared ahead because the two classes need each other: the table's steps take a SweepTest, and
// SweepTest's methods take a Row made of such steps.
class SweepTest;
using Step = std::function<void(SweepTest&)>;

// Where a handler's failing call sits: its bRequest, how many transfers with that bRequest go
// through before it, and how many of the handler's transfers reach the board before it (for
// pulling the board out right there).
struct FaultPoint {
    std::uint8_t request = 0;
    // Counts only transfers with the same bRequest, and 0 fails the first one. The DEF record read
    // of ReadPNP has 1, because the length read before it uses the same request.
    std::uint32_t passing = 0;
    // Counts the handler's transfers whatever their request. For that same DEF record read it is
    // 3: the descriptor's length, the descriptor and the DEF length come first.
    std::uint32_t transfersBefore = 0;
};

// A reply cut short rather than a failed call: the bus caps what the board returns, and the
// handler must cope with the missing rest. ShortCases pairs each entry with its row.
struct ShortReply {
    const char* name;
    std::uint8_t request;
    // The most bytes a reply to this request may carry. The cap goes by request, not by position,
    // so a handler's earlier and shorter read with the same request can pass whole: in SixBytes
    // the length arrives and the descriptor is cut.
    std::uint32_t bytes;
    // What the handler hands the result line (for handlers that report).
    ResultCode code;
    Step check;
};

struct Row {
    const char* name;
    const char* handler; // the slot that the row's act runs
    Step prepare;        // may be empty
    Step act;
    FaultPoint fault;
    // The call's result goes to the result line; the DIO monitor and the watchdog presets
    // leave their reads unreported.
    bool reported = true;
    // The object names (or run-time fields) whose state a failure may change; afterFailure
    // checks them.
    QStringList mayChange;
    // Runs both after a failing call and after a pulled board, so it may not depend on the code.
    // The fixture still holds the pulled board, so its EEPROM can be looked at here.
    Step afterFailure; // may be empty
    // An empty list gives the row no case in ShortReplies; the other two suites still run it.
    std::vector<ShortReply> shortReplies;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

// Not a time-out: after one, the library leaves the board alone for a while (the hung-board
// case below).
constexpr ResultCode kFailure = result::IoDeviceError;
const QColor lime(0, 255, 0), red(255, 0, 0);

// The dump lines of count bytes, as the debug log shows them: the last is empty.
QStringList DumpLines(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(
               codec::HexDump(address, static_cast<std::uint32_t>(bytes.size()), bytes, {}))
        .split("\r\n");
}

QString ResultText(ResultCode code) {
    return QString::number(code) + ": " +
           QString::fromStdString(device::SystemErrorText(code)).trimmed();
}

// Every control's state that a handler could touch, keyed by the path of object names from
// the window down, plus the run-time fields the panels share.
std::map<QString, QString> WindowState(TMainForm& form) {
    std::map<QString, QString> state;
    const auto pathOf = [&form](const QObject* object) {
        QStringList names;
        for (; object && object != &form; object = object->parent())
            names.prepend(object->objectName().isEmpty() ? object->metaObject()->className()
                                                         : object->objectName());
        return names.join('/');
    };
    // Visits the whole tree below the window, so editors that a handler builds or removes change
    // the set of keys. The result line is left out because expectResultLine checks it: it fails
    // the label test, matches no later type and reaches the continue.
    for (QObject* object : form.findChildren<QObject*>()) {
        QString value;
        if (const auto* e = qobject_cast<QLineEdit*>(object))
            value = "text " + e->text();
        else if (const auto* c = qobject_cast<QCheckBox*>(object))
            value = QString("checked %1 enabled %2").arg(c->isChecked()).arg(c->isEnabled());
        else if (const auto* c = qobject_cast<QComboBox*>(object))
            value = QString("item %1").arg(c->currentIndex());
        else if (const auto* m = qobject_cast<QPlainTextEdit*>(object))
            value = m->toPlainText();
        else if (const auto* l = qobject_cast<QLabel*>(object); l && l != form.SuccLabel)
            value = l->text();
        else if (const auto* g = qobject_cast<QGroupBox*>(object))
            value = QString("enabled %1").arg(g->isEnabled());
        else
            continue;
        QString key = pathOf(object);
        // Siblings can share a path, above all unnamed ones. The second gets a + at its end and
        // the third ++, so none overwrites another; the numbering follows the order of
        // findChildren.
        while (state.contains(key))
            key += '+';
        state[key] = value;
    }
    state["PNPStruct"] =
        QString::fromStdString(codec::BytesToHex(config::PnpDescriptorReply(form.PNPStruct)));
    state["PNPValid"] = QString::number(form.PNPValid);
    state["DIOByteCount"] = QString::number(form.DIOByteCount);
    state["CounterBlockCount"] = QString::number(form.CounterBlockCount);
    return state;
}

class SweepTest : public WindowTest {
public:
    using WindowTest::bus;

    QStringList log() const { return tools::memoLines(form->ListData); }
    // Calls the timer's handler directly, so a tick happens now and its transfers can be counted,
    // without waiting for the event loop.
    void tick() { form->monitorPanel->daqTimerTimer(form->daqTimer); }
    QStringList dioLines() const { return form->monitorPanel->dioLabel->text().split('\n'); }
    QStringList counterLines() const { return form->monitorPanel->ctrLabel->text().split('\n'); }

    // The debug log grew by exactly these lines.
    void expectLogAdded(const QStringList& added) const { EXPECT_EQ(log(), logBefore + added); }

    std::shared_ptr<device::sim::FirmwareModel> board;
    TMainForm* form = nullptr;
    tools::GenericRequestPanel* generic = nullptr;
    tools::DeviceConfigPanel* configPanel = nullptr;
    tools::FeaturePanel* features = nullptr;
    tools::EepromPanel* eeprom = nullptr;
    tools::MonitorPanel* monitor = nullptr;
    tools::CounterPanel* counters = nullptr;

    QStringList logBefore;
    Bytes defImageBefore;
    std::map<QString, QString> stateBefore;

protected:
    // A found board, its descriptor and DEF record read, the editors changed by hand, a note
    // in the log; then the row's own preparation, a result line showing success, and the
    // state to compare with.
    void start(const Row& row) {
        board = bus.plug();
        form = &createdWindow();
        generic = form->genericRequestPanel;
        configPanel = form->deviceConfigPanel;
        features = form->featurePanel;
        eeprom = form->eepromPanel;
        monitor = form->monitorPanel;
        counters = form->counterPanel;

        form->pnpTimerTimer(form->pnpTimer);
        ASSERT_EQ(form->pnpTimer->Tag, 0) << "the board is found";
        configPanel->ReadPNP->click();
        ASSERT_EQ(form->PNPValid, 1);
        ASSERT_EQ(form->PwmRows.size(), 8u);
        ASSERT_EQ(form->MapRows.size(), 32u);
        ASSERT_EQ(form->DefCtrRows.size(), 1u);
        ASSERT_EQ(form->DefDioEdits.size(), 4u);
        ASSERT_EQ(form->DefDacEdits.size(), 2u);
        eeprom->ListClear->click();
        tools::appendMemoLine(form->ListData, "engineer's note");
        changeEditorsByHand();
        if (row.prepare)
            row.prepare(*this);
        ASSERT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();

        form->ShowResult(0);
        logBefore = log();
        defImageBefore = board->defImage();
        stateBefore = WindowState(*form);
    }

    // Texts no DEF read gives, in editors of every kind.
    void changeEditorsByHand() {
        // Some of these texts come back in the table's checks: 0ABC, 0DEF and 0C open the DEF
        // image as BC 0A EF 0D 0C, and 66 with the inversion on row 1 gives 81 @ 66 in the PWM
        // memo.
        features->globalTickEdit->setText("0ABC");
        configPanel->wdgSecondsEdit->setText("0DEF");
        features->debTickEdit->setText("0C");
        features->pwmTickEdit->setText("77");
        features->pwmCountEdit->setText("3");
        features->mapCountEdit->setText("4");
        form->PwmRows[1].RightEdit->setText("66");
        form->PwmRows[1].InvertCheck->setChecked(true);
        form->MapRows[2].LeftEdit->setText("9");
        form->DefDioEdits[0]->setText("5A");
        form->WdgDioEdits[1]->setText("A5");
        form->DefDacEdits[0]->setText("1234");
        configPanel->def_DACSetEdit->setText("1F");
        form->DefCtrRows[0].LoadEdit[1]->setText("BEEF");
        form->DefCtrRows[0].ModeCombo[2]->setCurrentIndex(5);
        form->DefCtrRows[0].LoadCheck[0]->setChecked(true);
    }

    // The result line after the handler: the code on red for a reporting handler, with the
    // detection armed by it; untouched for the others.
    void expectResultLine(const Row& row, ResultCode code) {
        if (!row.reported) {
            EXPECT_EQ(form->SuccLabel->text(), "") << "the result line is not touched";
            EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), lime);
            EXPECT_EQ(form->pnpTimer->Tag, 0) << "no new detection";
            return;
        }
        EXPECT_EQ(form->SuccLabel->text(), code == 0 ? QString() : ResultText(code));
        EXPECT_EQ(form->SuccLabel->palette().color(QPalette::Window), code == 0 ? lime : red);
        // The Tag holds the code itself: a nonzero value makes the next timer tick detect again,
        // and 0 keeps it idle.
        EXPECT_EQ(form->pnpTimer->Tag, code);
    }

    // Everything but what the row may change is as it was before the click.
    void expectNothingElseChanged(const Row& row) {
        const std::map<QString, QString> after = WindowState(*form);
        QStringList changed;
        const auto mayChange = [&row](const QString& key) {
            // Compares only the last part of the path, without its + marks, so a name in mayChange
            // covers each control of that name. A run-time field such as PNPValid has no slash and
            // matches whole.
            return row.mayChange.contains(key.section('/', -1).remove('+'));
        };
        // This pass finds what changed or appeared; the one after it finds what went, which a walk
        // over the new state cannot see.
        for (const auto& [key, value] : after) {
            const auto before = stateBefore.find(key);
            if (mayChange(key))
                continue;
            if (before == stateBefore.end())
                changed << key + " appeared: " + value;
            else if (before->second != value)
                changed << key + ": " + before->second + " -> " + value;
        }
        for (const auto& [key, value] : stateBefore) {
            if (!after.contains(key) && !mayChange(key))
                changed << key + " went";
        }
        EXPECT_TRUE(changed.isEmpty()) << changed.join('\n').toStdString();
        // The window could look right although a write got through, so the board's own image is
        // compared as well.
        EXPECT_EQ(board->defImage(), defImageBefore) << "the board's DEF image";
    }

    void expectNoErrorBox() {
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();
        EXPECT_TRUE(boxes.warnings.empty());
    }

    // The next detection tick reports the board afresh, or, after an unreported failure,
    // does nothing. A board that went away is detected again either way.
    void expectDetectionAfter(const Row& row, bool boardWentAway = false) {
        form->pnpMemo->clear();
        form->pnpTimerTimer(form->pnpTimer);
        const QStringList memo = tools::memoLines(form->pnpMemo);
        if (row.reported || boardWentAway)
            EXPECT_EQ(memo.value(1), "Trevalon detected") << memo.join('|').toStdString();
        else
            EXPECT_TRUE(memo.isEmpty()) << memo.join('|').toStdString();
        EXPECT_EQ(form->pnpTimer->Tag, 0);
    }
};

// -------------------------------------------------------------------------------------------
// The handlers.

void TypeRequest(SweepTest& t, const char* request, const char* valueAndIndex,
                 const char* writeData, const char* readLength) {
    tools::GenericRequestPanel& g = *t.generic;
    g.ReqEdit->setText(request);
    g.ValueEdit->setText(valueAndIndex);
    g.IndexEdit->setText(valueAndIndex);
    g.WriteDataEdit->setText(writeData);
    g.ReadLenEdit->setText(readLength);
}

// The button first reads a count from the EEPROM and then fills the fields of the generic tool
// with a request. With the read failed or empty the count is 0, but the rest is filled in all the
// same. The rows type other texts beforehand, so a field left alone shows.
void ExpectWatchdogStagedWithNoBytes(SweepTest& t, const char* valueAndIndex) {
    tools::GenericRequestPanel& g = *t.generic;
    EXPECT_EQ(g.ReqEdit->text(), "2E");
    EXPECT_EQ(g.ValueEdit->text(), valueAndIndex);
    EXPECT_EQ(g.IndexEdit->text(), valueAndIndex);
    EXPECT_EQ(g.WriteDataEdit->text(), "") << "no count read, no data bytes";
    EXPECT_EQ(g.WriteLenLabel->text(), "0");
    EXPECT_EQ(g.ReadLenEdit->text(), "3");
}

// What staging overwrites even when its read fails; ExpectWatchdogStagedWithNoBytes checks the
// contents of these same six fields.
const QStringList kStagedFields{"ReqEdit",       "ValueEdit",     "IndexEdit",
                                "WriteDataEdit", "WriteLenLabel", "ReadLenEdit"};

// The log after "Read PNP+DEF" stopped once the descriptor was read: the separator, the
// description and the separator after it.
void ExpectLogEndsAfterTheDescription(SweepTest& t) {
    t.expectLogAdded(QStringList{""} + DefaultBoardPnpLines() + QStringList{""});
}

// Another board in place of the one whose descriptor the window read, so that a descriptor
// taken over by mistake shows: other counts, another revision.
void SwapInAnotherBoard(SweepTest& t) {
    device::BoardDescription description = device::sim::FirmwareModel::DefaultDescription();
    description.dioByteCount = 3;
    description.counterBlockCount = 2;
    device::sim::PnpTable pnp = device::sim::FirmwareModel::DefaultPnpTable(description);
    pnp.revisionMinor = 0x07;
    pnp.pwmChannels = 4;
    pnp.mapOperations = 16;
    t.bus.unplug(t.board);
    t.board = t.bus.plug(std::make_shared<device::sim::FirmwareModel>(description, pnp));
}

// The monitor with the DIO inputs held, so that each line has a known content, and with the
// latches read once, so that they hold nothing.
void HoldDioInputs(SweepTest& t) {
    // Shown highest byte first: these bytes read 78 56 34 12 on the monitor.
    t.board->setDioInputs(Bytes{0x12, 0x34, 0x56, 0x78});
    // The debounce filter passes a change after 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    t.monitor->dioCB->click();
}

// Counters in mode 1 wait for a gate that never comes: they hold their loads.
void HoldCounterLoads(SweepTest& t) {
    tools::CounterPanel& c = *t.counters;
    c.ctrModeEdit->setText("1");
    const char* loads[] = {"1111", "2222", "3333"};
    for (int counter = 0; counter < 3; ++counter) {
        c.ctrEdit->setText(QString::number(counter));
        c.ctrLoadEdit->setText(loads[counter]);
        c.ctrModeLost->click();
    }
    t.monitor->ctrCB->click();
    t.tick();
    // Proves that the table shows nonzero values, so zeros after a fault cannot be leftovers. A
    // failed ASSERT leaves only this helper, but the suites see it through HasFatalFailure().
    ASSERT_EQ(t.counterLines().value(1), "block 0: 1111 2222 3333 ");
}

// Takes a pointer to member because the table is built before a window exists; the button is
// looked up in the panel when the step runs. The overloads below differ only in the panel, which
// the type of the pointer selects.
Step Click(QPushButton* tools::GenericRequestPanel::*button) {
    return [button](SweepTest& t) { (t.generic->*button)->click(); };
}
Step Click(QPushButton* tools::DeviceConfigPanel::*button) {
    return [button](SweepTest& t) { (t.configPanel->*button)->click(); };
}
Step Click(QPushButton* tools::FeaturePanel::*button) {
    return [button](SweepTest& t) { (t.features->*button)->click(); };
}
Step Click(QPushButton* tools::EepromPanel::*button) {
    return [button](SweepTest& t) { (t.eeprom->*button)->click(); };
}
Step Click(QPushButton* tools::CounterPanel::*button) {
    return [button](SweepTest& t) { (t.counters->*button)->click(); };
}
// The monitor's rows are driven by its timer, so a tick takes the place of the click.
const Step Tick = [](SweepTest& t) { t.tick(); };

// A feature command: one write of the DEF request that changes nothing on the window.
Row FeatureCommand(const char* name, const char* handler,
                   QPushButton* tools::FeaturePanel::*button) {
    return {name, handler, {}, Click(button), {vendor::DefRequest}, true, {}, {}, {}};
}

std::vector<Row> Handlers() {
    using tools::CounterPanel;
    using tools::DeviceConfigPanel;
    using tools::EepromPanel;
    using tools::FeaturePanel;
    using tools::GenericRequestPanel;
    return {
        // The generic tool.
        {"GenericWrite",
         "WriteButtonClick",
         [](SweepTest& t) { TypeRequest(t, "A2", "1E10", "5A", "8"); },
         Click(&GenericRequestPanel::WriteButton),
         {vendor::EepromRequest},
         true,
         {},
         [](SweepTest& t) { EXPECT_EQ(t.board->eepromByte(0x1E10), 0x10); },
         {}},
        {"GenericRead",
         "ReadButtonClick",
         [](SweepTest& t) {
             TypeRequest(t, "A2", "1E00", "", "8");
             t.generic->ReadDataEdit->setText("EE EE EE EE EE EE EE EE");
         },
         Click(&GenericRequestPanel::ReadButton),
         {vendor::EepromRequest},
         true,
         {},
         {},
         {{"ThreeOfEight", vendor::EepromRequest, 3, 0,
           [](SweepTest& t) {
               EXPECT_EQ(t.generic->ReadDataEdit->text(), "00 01 02");
               EXPECT_EQ(t.generic->ReadLenEdit->text(), "3");
           }},
          {"Nothing", vendor::EepromRequest, 0, 0,
           [](SweepTest& t) {
               EXPECT_EQ(t.generic->ReadDataEdit->text(), "");
               EXPECT_EQ(t.generic->ReadLenEdit->text(), "0");
           }}}},
        {"WatchdogVR",
         "WatchdogVRClick",
         [](SweepTest& t) { TypeRequest(t, "A2", "1E00", "01 02", "8"); },
         Click(&GenericRequestPanel::WatchdogVR),
         {vendor::EepromRequest},
         false,
         kStagedFields,
         [](SweepTest& t) { ExpectWatchdogStagedWithNoBytes(t, "0000"); },
         {{"Nothing", vendor::EepromRequest, 0, 0,
           [](SweepTest& t) { ExpectWatchdogStagedWithNoBytes(t, "0000"); }}}},
        {"WatchdogEEPROMVR",
         "WatchdogEEPROMVRClick",
         [](SweepTest& t) { TypeRequest(t, "A2", "1E00", "01 02", "8"); },
         Click(&GenericRequestPanel::WatchdogEEPROMVR),
         {vendor::EepromRequest},
         false,
         kStagedFields,
         [](SweepTest& t) { ExpectWatchdogStagedWithNoBytes(t, "0001"); },
         {{"Nothing", vendor::EepromRequest, 0, 0,
           [](SweepTest& t) { ExpectWatchdogStagedWithNoBytes(t, "0001"); }}}},

        // "Read PNP+DEF": four reads, each of which can fail.
        {"ReadPnpLength",
         "ReadPNPClick",
         SwapInAnotherBoard,
         Click(&DeviceConfigPanel::ReadPNP),
         {vendor::PnpRequest, 0, 0},
         true,
         {"ListData", "PNPValid"},
         [](SweepTest& t) {
             t.expectLogAdded({""});
             EXPECT_EQ(t.form->PNPValid, 0);
         },
         // A descriptor that stops short of its length byte has failed: the board and
         // editors the window knew stay, and the board is detected again.
         {{"SixBytes", vendor::PnpRequest, 6, result::ShortRead,
           [](SweepTest& t) {
               t.expectLogAdded({""});
               EXPECT_EQ(t.form->PNPValid, 0);
               EXPECT_EQ(t.form->PNPStruct, DefaultBoardPnpStruct());
               EXPECT_EQ(t.form->DefDioEdits.size(), 4u);
               EXPECT_EQ(t.form->DefDioEdits[0]->text(), "5A");
               EXPECT_EQ(t.form->PwmRows.size(), 8u);
               EXPECT_EQ(t.form->DefCtrRows[0].LoadEdit[1]->text(), "BEEF");
           }},
          {"Nothing", vendor::PnpRequest, 0, 0,
           [](SweepTest& t) {
               t.expectLogAdded({"", "The pnp table is empty", ""});
               EXPECT_EQ(t.form->PNPValid, 0);
               EXPECT_EQ(t.form->PNPStruct, DefaultBoardPnpStruct());
               EXPECT_EQ(t.form->DefDioEdits[0]->text(), "5A") << "no DEF read";
           }}}},
        {"ReadPnpDescriptor",
         "ReadPNPClick",
         SwapInAnotherBoard,
         Click(&DeviceConfigPanel::ReadPNP),
         {vendor::PnpRequest, 1, 1},
         true,
         {"ListData", "PNPValid"},
         [](SweepTest& t) {
             t.expectLogAdded({""});
             EXPECT_EQ(t.form->PNPValid, 0);
         },
         {}},
        {"ReadPnpDefLength",
         "ReadPNPClick",
         {},
         Click(&DeviceConfigPanel::ReadPNP),
         {vendor::DefRequest, 0, 2},
         true,
         {"ListData"},
         [](SweepTest& t) { ExpectLogEndsAfterTheDescription(t); },
         // A record that stops short of its length byte has failed: every editor keeps what
         // it held, so that "Config RAM DEF" sends no zeros the board never sent.
         {{"TwelveBytes", vendor::DefRequest, 12, result::ShortRead,
           [](SweepTest& t) {
               ExpectLogEndsAfterTheDescription(t);
               EXPECT_EQ(t.features->globalTickEdit->text(), "0ABC");
               EXPECT_EQ(t.features->pwmTickEdit->text(), "77");
               EXPECT_EQ(t.form->PwmRows[1].RightEdit->text(), "66");
               EXPECT_EQ(t.form->MapRows[2].LeftEdit->text(), "9");
               EXPECT_EQ(t.form->DefDioEdits[0]->text(), "5A");
               EXPECT_EQ(t.form->WdgDioEdits[1]->text(), "A5");
               EXPECT_EQ(t.configPanel->def_DACSetEdit->text(), "1F");
               EXPECT_EQ(t.form->DefCtrRows[0].ModeCombo[2]->currentIndex(), 5);
               EXPECT_EQ(t.form->PNPValid, 1) << "the descriptor itself was read";
           }},
          {"Nothing", vendor::DefRequest, 0, 0,
           [](SweepTest& t) {
               ExpectLogEndsAfterTheDescription(t);
               EXPECT_EQ(t.form->DefDioEdits[0]->text(), "5A") << "an empty record fills nothing";
               EXPECT_EQ(t.features->globalTickEdit->text(), "0ABC");
           }}}},
        {"ReadPnpDefRecord",
         "ReadPNPClick",
         {},
         Click(&DeviceConfigPanel::ReadPNP),
         {vendor::DefRequest, 1, 3},
         true,
         {"ListData"},
         [](SweepTest& t) { ExpectLogEndsAfterTheDescription(t); },
         {}},

        // The DEF and WDG images: the dump is logged before the write, and stays.
        {"ConfigRamDef",
         "defButtonClick",
         {},
         Click(&DeviceConfigPanel::defButton),
         {vendor::DefRequest},
         true,
         {"ListData"},
         [](SweepTest& t) {
             const std::size_t size = default_board::ImageSize;
             const QStringList added = t.log().mid(t.logBefore.size());
             ASSERT_EQ(added.size(), static_cast<int>((size + 15) / 16 + 1));
             EXPECT_TRUE(added.front().startsWith("0x0000: BC 0A EF 0D 0C "))
                 << added.front().toStdString();
             EXPECT_EQ(added.back(), "");
         },
         {}},
        {"ConfigRamWdg",
         "wdgButtonClick",
         {},
         Click(&DeviceConfigPanel::wdgButton),
         {vendor::DefRequest},
         true,
         {"ListData"},
         [](SweepTest& t) {
             const std::size_t size = default_board::WdgImageSize;
             const QStringList added = t.log().mid(t.logBefore.size());
             ASSERT_EQ(added.size(), static_cast<int>((size + 15) / 16 + 1));
             EXPECT_TRUE(added.front().startsWith("0x0000: EF 0D ")) << added.front().toStdString();
         },
         {}},

        // The feature commands.
        {"WriteSetupIntoEeprom",
         "SetDefaultsClick",
         {},
         Click(&FeaturePanel::SetDefaults),
         {vendor::DefRequest},
         true,
         {},
         [](SweepTest& t) {
             EXPECT_EQ(t.board->eepromByte(vendor::DefTableAddress), 0xFF) << "nothing committed";
         },
         {}},
        FeatureCommand("RestoreFactoryDefaults", "RestoreDefaultsClick",
                       &FeaturePanel::RestoreDefaults),
        FeatureCommand("LatchConfig", "latchBtnClick", &FeaturePanel::latchBtn),
        FeatureCommand("DebounceConfig", "Button1Click", &FeaturePanel::Button1),
        FeatureCommand("GlobalTickConfig", "Button2Click", &FeaturePanel::Button2),
        FeatureCommand("PwmSetTickOnly", "pwmSetCountButtonClick",
                       &FeaturePanel::pwmSetCountButton),
        FeatureCommand("MapSetTickOnly", "mapSetCountButtonClick",
                       &FeaturePanel::mapSetCountButton),
        {"PwmConfig",
         "pwmConfigButtonCick",
         {},
         Click(&FeaturePanel::pwmConfigButton),
         {vendor::DefRequest},
         true,
         {"pwmDebugMemo"},
         [](SweepTest& t) {
             // The memo is written before the table is sent.
             const QStringList memo = tools::memoLines(t.features->pwmDebugMemo);
             ASSERT_EQ(memo.size(), 10);
             EXPECT_EQ(memo[0], "77");
             EXPECT_EQ(memo[2], "81 @ 66");
             EXPECT_EQ(memo[9], "3");
         },
         {}},
        {"MapConfig",
         "mapConfigButtonClick",
         {},
         Click(&FeaturePanel::mapConfigButton),
         {vendor::DefRequest},
         true,
         {"mapDebugMemo"},
         [](SweepTest& t) {
             const QStringList memo = tools::memoLines(t.features->mapDebugMemo);
             ASSERT_EQ(memo.size(), 34);
             EXPECT_EQ(memo[3].left(6), "09 -> ");
             EXPECT_EQ(memo[33], "4");
         },
         {}},

        // The EEPROM tools.
        {"ReadByte",
         "readBtnClick",
         [](SweepTest& t) { t.eeprom->addrEdit->setText("1E05"); },
         Click(&EepromPanel::readBtn),
         {vendor::EepromRequest},
         true,
         {"ListData"},
         [](SweepTest& t) { t.expectLogAdded({"0x1E05: 00"}); },
         // No byte came: the read failed, and the line shows the 00 it holds.
         {{"Nothing", vendor::EepromRequest, 0, result::ShortRead,
           [](SweepTest& t) { t.expectLogAdded({"0x1E05: 00"}); }}}},
        {"WriteByte",
         "writeBtnClick",
         [](SweepTest& t) {
             t.eeprom->addrEdit->setText("1E05");
             t.eeprom->dataEdit->setText("C3");
         },
         Click(&EepromPanel::writeBtn),
         {vendor::EepromRequest},
         true,
         {},
         [](SweepTest& t) { EXPECT_EQ(t.board->eepromByte(0x1E05), 0x05); },
         {}},
        {"ReadUsr",
         "ReadUSRClick",
         {},
         Click(&EepromPanel::ReadUSR),
         {vendor::EepromRequest},
         true,
         {"ListData"},
         [](SweepTest& t) { t.expectLogAdded({""}); },
         {{"FiveBytes", vendor::EepromRequest, 5, 0,
           [](SweepTest& t) {
               t.expectLogAdded({"", "0x1E00: 00 01 02 03 04 ", ""});
           }},
          {"Nothing", vendor::EepromRequest, 0, 0,
           [](SweepTest& t) {
               t.expectLogAdded({"", "0x1E00: ", ""});
           }}}},
        {"ReadEepromDefLength",
         "ReadDEFRawClick",
         [](SweepTest& t) { t.features->SetDefaults->click(); },
         Click(&EepromPanel::ReadDEFRaw),
         {vendor::EepromRequest, 0, 0},
         true,
         {"ListData"},
         [](SweepTest& t) { t.expectLogAdded({""}); },
         {{"FiveBytes", vendor::EepromRequest, 5, 0,
           [](SweepTest& t) {
               const Bytes record = t.board->defRecord();
               t.expectLogAdded(QStringList{""} +
                                DumpLines(vendor::DefTableAddress, std::span(record).first(5)));
           }},
          {"Nothing", vendor::EepromRequest, 0, 0,
           [](SweepTest& t) {
               t.expectLogAdded({"", "The DEF table is empty", ""});
           }}}},
        {"ReadEepromDefTable",
         "ReadDEFRawClick",
         [](SweepTest& t) { t.features->SetDefaults->click(); },
         Click(&EepromPanel::ReadDEFRaw),
         {vendor::EepromRequest, 1, 1},
         true,
         {"ListData"},
         [](SweepTest& t) { t.expectLogAdded({""}); },
         {}},

        // The live monitor. The DIO reads go unreported; bytes they did not deliver read 0.
        {"MonitorRawDio",
         "daqTimerTimer",
         [](SweepTest& t) {
             HoldDioInputs(t);
             t.tick();
             ASSERT_EQ(t.dioLines(), QStringList{"78 56 34 12  Raw  "});
         },
         Tick,
         {vendor::DioRequest},
         false,
         {"dioLabel"},
         [](SweepTest& t) { EXPECT_EQ(t.dioLines(), QStringList{"00 00 00 00  Raw  "}); },
         {{"TwoBytes", vendor::DioRequest, 2, 0,
           [](SweepTest& t) { EXPECT_EQ(t.dioLines(), QStringList{"00 00 34 12  Raw  "}); }}}},
        {"MonitorLatchedDio",
         "daqTimerTimer",
         [](SweepTest& t) {
             HoldDioInputs(t);
             t.monitor->ltchCB->click();
             t.tick();
             t.tick();
             ASSERT_EQ(t.dioLines().value(1), "78 56 34 12  L Raw");
         },
         Tick,
         {vendor::LatchedInputsRequest, 0, 1},
         false,
         {"dioLabel"},
         [](SweepTest& t) {
             EXPECT_EQ(t.dioLines(), QStringList({"78 56 34 12  Raw  ", "00 00 00 00  L Raw",
                                                  "00 00 00 00  L Low", "00 00 00 00  L Hi "}));
         },
         {{"TwoBytes", vendor::LatchedInputsRequest, 2, 0,
           [](SweepTest& t) {
               EXPECT_EQ(t.dioLines(), QStringList({"78 56 34 12  Raw  ", "00 00 34 12  L Raw",
                                                    "00 00 00 00  L Low", "00 00 00 00  L Hi "}));
           }}}},
        {"MonitorDebouncedDio",
         "daqTimerTimer",
         [](SweepTest& t) {
             HoldDioInputs(t);
             t.monitor->debCB->click();
             t.tick();
             ASSERT_EQ(t.dioLines().value(1), "78 56 34 12  DEB  ");
         },
         Tick,
         {vendor::DebouncedInputsRequest, 0, 1},
         false,
         {"dioLabel"},
         [](SweepTest& t) {
             EXPECT_EQ(t.dioLines(), QStringList({"78 56 34 12  Raw  ", "00 00 00 00  DEB  "}));
         },
         {{"OneByte", vendor::DebouncedInputsRequest, 1, 0,
           [](SweepTest& t) {
               EXPECT_EQ(t.dioLines(), QStringList({"78 56 34 12  Raw  ", "00 00 00 12  DEB  "}));
           }}}},
        // The counter read is reported at every tick; its table shows 0 where nothing came.
        {"MonitorCounters",
         "daqTimerTimer",
         HoldCounterLoads,
         Tick,
         {vendor::CounterReadAllRequest},
         true,
         {"ctrLabel"},
         [](SweepTest& t) {
             EXPECT_EQ(t.counterLines(),
                       QStringList({"        ctr0 ctr1 ctr2", "block 0: 0000 0000 0000 ", ""}));
         },
         {{"OneReading", vendor::CounterReadAllRequest, 2, result::GeneralFailure,
           [](SweepTest& t) {
               EXPECT_EQ(t.counterLines().value(1), "block 0: 1111 0000 0000 ");
           }}}},

        // Everything on: the counter read fails after the three DIO reads went through.
        {"MonitorEverything",
         "daqTimerTimer",
         [](SweepTest& t) {
             HoldDioInputs(t);
             t.monitor->ltchCB->click();
             t.monitor->debCB->click();
             HoldCounterLoads(t);
             t.tick();
         },
         Tick,
         {vendor::CounterReadAllRequest, 0, 3},
         true,
         {"dioLabel", "ctrLabel"},
         [](SweepTest& t) {
             EXPECT_EQ(t.dioLines(), QStringList({"78 56 34 12  Raw  ", "78 56 34 12  L Raw",
                                                  "00 00 00 00  L Low", "00 00 00 00  L Hi ",
                                                  "78 56 34 12  DEB  "}));
             EXPECT_EQ(t.counterLines().value(1), "block 0: 0000 0000 0000 ");
         },
         {}},

        // The counter tools.
        {"StartOutputFrequency",
         "StartOutputFrequencyClick",
         {},
         Click(&CounterPanel::StartOutputFrequency),
         {vendor::CounterOutputFrequencyRequest, 0, 0},
         true,
         {"actualFreqEdit"},
         [](SweepTest& t) { EXPECT_EQ(t.counters->actualFreqEdit->text(), ""); },
         {{"HalfTheFrequency", vendor::CounterOutputFrequencyRequest, 4, result::GeneralFailure,
           [](SweepTest& t) { EXPECT_EQ(t.counters->actualFreqEdit->text(), ""); }}}},
        {"StartOutputFrequencyReadBack",
         "StartOutputFrequencyClick",
         {},
         Click(&CounterPanel::StartOutputFrequency),
         {vendor::CounterOutputFrequencyRequest, 1, 1},
         true,
         {"actualFreqEdit"},
         [](SweepTest& t) { EXPECT_EQ(t.counters->actualFreqEdit->text(), ""); },
         {}},
        {"CounterModeLoad",
         "ctrModeLostClick",
         {},
         Click(&CounterPanel::ctrModeLost),
         {vendor::CounterModeLoadRequest},
         true,
         {},
         {},
         {}},
        {"CounterModeOnly",
         "ctrModeOnlyClick",
         {},
         Click(&CounterPanel::ctrModeOnly),
         {vendor::CounterModeRequest},
         true,
         {},
         {},
         {}},
    };
}

struct ShortCase {
    Row row;
    ShortReply reply;
};

std::ostream& operator<<(std::ostream& out, const ShortCase& c) {
    return out << c.row.name << "_" << c.reply.name;
}

std::vector<ShortCase> ShortCases() {
    std::vector<ShortCase> cases;
    for (const Row& row : Handlers())
        for (const ShortReply& reply : row.shortReplies)
            cases.push_back({row, reply});
    return cases;
}

// Three fixtures, because GoogleTest ties a parameter list to a fixture: each suite runs its own
// way of failing over the table, and ShortReplies needs another parameter type.
class FailingCall : public SweepTest, public ::testing::WithParamInterface<Row> {};
class Unplugged : public SweepTest, public ::testing::WithParamInterface<Row> {};
class ShortReplies : public SweepTest, public ::testing::WithParamInterface<ShortCase> {};

} // namespace

TEST_P(FailingCall, ShowsTheCodeDetectsAgainAndKeepsTheRest) {
    const Row& row = GetParam();
    start(row);
    // start() returned early, so the pointers or rows that the steps use may be missing.
    if (HasFatalFailure())
        return;
    // Set only after start(), so that the transfers of the preparation are neither failed nor
    // counted.
    bus.failRequest(row.fault.request, kFailure, row.fault.passing);
    row.act(*this);

    expectResultLine(row, kFailure);
    expectNothingElseChanged(row);
    if (row.afterFailure)
        row.afterFailure(*this);
    expectNoErrorBox();

    bus.clearFaults();
    expectDetectionAfter(row);
}

TEST_P(Unplugged, ShowsTheBoardGoneAndFindsItWhenItIsBack) {
    const Row& row = GetParam();
    start(row);
    if (HasFatalFailure())
        return;
    bus.unplugAfter(board, row.fault.transfersBefore);
    row.act(*this);

    expectResultLine(row, result::DeviceNotConnected);
    expectNothingElseChanged(row);
    if (row.afterFailure)
        row.afterFailure(*this);
    expectNoErrorBox();

    // Reported or not, the board's going asks for a detection.
    form->pnpTimerTimer(form->pnpTimer);
    EXPECT_EQ(tools::memoLines(form->pnpMemo),
              QStringList({"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000"}));
    EXPECT_EQ(form->pnpTimer->Tag, 1);
    bus.plug(board);
    expectDetectionAfter(row, true);

    // The same click once the board is back reaches it.
    row.act(*this);
    if (row.reported)
        expectResultLine(row, 0);
    expectNoErrorBox();
}

TEST_P(ShortReplies, ReadAsZerosWhereNothingCameOrFail) {
    const ShortCase& c = GetParam();
    start(c.row);
    if (HasFatalFailure())
        return;
    bus.capReply(c.reply.request, c.reply.bytes);
    c.row.act(*this);

    expectResultLine(c.row, c.reply.code);
    if (c.reply.code != 0)
        expectNothingElseChanged(c.row);
    c.reply.check(*this);
    expectNoErrorBox();
}

// Handlers that make no device call: they are not in the table above.
const std::set<QString> kTalkToNoBoard = {
    "WriteDataEditChange", // the byte count of the write data
    "SaveButtonClick",     // the saved settings
    "dioVRClick",          // presets from the detection's DIO byte count
    "DIOConfigVRClick",
    "ListClearClick", // the debug log
    "dioCBClick",     // the monitor's check boxes
};

// Every handler slot of every tool panel is run by the sweep, or talks to no board.
TEST_F(WindowTest, EveryPanelHandlerIsInTheSweepOrTalksToNoBoard) {
    TMainForm& form = window();
    std::set<QString> swept;
    for (const Row& row : Handlers())
        swept.insert(row.handler);
    std::set<QString> handlers;
    int panels = 0;
    for (QObject* child : form.findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().endsWith("Panel"))
            continue;
        ++panels;
        const QMetaObject* meta = child->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Slot)
                continue;
            const QString name = QString::fromLatin1(method.name());
            handlers.insert(name);
            EXPECT_TRUE(swept.contains(name) != kTalkToNoBoard.contains(name))
                << meta->className() << "::" << name.toStdString()
                << (swept.contains(name) ? " is swept and listed as talking to no board"
                                         : " is neither swept nor listed as talking to no board");
        }
    }
    EXPECT_EQ(panels, 6);
    // Neither list names a handler that is not there.
    for (const std::set<QString>* names : {&std::as_const(swept), &kTalkToNoBoard})
        for (const QString& name : *names)
            EXPECT_TRUE(handlers.contains(name)) << name.toStdString() << " is no panel's slot";
}

namespace {
// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}
// Joins both names, as in GenericRead_ThreeOfEight, because a reply name such as Nothing occurs in
// several rows.
std::string CaseName(const ::testing::TestParamInfo<ShortCase>& info) {
    return std::string(info.param.row.name) + "_" + info.param.reply.name;
}
} // namespace

// The same table feeds this suite and the next, so a new row is run against a failing call and
// against a pulled board without further work.
INSTANTIATE_TEST_SUITE_P(Handlers, FailingCall, ::testing::ValuesIn(Handlers()), RowName);
INSTANTIATE_TEST_SUITE_P(Handlers, Unplugged, ::testing::ValuesIn(Handlers()), RowName);
INSTANTIATE_TEST_SUITE_P(Handlers, ShortReplies, ::testing::ValuesIn(ShortCases()), CaseName);

// -------------------------------------------------------------------------------------------
// A board that stops answering: each transfer waits as long as a real bus's time-out, then
// fails. The library leaves such a board alone for a while, so the window waits out one
// time-out at a time and stays usable in between.

namespace {

using namespace std::chrono_literals;

// As long as the libusb transport waits for a transfer.
constexpr std::chrono::milliseconds kTransferTimeOut{1000};
constexpr std::chrono::milliseconds kLongestFreeze{1200};

class HungBoardTest : public WindowTest {};

} // namespace

TEST_F(HungBoardTest, TheWindowWaitsOneTimeOutAtATimeAndHandlesClicksSoon) {
    bus.plug();
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.pnpTimer->Tag, 0);
    const QStringList report = tools::memoLines(form.pnpMemo);
    tools::MonitorPanel& monitor = *form.monitorPanel;
    for (QCheckBox* box : {monitor.dioCB, monitor.ltchCB, monitor.debCB, monitor.ctrCB})
        box->click();
    form.genericRequestPanel->ReadLenEdit->setText("1");

    bus.stopAnswering(kTransferTimeOut);
    // Two probes of the board and the pauses after them; clicks during the time-outs and
    // between them.
    const Responsiveness measured =
        MeasureResponsiveness(form.genericRequestPanel->ReadButton, 6600ms,
                              {300ms, 1500ms, 2400ms, 3500ms, 5300ms, 6200ms});
    EXPECT_GE(measured.longestGap, kTransferTimeOut - 50ms) << "the board was asked and waited for";
    EXPECT_LT(measured.longestGap, kLongestFreeze) << "no two time-outs in a row";
    RecordProperty("longestGapMs", static_cast<int>(measured.longestGap.count()));
    RecordProperty(
        "longestClickDelayMs",
        static_cast<int>(
            std::max_element(measured.clickDelays.begin(), measured.clickDelays.end())->count()));
    for (std::size_t n = 0; n < measured.clickDelays.size(); ++n)
        EXPECT_LT(measured.clickDelays[n], kLongestFreeze) << "click " << n;
    // Most clicks found the board left alone and failed at once.
    EXPECT_EQ(form.SuccLabel->text(), ResultText(result::Timeout));
    EXPECT_TRUE(tools::memoLines(form.pnpMemo).contains("Error: 121 on trying to use diOnly"))
        << tools::memoLines(form.pnpMemo).join('|').toStdString();

    // When it answers again, the next time it is asked, the detection reports it afresh.
    bus.clearFaults();
    ASSERT_EVENTUALLY_EQ(tools::memoLines(form.pnpMemo), report, 8000);
}

// -------------------------------------------------------------------------------------------
// Another board in place of the one the window detected, while the monitor's reads succeed.

TEST_F(HungBoardTest, ABoardPluggedInPlaceOfAnotherIsReportedWithItsOwnCounts) {
    auto first = bus.plug();
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.DIOByteCount, 4u);
    ASSERT_EQ(form.CounterBlockCount, 1u);
    tools::MonitorPanel& monitor = *form.monitorPanel;
    monitor.dioCB->click();
    monitor.ctrCB->click();
    const auto tick = [&] { monitor.daqTimerTimer(form.daqTimer); };
    tick();

    bus.unplug(first);
    tick();
    EXPECT_EQ(form.pnpTimer->Tag, result::DeviceNotConnected);

    device::BoardDescription other = device::sim::FirmwareModel::DefaultDescription();
    other.productId = 0x0DEF;
    other.name = "BOARD-B";
    other.dioByteCount = 3;
    other.counterBlockCount = 2;
    bus.plug(std::make_shared<device::sim::FirmwareModel>(other));
    tick();
    ASSERT_EQ(form.pnpTimer->Tag, 0) << "the counter read reached the new board";

    form.pnpTimerTimer(form.pnpTimer);
    const QStringList memo = tools::memoLines(form.pnpMemo);
    EXPECT_TRUE(memo.value(0).startsWith("[0DEF] BOARD-B [")) << memo.join('|').toStdString();
    EXPECT_EQ(memo.value(2), "02 Counter Blocks and 03 DIO Bytes");
    EXPECT_EQ(form.DIOByteCount, 3u);
    EXPECT_EQ(form.CounterBlockCount, 2u);
    tick();
    EXPECT_EQ(monitor.ctrLabel->text().split('\n').size(), 4)
        << "the header and the new board's two blocks, each line ended";

    // Once detected, the next ticks have nothing to do.
    form.pnpMemo->clear();
    form.pnpTimerTimer(form.pnpTimer);
    EXPECT_TRUE(form.pnpMemo->toPlainText().isEmpty());
}
