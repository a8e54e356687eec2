/*
 * Drives the device configuration panel through its buttons and checks what reaches the board, the
 * log, the error list and the editors. A recording library answers the reads from scripted replies
 * and notes each call, so a test sets the replies or the descriptor, clicks or calls the rebuild,
 * and compares the results. The descriptor in the shared run-time state links the steps: its
 * counts decide how many editors a rebuild makes and how long the written images are. The feature
 * panel holds the settings and the PWM and MAP rows that the panel fills, so it is made first.
 */
#include "PanelFixture.h"

#include "codec/HexCodec.h"
#include "config/DefImages.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "tools/ControlFactory.h"
#include "tools/DeviceConfigPanel.h"
#include "tools/FeaturePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>

#include <memory>
#include <set>

using Bytes = std::vector<std::uint8_t>;
using tools::BitRow;
using tools::CtrBlockRow;

namespace {

constexpr std::uint8_t PnpRequest = 0x3F, DefRequest = 0x3C;

// A recording library whose nth read of one request fails, so that the second step of a
// two-step read can fail after the first succeeded.
class StepLibrary : public RecordingLibrary {
public:
    // With these three defaults no read fails: the counter is at 1 or more when it is compared, so
    // it never equals a failingRead of 0.
    std::uint8_t failingRequest = 0;
    int failingRead = 0;
    device::ResultCode failingCode = 0;

    device::ResultCode GenericVendorRead(device::DeviceIndex device, std::uint8_t request,
                                         std::uint16_t value, std::uint16_t index,
                                         std::uint32_t& length,
                                         std::span<std::uint8_t> data) override {
        // The counter moves only for reads of the failing request, because the && stops before the
        // increment otherwise. With DefRequest and 2, the two PNP reads go by uncounted, the first
        // DEF read counts 1 and the second counts 2 and fails. Later reads succeed again.
        if (request == failingRequest && ++reads_ == failingRead) {
            // The failing read never reaches the base class, so it is noted here. Without this the
            // tests that count the reads made would miss it.
            calls.push_back(call("GenericVendorRead", request, value, index, length));
            length = 0;
            return failingCode;
        }
        return RecordingLibrary::GenericVendorRead(device, request, value, index, length, data);
    }

private:
    int reads_ = 0;
};

class ConfigContext : public PanelContext {
public:
    device::DeviceLibrary& library() override { return board; }
    StepLibrary board;
};

// The window's names for the board facts and the run-time editors, as the tests use them.
struct Editors {
    // All members are references to the live objects and vectors, not copies, so a test sees the
    // result of each rebuild through them and can set the descriptor that the next rebuild goes
    // by.
    config::PnpDescriptor& PNPStruct;
    std::int32_t& PNPValid;
    std::vector<BitRow>& PwmRows;
    std::vector<BitRow>& MapRows;
    std::vector<CtrBlockRow>& DefCtrRows;
    std::vector<QLineEdit*>& DefAdcEdits;
    std::vector<QLineEdit*>& DefDioConEdits;
    std::vector<QLineEdit*>& DefDioEdits;
    std::vector<QLineEdit*>& DefDacEdits;
    std::vector<CtrBlockRow>& WdgCtrRows;
    std::vector<QLineEdit*>& WdgAdcEdits;
    std::vector<QLineEdit*>& WdgDioConEdits;
    std::vector<QLineEdit*>& WdgDioEdits;
    std::vector<QLineEdit*>& WdgDacEdits;
};

// The panel on its own, with the feature panel whose settings and rows it fills.
class DeviceConfigPanelTest : public ::testing::Test {
protected:
    DeviceConfigPanelTest() { client.resize(1476, 796); }

    // The board's answers: its descriptor and its DEF record (length byte first).
    void board(const config::PnpDescriptor& d, const Bytes& record) {
        // Each request gets one reply that serves both steps of its read: first the length byte
        // alone, then the whole table.
        const auto reply = config::PnpDescriptorReply(d);
        context.board.reply(PnpRequest, Bytes(reply.begin(), reply.end()));
        context.board.reply(DefRequest, record);
    }
    // A record holding this image.
    static Bytes Record(const Bytes& image) {
        // The length byte counts what follows it, which is the 0x01 and the image, and not itself.
        // An image of 200 bytes gives a length byte of 201 and a record of 202 bytes. It is one
        // byte wide, so the image may hold at most 254 bytes.
        Bytes record{static_cast<std::uint8_t>(image.size() + 1), 0x01};
        record.insert(record.end(), image.begin(), image.end());
        return record;
    }
    std::vector<RecordingLibrary::Call> reads() const {
        return context.board.callsOf("GenericVendorRead");
    }
    std::vector<RecordingLibrary::Call> writes() const {
        return context.board.callsOf("GenericVendorWrite");
    }
    QStringList log() const { return context.log.lines(); }

    // The order of these members matters. The panels take the context, the client and the pages,
    // so those come first, and as members are destroyed in reverse, the panels go before the
    // widgets and the context they were given.
    ConfigContext context;
    QWidget client;
    QWidget* defPage = new QWidget(&client);
    QWidget* wdgPage = new QWidget(&client);
    tools::FeaturePanel features{context, &client, nullptr};
    QScrollArea* pwmSB = features.pwmSB;
    QScrollArea* mapSB = features.mapSB;
    std::unique_ptr<tools::DeviceConfigPanel> panel = std::make_unique<tools::DeviceConfigPanel>(
        context, &client, defPage, wdgPage, features, nullptr);
    // Comes last because it binds to vectors inside the feature panel and the config panel, which
    // must exist by then.
    Editors f{
        context.runtime.PNPStruct,      context.runtime.PNPValid,    features.pwmTable->rows,
        features.mapTable->rows,        panel->defEditors->ctrRows,  panel->defEditors->adcEdits,
        panel->defEditors->dioConEdits, panel->defEditors->dioEdits, panel->defEditors->dacEdits,
        panel->wdgEditors->ctrRows,     panel->wdgEditors->adcEdits, panel->wdgEditors->dioConEdits,
        panel->wdgEditors->dioEdits,    panel->wdgEditors->dacEdits};
};

QStringList Texts(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    return texts;
}

QRect Design(const QWidget* control) {
    // This is the place noted in the control's property, which need not be its actual geometry. A
    // control without the property yields an empty rectangle, so a comparison with a real place
    // fails.
    return control->property("designGeometry").toRect();
}

// Where a control stands in one of the widgets that hold it.
QRect PlaceIn(const QWidget* control, const QWidget* ancestor) {
    // The ancestor must be a parent of the control at some level, as mapTo requires. Scroll boxes
    // in between are included in the sum, so a control can be checked against the group box around
    // its scroll box.
    return QRect(control->mapTo(ancestor, QPoint(0, 0)), control->size());
}

// The counts of the rebuild examples.
config::PnpDescriptor TypicalBoard() {
    // Several expected numbers in the tests are worked out from these counts, among them the 21
    // bytes of the WDG I/O record and the content heights 39, 96, 8 * 24 and 32 * 24. A change
    // here needs those changed too.
    config::PnpDescriptor d;
    d.RevMinor = 0x05;
    d.RevMajor = 0x02;
    d.ADCBytes = 2;
    d.DIOConBytes = 1;
    d.DIOBytes = 3;
    d.CTRBlocks = 1;
    d.DACWords = 1;
    d.PWMMaxChannels = 8;
    d.MAPMaxOps = 32;
    return d;
}

// Editor texts of a typical board with something in every kind of field.
config::DefEditorTexts TypicalTexts() {
    const config::PnpDescriptor d = TypicalBoard();
    config::DefEditorTexts t;
    t.globalTick = "FB4F";
    t.wdgSeconds = "003C";
    t.debTick = "0A";
    t.debTime = "64";
    t.latchTick = "10";
    t.pwmTick = "150";
    // There is one entry for each channel that the descriptor counts. One row then gets values of
    // its own, so that a fill that shifts rows or swaps the left and right texts shows up.
    t.pwm.assign(d.PWMMaxChannels, {"1", false, "20"});
    t.pwm[2] = {"3", true, "50"};
    t.pwmCount = "4";
    t.mapTick = "100";
    t.map.assign(d.MAPMaxOps, {"0", false, "8"});
    t.map[5] = {"4", true, "5"};
    t.mapCount = "6";
    for (config::IoStructTexts* io : {&t.defIo, &t.wdgIo}) {
        io->adc = {"01", "02"};
        io->dioCon = {"80"};
        io->dio = {"11", "22", "33"};
        // Mode 6 is on purpose not one of the modes 0 to 5 that the combos offer. It checks that a
        // mode that cannot be shown still survives a read followed by a write.
        io->ctr = {{{{3, false, "0000"}, {6, true, "1234"}, {5, true, "ABCD"}}}};
        io->dac = {"0FFF"};
        io->dacRange = "1F";
    }
    // The watchdog's bytes and first counter differ from the DEF ones, so a mix-up of the two I/O
    // records cannot pass unnoticed.
    t.wdgIo.dio = {"44", "55", "66"};
    t.wdgIo.ctr[0][0] = {0, false, "0010"};
    return t;
}

} // namespace

TEST_F(DeviceConfigPanelTest, ReadPnpDescribesTheBoardBuildsTheEditorsAndFillsThem) {
    const config::PnpDescriptor d = TypicalBoard();
    const Bytes image = config::BuildDefImage(d, TypicalTexts());
    const Bytes record = Record(image);
    board(d, record);
    context.log.append("earlier");

    panel->ReadPNP->click();

    // Each table takes two reads, one for the length byte and one for the whole table at the
    // length it gave. The PNP table must come first, since its counts say how the DEF record is to
    // be split up.
    ASSERT_EQ(reads().size(), 4u);
    EXPECT_EQ(reads()[0].request, PnpRequest);
    EXPECT_EQ(reads()[0].length, 1u);
    EXPECT_EQ(reads()[1].request, PnpRequest);
    EXPECT_EQ(reads()[1].length, 14u) << "the length byte and the thirteen that follow";
    EXPECT_EQ(reads()[2].request, DefRequest);
    EXPECT_EQ(reads()[2].length, 1u);
    EXPECT_EQ(reads()[3].request, DefRequest);
    EXPECT_EQ(reads()[3].length, record.size());
    for (const auto& read : reads())
        EXPECT_EQ(read.value + read.index, 0);
    EXPECT_EQ(context.results, std::vector<std::uint32_t>(2, 0u)) << "one per table read";
    EXPECT_TRUE(context.errors.isEmpty());

    EXPECT_EQ(f.PNPStruct, d);
    EXPECT_EQ(f.PNPValid, 1);
    // The log had text, so an empty line separates it from the description, and another stands
    // between the description and the DEF lines. The expected lines come from the same config
    // functions given the same descriptor and record, so this checks their order and completeness,
    // not their wording.
    const QStringList expected = QStringList{"earlier", ""} +
                                 Texts(config::PnpDescriptionLines(d)) + QStringList{""} +
                                 Texts(config::ReadDefRecord(d, record, '.').lines);
    EXPECT_EQ(log(), expected);

    EXPECT_EQ(features.globalTickEdit->text(), "FB4F");
    EXPECT_EQ(panel->wdgSecondsEdit->text(), "003C");
    EXPECT_EQ(features.debTickEdit->text(), "0A");
    EXPECT_EQ(features.debTimeEdit->text(), "64");
    EXPECT_EQ(features.latchEdit->text(), "10");
    EXPECT_EQ(features.pwmTickEdit->text(), "150");
    EXPECT_EQ(features.pwmCountEdit->text(), "4");
    EXPECT_EQ(features.mapTickEdit->text(), "100");
    EXPECT_EQ(features.mapCountEdit->text(), "6");
    ASSERT_EQ(f.PwmRows.size(), 8u);
    EXPECT_EQ(f.PwmRows[2].LeftEdit->text(), "3");
    EXPECT_TRUE(f.PwmRows[2].InvertCheck->isChecked());
    EXPECT_EQ(f.PwmRows[2].RightEdit->text(), "50");
    EXPECT_FALSE(f.PwmRows[1].InvertCheck->isChecked());
    ASSERT_EQ(f.MapRows.size(), 32u);
    EXPECT_EQ(f.MapRows[5].LeftEdit->text(), "4");
    EXPECT_TRUE(f.MapRows[5].InvertCheck->isChecked());
    EXPECT_EQ(f.MapRows[5].RightEdit->text(), "5");
    EXPECT_EQ(f.MapRows[6].RightEdit->text(), "8");
    EXPECT_EQ(f.DefAdcEdits[1]->text(), "02");
    EXPECT_EQ(f.DefDioConEdits[0]->text(), "80");
    EXPECT_EQ(f.DefDioEdits[2]->text(), "33");
    EXPECT_EQ(f.WdgDioEdits[2]->text(), "66");
    const CtrBlockRow& counters = f.DefCtrRows.at(0);
    EXPECT_EQ(counters.ModeCombo[0]->currentIndex(), 3);
    // The combo shows no selection here instead of a wrong mode. The write further down still
    // expects the 6, so the panel cannot take the mode from the combo's index alone.
    EXPECT_EQ(counters.ModeCombo[1]->currentIndex(), -1) << "mode 6 is not offered";
    EXPECT_EQ(counters.ModeCombo[2]->currentText(), "5");
    EXPECT_FALSE(counters.LoadCheck[0]->isChecked());
    EXPECT_TRUE(counters.LoadCheck[1]->isChecked());
    EXPECT_EQ(counters.LoadEdit[1]->text(), "1234");
    EXPECT_EQ(f.WdgCtrRows.at(0).LoadEdit[0]->text(), "0010");
    EXPECT_EQ(f.DefDacEdits[0]->text(), "0FFF");
    EXPECT_EQ(panel->def_DACSetEdit->text(), "1F");
    EXPECT_EQ(panel->wdg_DACSetEdit->text(), "1F");

    // Written back unchanged, the image is the one read, the mode the combo cannot show
    // included; it is logged as a dump first.
    panel->defButton->click();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].request, DefRequest);
    EXPECT_EQ(writes()[0].value, 0);
    EXPECT_EQ(writes()[0].index, 0x23);
    EXPECT_EQ(writes()[0].data, image);
    // The dump text ends in a line break, so the split leaves an empty last element. The log holds
    // the same empty line, and the two lists match without trimming.
    const QStringList dump =
        QString::fromStdString(codec::HexDump(0, image.size(), image, "")).split("\r\n");
    EXPECT_EQ(log().mid(expected.size()), dump) << "the dump's last break leaves an empty line";
    EXPECT_EQ(context.results.back(), 0u);

    panel->wdgButton->click();
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[1].index, 0x41);
    // The WDG I/O record ends the DEF image: 2 + 1 + 3 + 12 + 2 + 1 bytes.
    const std::size_t wdgIo = image.size() - 21;
    // A WDG image starts with the timeout, low byte first: the text 003C becomes 3C 00. The I/O
    // record follows in the same form as at the end of the DEF image.
    Bytes wdgImage{0x3C, 0x00};
    wdgImage.insert(wdgImage.end(), image.begin() + wdgIo, image.end());
    EXPECT_EQ(writes()[1].data, wdgImage);
}

namespace {
// Counts the paint events of a window and everything in it.
class PaintWatch : public QObject {
public:
    // Only widgets that exist at this moment are watched, so the watch has to be made after the
    // editors have been built.
    explicit PaintWatch(QWidget* window) {
        window->installEventFilter(this);
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison adds 1 for a paint event and 0 for others. Returning false lets each
        // event go on to its widget, so watching does not change the drawing.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

TEST_F(DeviceConfigPanelTest, ARereadOfAnUnchangedBoardChangesAndRepaintsNothing) {
    const config::PnpDescriptor d = TypicalBoard();
    board(d, Record(config::BuildDefImage(d, TypicalTexts())));
    // Hidden widgets get no paint events, so without this the count of 0 below would prove
    // nothing.
    client.show();
    panel->ReadPNP->click();
    // The paints that the first read causes are dealt with here, before the watch starts.
    // Otherwise they would be counted against the second read.
    QApplication::processEvents();
    int textChanges = 0;
    for (QLineEdit* e : client.findChildren<QLineEdit*>())
        QObject::connect(e, &QLineEdit::textChanged, [&textChanges] { ++textChanges; });
    const PaintWatch watch(&client);

    panel->ReadPNP->click();
    QApplication::processEvents();
    EXPECT_EQ(textChanges, 0);
    EXPECT_EQ(watch.paints, 0);
    // Two clicks with two table reads each give four results, which shows that the second click
    // did read the board and did not merely skip the work.
    EXPECT_EQ(context.results, std::vector<std::uint32_t>(4, 0u));
}

TEST_F(DeviceConfigPanelTest, AnEmptyTableKeepsTheDescriptorAndReadsNoDef) {
    const config::PnpDescriptor previous = TypicalBoard();
    f.PNPStruct = previous;
    f.PNPValid = 1;
    // Both values of the length byte mean an empty table. The bytes behind it are there to show
    // that they are neither asked for nor used.
    for (const std::uint8_t lengthByte : {0xFF, 0x00}) {
        SCOPED_TRACE(int{lengthByte});
        context.board.calls.clear();
        context.log.clear();
        context.board.reply(PnpRequest, {lengthByte, 0x11, 0x22});

        panel->ReadPNP->click();

        ASSERT_EQ(reads().size(), 1u) << "neither the rest of the table nor the DEF record";
        EXPECT_EQ(log(), QStringList({"The pnp table is empty", ""}));
        // The validity flag is cleared while the descriptor keeps its old counts, so the flag
        // alone tells whether the last read found a table.
        EXPECT_EQ(f.PNPValid, 0);
        EXPECT_EQ(f.PNPStruct, previous);
        // The test never calls the rebuild itself, so these 32 rows come from the click: the
        // editors are built even when the table is empty, from the counts kept.
        EXPECT_EQ(f.MapRows.size(), 32u) << "the editors follow the unchanged counts";
    }
}

TEST_F(DeviceConfigPanelTest, TheSeparatorComesOnlyAfterALineWithText) {
    // The empty DEF record adds no lines, so the log ends with the separator that follows the
    // description and the last two lines can be checked.
    board({}, {0xFF});
    context.log.append("one\r\n"); // ends in an empty line
    panel->ReadPNP->click();
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 4);
    // The log already ended in an empty line, so the description follows directly. A second empty
    // line here would mean that the separator was added without looking at the last line.
    EXPECT_EQ(lines.mid(0, 3), QStringList({"one", "", "typedef struct /*IO_STRUCT_TYPE*/"}));
    EXPECT_EQ(lines.back(), "") << "one separator after the description";
    EXPECT_NE(lines[lines.size() - 2], "");
}

TEST_F(DeviceConfigPanelTest, AFailedRequestEndsTheReadAndKeepsThePreviousBoard) {
    struct Row {
        const char* name;
        std::uint8_t request;
        int read;
        // The failing read is included. The first DEF read is the third in all, after the two for
        // the PNP table.
        std::size_t readsMade;
        // One code per table, not per read: a failure in the PNP table gives only 31, while one in
        // the DEF record gives the 0 of the PNP table first.
        std::vector<std::uint32_t> results;
        bool rebuilt;
    };
    const Row rows[] = {
        {"first PNP read", PnpRequest, 1, 1, {31}, false},
        {"second PNP read", PnpRequest, 2, 2, {31}, false},
        {"first DEF read", DefRequest, 1, 3, {0, 31}, true},
        {"second DEF read", DefRequest, 2, 4, {0, 31}, true},
    };
    config::PnpDescriptor next = TypicalBoard();
    // The new board differs from the previous one in its MAP count, so 4 or 32 rows tell whether
    // the rebuild took place.
    next.MAPMaxOps = 4;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a context of its own, as the library's read counter, the results and the
        // log would otherwise carry over from the row before. It is declared before the panels
        // that refer to it, so it outlives them.
        ConfigContext fresh;
        fresh.runtime.PNPStruct = TypicalBoard();
        fresh.runtime.PNPValid = 1;
        tools::FeaturePanel aloneFeatures(fresh, &client, nullptr);
        tools::DeviceConfigPanel alone(fresh, &client, defPage, wdgPage, aloneFeatures, nullptr);
        // Builds the 32 MAP rows of the previous board, which a failed PNP read must leave
        // standing.
        alone.BuildConfigEditors();
        aloneFeatures.globalTickEdit->setText("typed");
        const auto reply = config::PnpDescriptorReply(next);
        fresh.board.reply(PnpRequest, Bytes(reply.begin(), reply.end()));
        fresh.board.reply(DefRequest, Record(Bytes(200, 0x01)));
        fresh.board.failingRequest = row.request;
        fresh.board.failingRead = row.read;
        fresh.board.failingCode = 31;
        fresh.log.append("before");

        alone.ReadPNP->click();

        EXPECT_EQ(fresh.board.callsOf("GenericVendorRead").size(), row.readsMade);
        EXPECT_EQ(fresh.results, row.results);
        EXPECT_EQ(aloneFeatures.mapTable->rows.size(), row.rebuilt ? 4u : 32u);
        EXPECT_EQ(aloneFeatures.globalTickEdit->text(), "typed") << "no editor is filled";
        if (row.rebuilt) {
            EXPECT_EQ(fresh.runtime.PNPStruct, next);
            EXPECT_EQ(fresh.runtime.PNPValid, 1);
            EXPECT_EQ(fresh.log.lastLine(), "") << "the DEF read adds nothing to its separator";
        } else {
            // The old counts stay, but the flag drops to 0. The separator is in the log even
            // though no description follows it.
            EXPECT_EQ(fresh.runtime.PNPStruct, TypicalBoard());
            EXPECT_EQ(fresh.runtime.PNPValid, 0);
            EXPECT_EQ(fresh.log.lines(), QStringList({"before", ""}));
        }
    }
}

TEST_F(DeviceConfigPanelTest, AnEmptyDefRecordChangesNoEditor) {
    // The 0xFF marks the record as empty although bytes follow. The read ends after the length
    // byte, which makes three reads in all.
    board(TypicalBoard(), {0xFF, 0x01, 0x4F, 0xFB});
    context.log.append("before");
    panel->ReadPNP->click();
    EXPECT_EQ(reads().size(), 3u);
    EXPECT_EQ(log().back(), "") << "only the separator after the description";
    // The PNP read succeeded, so the editors were built, and they still show the texts they start
    // with.
    EXPECT_EQ(features.globalTickEdit->text(), "0");
    EXPECT_EQ(f.DefDioEdits.at(0)->text(), "00");
}

TEST_F(DeviceConfigPanelTest, TheFirstRebuildMakesEveryEditorWithItsPlaceAndText) {
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();

    for (auto* edits : {&f.DefAdcEdits, &f.WdgAdcEdits})
        ASSERT_EQ(edits->size(), 2u);
    for (auto* edits : {&f.DefDioConEdits, &f.WdgDioConEdits, &f.DefDacEdits, &f.WdgDacEdits})
        ASSERT_EQ(edits->size(), 1u);
    for (auto* edits : {&f.DefDioEdits, &f.WdgDioEdits})
        ASSERT_EQ(edits->size(), 3u);
    ASSERT_EQ(f.DefCtrRows.size(), 1u);
    ASSERT_EQ(f.WdgCtrRows.size(), 1u);
    ASSERT_EQ(f.PwmRows.size(), 8u);
    ASSERT_EQ(f.MapRows.size(), 32u);

    // The DIO rows lie in a scroll box of their own, at the design's places in the group box.
    struct Column {
        // The second editor is the one whose place is checked, because it shows the step between
        // editors as well as where the first one starts. The ADC column goes down by the height of
        // 18, from y = 3 to 21, and the DIO row goes right by 32, from x = 3 to 35.
        const std::vector<QLineEdit*>& edits;
        QWidget* container;
        // The widget in whose coordinates the place is given. For the DIO rows it is the group box
        // and not the parent, as their scroll box must not shift them from the design's places.
        QWidget* placedIn;
        QRect second;
        const char* text;
    };
    const Column columns[] = {
        {f.DefAdcEdits, panel->adcSB->widget(), panel->adcSB->widget(), {3, 21, 40, 18}, "00"},
        {f.WdgAdcEdits,
         panel->WDGadcSB->widget(),
         panel->WDGadcSB->widget(),
         {3, 21, 40, 18},
         "00"},
        {f.DefDioEdits, panel->dioSB->widget(), panel->iostructGB, {35, 72, 30, 18}, "00"},
        {f.WdgDioEdits, panel->WDGdioSB->widget(), panel->WDG_GB, {35, 72, 30, 18}, "00"},
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(column.container->objectName().toStdString());
        for (QLineEdit* e : column.edits) {
            EXPECT_EQ(e->parentWidget(), column.container);
            EXPECT_EQ(e->text(), column.text);
        }
        EXPECT_EQ(PlaceIn(column.edits[1], column.placedIn), column.second);
    }
    EXPECT_EQ(PlaceIn(f.WdgDioConEdits[0], panel->WDG_GB), QRect(3, 32, 30, 18));
    EXPECT_EQ(f.WdgDioConEdits[0]->parentWidget(), panel->WDGdioSB->widget());
    EXPECT_EQ(f.DefDacEdits[0]->parentWidget(), panel->dacSB->widget());
    EXPECT_EQ(f.WdgDacEdits[0]->text(), "0000");
    EXPECT_EQ(Design(f.WdgDacEdits[0]), QRect(3, 3, 40, 18));

    for (const CtrBlockRow& row : {f.DefCtrRows[0], f.WdgCtrRows[0]}) {
        EXPECT_EQ(Design(row.Panel), QRect(0, 0, 193, 96));
        EXPECT_EQ(row.Caption->text(), "8254 #0");
        EXPECT_EQ(row.Caption->parentWidget(), row.Panel);
        for (int j = 0; j < 3; ++j) {
            QComboBox* combo = row.ModeCombo[j];
            EXPECT_EQ(combo->parentWidget(), row.Panel);
            ASSERT_EQ(combo->count(), 6);
            for (int item = 0; item < 6; ++item)
                EXPECT_EQ(combo->itemText(item), QString::number(item));
            EXPECT_EQ(combo->currentIndex(), 0);
            EXPECT_FALSE(combo->isEditable());
            // The three counters of a block stand 24 apart, so their combos lie at y = 14, 38 and
            // 62 within the block's panel.
            EXPECT_EQ(Design(combo), QRect(3, 24 * j + 14, 41, 21));
            EXPECT_EQ(row.LoadCheck[j]->text(), "Load?");
            EXPECT_FALSE(row.LoadCheck[j]->isChecked());
            EXPECT_EQ(Design(row.LoadCheck[j]).topLeft(), QPoint(49, 24 * j + 15));
            EXPECT_EQ(row.LoadEdit[j]->text(), "0000");
            EXPECT_EQ(Design(row.LoadEdit[j]), QRect(102, 24 * j + 12, 40, 18));
        }
    }
    EXPECT_EQ(f.DefCtrRows[0].Panel->parentWidget(), panel->_8254SB->widget());
    EXPECT_EQ(f.WdgCtrRows[0].Panel->parentWidget(), panel->WDG_8254SB->widget());

    for (const auto& [rows, box] : {std::pair{&f.PwmRows, pwmSB}, std::pair{&f.MapRows, mapSB}}) {
        const BitRow& row = (*rows)[3];
        EXPECT_EQ(row.Panel->parentWidget(), box->widget());
        // Row 3 lies at 3 * 24 = 72. The places of its controls are relative to the row's own
        // panel and so are the same in each row.
        EXPECT_EQ(Design(row.Panel), QRect(0, 72, 193, 24));
        EXPECT_EQ(row.LeftEdit->parentWidget(), row.Panel);
        EXPECT_EQ(row.LeftEdit->text(), "0");
        EXPECT_EQ(Design(row.LeftEdit), QRect(8, 8, 41, 21));
        EXPECT_EQ(row.InvertCheck->text(), "");
        EXPECT_FALSE(row.InvertCheck->isChecked());
        EXPECT_EQ(Design(row.InvertCheck).topLeft(), QPoint(72, 8));
        EXPECT_EQ(row.RightEdit->text(), "100");
        EXPECT_EQ(Design(row.RightEdit), QRect(120, 8, 41, 21));
    }
    // The scroll boxes' contents grow with their rows, so that they scroll.
    EXPECT_EQ(panel->adcSB->widget()->height(), 39);
    EXPECT_EQ(panel->_8254SB->widget()->height(), 96);
    EXPECT_EQ(pwmSB->widget()->height(), 8 * 24);
    EXPECT_EQ(mapSB->widget()->height(), 32 * 24);

    EXPECT_EQ(panel->iostructDIOConLabel->text(), "DIO Control Bytes 0 through 0");
    EXPECT_EQ(panel->WDGiostructdioconLabel->text(), "DIO Control Bytes 0 through 0");
    // The label names the last index, one less than the count: 3 bytes read as 0 through 2.
    EXPECT_EQ(panel->iostructDIOBytesLabel->text(), "DIO Bytes 0 through 2");
    EXPECT_EQ(panel->WDGiostructdiobytesLabel->text(), "DIO Bytes 0 through 2");
}

TEST_F(DeviceConfigPanelTest, TheUpperCasingKeyHandlerGoesToExactlyTheListedEdits) {
    context.upperCased.clear(); // the feature panel's own
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    std::set<QLineEdit*> expected;
    for (auto* edits : {&f.DefAdcEdits, &f.DefDioConEdits, &f.DefDioEdits, &f.WdgDioEdits,
                        &f.DefDacEdits, &f.WdgDacEdits})
        expected.insert(edits->begin(), edits->end());
    for (const CtrBlockRow& row : {f.DefCtrRows[0], f.WdgCtrRows[0]})
        expected.insert(row.LoadEdit.begin(), row.LoadEdit.end());
    for (auto* rows : {&f.PwmRows, &f.MapRows})
        for (const BitRow& row : *rows)
            expected.insert({row.LeftEdit, row.RightEdit});
    const std::set<QLineEdit*> given(context.upperCased.begin(), context.upperCased.end());
    // The set shows which edits were given the handler, and the size of the list below shows that
    // none was given it twice, which a set would hide.
    EXPECT_EQ(given, expected) << "not the WDG adc and DIO control edits";
    EXPECT_EQ(context.upperCased.size(), expected.size()) << "each edit once";
}

TEST_F(DeviceConfigPanelTest, RebuildsKeepWhatFitsAndMakeOrDestroyTheRest) {
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    f.DefDioEdits[0]->setText("AA");
    f.WdgDioEdits[2]->setText("BB");
    f.MapRows[1].RightEdit->setText("7");
    f.DefCtrRows[0].ModeCombo[2]->setCurrentIndex(4);
    // A QPointer turns null when its widget is destroyed, so it can tell a kept editor from one
    // that was destroyed and made anew. The vectors alone could not show that.
    const QPointer<QLineEdit> keptDio = f.DefDioEdits[0];
    const QPointer<QLineEdit> lastWdgDio = f.WdgDioEdits[2];
    const QPointer<QWidget> lastMap = f.MapRows[31].Panel;
    const QPointer<QLineEdit> lastMapEdit = f.MapRows[31].LeftEdit;
    const std::size_t handlersGiven = context.upperCased.size();

    panel->BuildConfigEditors();
    EXPECT_EQ(context.upperCased.size(), handlersGiven) << "the same counts make nothing";
    EXPECT_EQ(f.WdgDioEdits[2], lastWdgDio.data());
    EXPECT_EQ(f.WdgDioEdits[2]->text(), "BB");
    EXPECT_EQ(f.DefCtrRows[0].ModeCombo[2]->currentIndex(), 4);

    // A lower count removes editors from the end, so the first ones keep both their widget and the
    // text typed into them.
    f.PNPStruct.DIOBytes = 1;
    f.PNPStruct.MAPMaxOps = 2;
    panel->BuildConfigEditors();
    EXPECT_EQ(f.DefDioEdits.size(), 1u);
    EXPECT_EQ(f.WdgDioEdits.size(), 1u);
    EXPECT_TRUE(lastWdgDio.isNull()) << "destroyed on the WDG page too";
    EXPECT_TRUE(lastMap.isNull());
    EXPECT_TRUE(lastMapEdit.isNull()) << "with the row's panel go its controls";
    EXPECT_EQ(f.DefDioEdits[0], keptDio.data());
    EXPECT_EQ(keptDio->text(), "AA");
    EXPECT_EQ(f.MapRows[1].RightEdit->text(), "7");
    EXPECT_EQ(mapSB->widget()->height(), 48);
    EXPECT_EQ(panel->iostructDIOBytesLabel->text(), "DIO Bytes 0 through 0");

    f.PNPStruct.DIOBytes = 4;
    panel->BuildConfigEditors();
    ASSERT_EQ(f.DefDioEdits.size(), 4u);
    EXPECT_EQ(f.DefDioEdits[0]->text(), "AA");
    // This editor held BB before the count went down to 1. The text is not brought back when the
    // count grows again.
    EXPECT_EQ(f.WdgDioEdits[2]->text(), "00") << "a new editor starts with its initial text";
    // The fourth editor lies at 3 + 3 * 32 = 99, so editors added later continue the row where the
    // first ones left off.
    EXPECT_EQ(PlaceIn(f.WdgDioEdits[3], panel->WDG_GB), QRect(99, 72, 30, 18));

    // With all counts 0 even the editors kept so far are destroyed, and the containers hold no
    // leftover captions or panels.
    f.PNPStruct = {};
    panel->BuildConfigEditors();
    for (auto* edits : {&f.DefAdcEdits, &f.WdgAdcEdits, &f.DefDioConEdits, &f.WdgDioConEdits,
                        &f.DefDioEdits, &f.WdgDioEdits, &f.DefDacEdits, &f.WdgDacEdits})
        EXPECT_TRUE(edits->empty());
    EXPECT_TRUE(f.DefCtrRows.empty() && f.WdgCtrRows.empty());
    EXPECT_TRUE(f.PwmRows.empty() && f.MapRows.empty());
    EXPECT_TRUE(keptDio.isNull());
    EXPECT_TRUE(panel->_8254SB->widget()->findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(pwmSB->widget()->findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(panel->iostructDIOBytesLabel->text(), "DIO Bytes 0 through 3")
        << "a count of 0 leaves the label";
}

namespace {
// Notes whether a container can draw while editors are added to it.
class DrawWatch : public QObject {
public:
    explicit DrawWatch(QWidget* container) : container_(container) {
        container->installEventFilter(this);
    }
    std::vector<bool> drawingWhenAdded;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt sends this event to the container as the child is added, so the state noted is the
        // one at that very moment and not the one after the rebuild.
        if (event->type() == QEvent::ChildAdded)
            drawingWhenAdded.push_back(container_->updatesEnabled());
        return false;
    }

private:
    QWidget* container_;
};
} // namespace

TEST_F(DeviceConfigPanelTest, NoContainerDrawsDuringARebuild) {
    client.show();
    DrawWatch map(mapSB->widget()), pwm(pwmSB->widget()), adc(panel->WDGadcSB->widget()),
        dio(panel->dioSB->widget()), counters(panel->_8254SB->widget());
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    // The numbers count direct children only. The DIO box gets 1 control byte and 3 data bytes,
    // which makes 4, while a counter block adds just its panel, with the combos and edits inside
    // that panel.
    for (const auto& [watch, added] :
         {std::pair{&map, 32u}, std::pair{&pwm, 8u}, std::pair{&adc, 2u}, std::pair{&dio, 4u},
          std::pair{&counters, 1u}}) {
        ASSERT_EQ(watch->drawingWhenAdded.size(), added);
        EXPECT_EQ(std::count(watch->drawingWhenAdded.begin(), watch->drawingWhenAdded.end(), true),
                  0);
    }
    // Afterwards every container and editor draws again.
    for (QWidget* w :
         {static_cast<QWidget*>(mapSB), static_cast<QWidget*>(panel->iostructGB),
          static_cast<QWidget*>(panel->WDG_GB), static_cast<QWidget*>(f.MapRows[0].LeftEdit),
          static_cast<QWidget*>(f.WdgDioEdits[2]),
          static_cast<QWidget*>(f.DefCtrRows[0].ModeCombo[1])})
        EXPECT_TRUE(w->updatesEnabled()) << w->objectName().toStdString();
}

TEST_F(DeviceConfigPanelTest, AfterARebuildTheRowsAreInSightAndTheFocusStaysWhereItWas) {
    client.show();
    // Only a widget in the active window can have the focus, so without this the assertion on the
    // focus below fails.
    QApplication::setActiveWindow(&client);
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    f.MapRows[1].LeftEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.MapRows[1].LeftEdit);

    // Only the PWM count changes, so the rebuild makes new rows in one table while the focus is in
    // the other.
    f.PNPStruct.PWMMaxChannels = 12;
    panel->BuildConfigEditors();
    EXPECT_EQ(QApplication::focusWidget(), f.MapRows[1].LeftEdit);
    for (QScrollArea* box : {pwmSB, mapSB, panel->adcSB, panel->WDG_8254SB, panel->dacSB})
        EXPECT_TRUE(box->widget()->isVisible()) << box->objectName().toStdString();
    // Row 11 was made while the window was already open. Qt does not show a child added to a
    // visible parent by itself, so the rebuild has to do it.
    EXPECT_TRUE(f.PwmRows[11].RightEdit->isVisible());
    EXPECT_TRUE(f.DefCtrRows[0].ModeCombo[2]->isVisible());
}

namespace {
// The widgets of a page's run-time editors in the page's order: the DIO rows, then the ADC,
// counter and DAC boxes.
std::vector<QWidget*> PageOrder(const std::vector<QLineEdit*>& dioCon,
                                const std::vector<QLineEdit*>& dio,
                                const std::vector<QLineEdit*>& adc,
                                const std::vector<CtrBlockRow>& counters,
                                const std::vector<QLineEdit*>& dac) {
    std::vector<QWidget*> order;
    for (const auto* edits : {&dioCon, &dio, &adc})
        order.insert(order.end(), edits->begin(), edits->end());
    // Within a block the order goes counter by counter: mode, load check, load value, then the
    // next counter.
    for (const CtrBlockRow& row : counters)
        for (int j = 0; j < 3; ++j)
            order.insert(order.end(), {row.ModeCombo[j], row.LoadCheck[j], row.LoadEdit[j]});
    order.insert(order.end(), dac.begin(), dac.end());
    return order;
}

std::vector<QWidget*> RowOrder(const std::vector<BitRow>& rows) {
    std::vector<QWidget*> order;
    for (const BitRow& row : rows)
        order.insert(order.end(), {row.LeftEdit, row.InvertCheck, row.RightEdit});
    return order;
}

// The widgets that Tab reaches from the first of these on, as many as there are of these.
std::vector<QWidget*> TabbedFrom(const std::vector<QWidget*>& editors) {
    // The list must not be empty, as its first element is the starting point. The page lists in
    // the test below hold at least two editors after each rebuild.
    std::vector<QWidget*> reached{editors.front()};
    for (QWidget* w = editors.front()->nextInFocusChain();
         reached.size() < editors.size() && w != editors.front(); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            reached.push_back(w);
    return reached;
}
} // namespace

// New editors of a rebuild take their box's place in the chain too, not the chain's end.
TEST_F(DeviceConfigPanelTest, TabGoesThroughEachPageInItsOrderAfterEveryRebuild) {
    config::PnpDescriptor counts = TypicalBoard();
    counts.PWMMaxChannels = 4;
    counts.MAPMaxOps = 4;
    // The first rebuild has no ADC editors. When the second one makes two, they must go between
    // the DIO and counter editors that already stand in the chain.
    counts.ADCBytes = 0;
    std::vector<config::PnpDescriptor> rebuilds{counts};
    counts.PWMMaxChannels = 8;
    counts.ADCBytes = 2;
    counts.DIOBytes = 5;
    rebuilds.push_back(counts);
    // Adds counter blocks ahead of the DAC editor, which already exists, and takes away MAP rows
    // in the same rebuild, so growing and shrinking are checked together.
    counts.CTRBlocks = 3;
    counts.MAPMaxOps = 2;
    rebuilds.push_back(counts);
    for (const config::PnpDescriptor& next : rebuilds) {
        f.PNPStruct = next;
        panel->BuildConfigEditors();
        for (const std::vector<QWidget*>& page :
             {PageOrder(f.DefDioConEdits, f.DefDioEdits, f.DefAdcEdits, f.DefCtrRows,
                        f.DefDacEdits),
              PageOrder(f.WdgDioConEdits, f.WdgDioEdits, f.WdgAdcEdits, f.WdgCtrRows,
                        f.WdgDacEdits),
              RowOrder(f.PwmRows), RowOrder(f.MapRows)})
            EXPECT_EQ(TabbedFrom(page), page);
    }
}

// A wheel notch turned over a mode combo on the way down the counter box must not change the
// mode that the next "Config RAM DEF" sends.
TEST_F(DeviceConfigPanelTest, AModeComboTakesTheWheelOnlyWithFocusAndElseHandsItOn) {
    client.show();
    QApplication::setActiveWindow(&client);
    f.PNPStruct = TypicalBoard();
    f.PNPStruct.CTRBlocks = 4; // more than the counter box shows: it scrolls
    panel->BuildConfigEditors();
    QComboBox* combo = f.DefCtrRows[1].ModeCombo[0];
    // Mode 3 has modes on both sides, so a notch that the combo takes does change the index. At
    // the last mode a notch down would change nothing and the check would prove little.
    combo->setCurrentIndex(3);
    const auto notchDown = [combo] {
        const QPointF centre = QRectF(combo->rect()).center();
        // The angle of -120 is one notch towards the user, which moves a combo to the next item.
        QWheelEvent wheel(centre, combo->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        return wheel.isAccepted();
    };

    f.DefCtrRows[0].LoadEdit[0]->setFocus();
    EXPECT_FALSE(notchDown()) << "left for the box to scroll";
    EXPECT_EQ(combo->currentIndex(), 3);
    // The wheel must not give it focus first, as Qt does for WheelFocus.
    EXPECT_NE(combo->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);

    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    EXPECT_TRUE(notchDown());
    EXPECT_EQ(combo->currentIndex(), 4);
}

TEST_F(DeviceConfigPanelTest, ARebuildGivesBackTheDrawingOfAContainerItFoundHeld) {
    // Stands for a caller that has already stopped the drawing. The rebuild has to put back the
    // state it found and not simply switch the drawing on.
    pwmSB->setUpdatesEnabled(false);
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    EXPECT_FALSE(pwmSB->updatesEnabled()) << "held before, held after";
    EXPECT_TRUE(mapSB->updatesEnabled());
}

TEST_F(DeviceConfigPanelTest, BeforeAnyDescriptorTheImagesHoldTheSettingsOnly) {
    panel->defButton->click();
    panel->wdgButton->click();
    ASSERT_EQ(writes().size(), 2u);
    // These 11 bytes are the part of a DEF image that does not depend on the counts. The tests of
    // overlong images add to them.
    EXPECT_EQ(writes()[0].data,
              Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x08, 0xC8, 0x01}));
    EXPECT_EQ(writes()[0].index, 0x23);
    EXPECT_EQ(writes()[1].data, Bytes({0x00, 0x00}));
    EXPECT_EQ(writes()[1].index, 0x41);
    EXPECT_EQ(log(),
              QStringList({"0x0000: 00 00 00 00 00 00 00 C8 08 C8 01 ", "", "0x0000: 00 00 ", ""}));
}

TEST_F(DeviceConfigPanelTest, AFailedWriteStaysLoggedAndIsShown) {
    context.board.fail(DefRequest, 1167);
    panel->defButton->click();
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{1167});
    // The dump's line and the empty line after it. They are there although the write failed, so
    // the image is logged before it is sent.
    EXPECT_EQ(log().size(), 2);
}

TEST_F(DeviceConfigPanelTest, ATextThatIsNoNumberStopsTheWriteBeforeTheLog) {
    f.PNPStruct = TypicalBoard();
    panel->BuildConfigEditors();
    context.log.append("before");
    struct Row {
        const char* name;
        QLineEdit* edit;
        const char* text;
        QPushButton* button;
    };
    const Row rows[] = {
        {"global tick", features.globalTickEdit, "G1", panel->defButton},
        {"PWM duty", f.PwmRows[7].RightEdit, "", panel->defButton},
        {"DEF load value", f.DefCtrRows[0].LoadEdit[2], "12 34", panel->defButton},
        {"WDG dacrange, DEF image", panel->wdg_DACSetEdit, "G1", panel->defButton},
        {"WDG dacrange, WDG image", panel->wdg_DACSetEdit, "G1", panel->wdgButton},
        {"watchdog timeout", panel->wdgSecondsEdit, "", panel->wdgButton},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.errors.clear();
        const QString kept = row.edit->text();
        row.edit->setText(row.text);
        row.button->click();
        // Exactly one message, quoting the text as typed. The empty text gives a pair of quotes
        // with nothing between them.
        EXPECT_EQ(context.errors,
                  QStringList{QStringLiteral("'%1' is not a valid integer value").arg(row.text)});
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(log(), QStringList{"before"});
        EXPECT_TRUE(context.results.empty());
        // The good text goes back, so that the next row meets only its own bad text and not this
        // one.
        row.edit->setText(kept);
    }
}

TEST_F(DeviceConfigPanelTest, AnImageTooLongForTheBoardIsRefusedAndNothingSent) {
    // No rebuild follows, so there are no PWM rows at all. The refusal must come from the length
    // that the counts give: each channel takes 2 bytes, hence 11 + 2 * 123 = 257.
    f.PNPStruct.PWMMaxChannels = 123; // 11 + 246 bytes
    panel->defButton->click();
    f.PNPStruct = {};
    // The WDG image has 2 bytes for the timeout in front of the I/O record, so 254 data bytes make
    // 256, one more than is allowed.
    f.PNPStruct.DIOBytes = 254; // a WDG image of 256 bytes
    panel->wdgButton->click();
    EXPECT_EQ(context.errors,
              QStringList({QString::fromStdString(config::OverlongImageText("DEF", 257)),
                           QString::fromStdString(config::OverlongImageText("WDG", 256))}));
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(log().isEmpty());

    f.PNPStruct = {};
    f.PNPStruct.PWMMaxChannels = 122; // 255 bytes: the longest that goes
    // This image does get built, so the rows whose texts go into it have to exist first. Its
    // length is 11 + 2 * 122 = 255.
    panel->BuildConfigEditors();
    panel->defButton->click();
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].data.size(), 255u);
}

TEST_F(DeviceConfigPanelTest, WithoutDacWordsTheDacrangeEditsKeepTheirTexts) {
    config::PnpDescriptor d;
    d.DIOBytes = 1;
    panel->def_DACSetEdit->setText("typed");
    panel->wdg_DACSetEdit->setText("typed");
    // The image is the 11 fixed bytes and one DIO byte for each of the two I/O records. With no
    // DAC words the records have no dacrange byte, so there is nothing to put into those edits.
    board(d, Record(Bytes(11 + 2, 0x01)));
    panel->ReadPNP->click();
    // Shows that the record was read and the editors were filled, so the texts kept below are not
    // the result of a read that did nothing.
    EXPECT_EQ(f.DefDioEdits.at(0)->text(), "01");
    EXPECT_EQ(panel->def_DACSetEdit->text(), "typed");
    EXPECT_EQ(panel->wdg_DACSetEdit->text(), "typed");
}
