// The feature commands and the EEPROM tools on the simulated board, through the window.

#include "DefaultBoard.h"
#include "WindowFixture.h"

#include "codec/HexCodec.h"
#include "device/VendorRequests.h"
#include "tools/Memo.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using shell::TMainForm;
namespace vendor = device::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The base fixture's bus and the board plugged into it stand in for hardware; tests click the
// window's buttons, then compare the log, the editors and the board's own memory.
class FeatureWindowTest : public WindowTest {
protected:
    FeatureWindowTest() : board(bus.plug()), form(createdWindow()) {
        // Emptying the log here lets a test compare the whole of log() with just the lines its own
        // clicks produce.
        form.eepromPanel->ListClear->click();
    }

    QStringList log() const { return tools::memoLines(form.ListData); }
    // The log lines a dump of these bytes gives, with the empty line after it.
    static QStringList dumpLines(std::uint16_t address, const Bytes& bytes) {
        // The expected text comes from codec::HexDump, so a test using it checks which address and
        // bytes reach the log. The text format itself is pinned by the literal lines in
        // ReadUsrDumpsTheUserArea. The text ends in a line break, so split leaves an empty last
        // entry.
        return QString::fromStdString(
                   codec::HexDump(address, static_cast<std::uint32_t>(bytes.size()), bytes, {}))
            .split("\r\n");
    }
    // A PWM or MAP row as the editors make it, in the window's run-time fields; the window
    // owns it.
    void addRow(std::vector<tools::BitRow>& rows, const char* left, bool invert,
                const char* right) {
        tools::BitRow row;
        // The form is parent of the panel and the panel is parent of the three controls, so Qt
        // deletes them with the window. The row copied into the vector holds plain pointers and
        // must not free them.
        row.Panel = new QWidget(&form);
        row.LeftEdit = new QLineEdit(left, row.Panel);
        row.InvertCheck = new QCheckBox(row.Panel);
        row.InvertCheck->setChecked(invert);
        row.RightEdit = new QLineEdit(right, row.Panel);
        rows.push_back(row);
    }
    // Success means an empty result line, a zero Tag and no error box. A refused command leaves
    // its error code in Tag, as the test with request error 31 shows.
    void expectSuccess() {
        EXPECT_EQ(form.SuccLabel->text(), "");
        EXPECT_EQ(form.pnpTimer->Tag, 0);
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();
    }

    // Must stay declared before form: members are initialised in declaration order, so the board
    // is already on the bus when the window is created.
    std::shared_ptr<device::sim::FirmwareModel> board;
    TMainForm& form;
};

} // namespace

TEST_F(FeatureWindowTest, ConfiguredFeaturesWrittenIntoEepromShowInTheDefDump) {
    tools::FeaturePanel& features = *form.featurePanel;
    features.latchEdit->setText("2A");
    features.latchBtn->click();
    features.debTickEdit->setText("0B");
    features.debTimeEdit->setText("33");
    features.Button1->click();
    features.globalTickEdit->setText("F000");
    features.Button2->click();
    addRow(form.PwmRows, "3", true, "50");
    features.pwmTickEdit->setText("150");
    features.pwmCountEdit->setText("1");
    features.pwmConfigButton->click();
    addRow(form.MapRows, "2", true, "5");
    features.mapTickEdit->setText("99");
    features.mapConfigButton->click();
    expectSuccess();

    form.eepromPanel->ReadDEFRaw->click();
    EXPECT_EQ(log(), QStringList({"The DEF table is empty", ""})) << "nothing committed yet";

    features.SetDefaults->click();
    expectSuccess();
    const Bytes record = board->defRecord();
    namespace image = default_board;
    const auto field = [&](std::size_t at) { return record.at(image::RecordHeader + at); };
    EXPECT_EQ(field(image::LatchTick), 0x2A);
    EXPECT_EQ(field(image::DebTick), 0x0B);
    EXPECT_EQ(field(image::DebTime), 0x33);
    EXPECT_EQ(field(image::GlobalTick), 0x00);
    EXPECT_EQ(field(image::GlobalTick + 1), 0xF0);
    EXPECT_EQ(field(image::PwmTick), 150);
    EXPECT_EQ(field(image::PwmChannel(0)), 0x83);
    EXPECT_EQ(field(image::PwmChannel(0) + 1), 50);
    EXPECT_EQ(field(image::PwmChannel(1)), 0) << "entries without a row are 0";
    EXPECT_EQ(field(image::PwmCount), 1);
    EXPECT_EQ(field(image::MapTick), 99);
    EXPECT_EQ(field(image::MapOperation(0)), 0x02);
    EXPECT_EQ(field(image::MapOperation(0) + 1), 0x85);
    EXPECT_EQ(field(image::MapCount), 1);

    form.eepromPanel->ListClear->click();
    form.eepromPanel->ReadDEFRaw->click();
    expectSuccess();
    EXPECT_EQ(log(), dumpLines(vendor::DefTableAddress, record));
    // The length byte counts the bytes after it: one less than the closing count of
    // "Read PNP+DEF" (8D), which counts the length byte too.
    EXPECT_EQ(log().value(0).mid(8, 3), "8C ");
}

TEST_F(FeatureWindowTest, RestoreFactoryDefaultsBringsBackTheFactoryTable) {
    tools::FeaturePanel& features = *form.featurePanel;
    features.latchEdit->setText("77");
    features.latchBtn->click();
    features.SetDefaults->click();
    ASSERT_NE(board->defImage(), device::sim::FirmwareModel::FactoryDefImage(board->pnpTable()));

    features.RestoreDefaults->click();
    expectSuccess();
    EXPECT_EQ(board->defImage(), device::sim::FirmwareModel::FactoryDefImage(board->pnpTable()));
    form.eepromPanel->ReadDEFRaw->click();
    EXPECT_EQ(log(), dumpLines(vendor::DefTableAddress, board->defRecord()));
}

TEST_F(FeatureWindowTest, ReadUsrDumpsTheUserArea) {
    form.eepromPanel->ReadUSR->click();
    expectSuccess();
    // The simulated user area holds 32 bytes, each equal to its offset from 0x1E00, shown sixteen
    // to a line.
    EXPECT_EQ(log(), QStringList({"0x1E00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                                  "0x1E10: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ", ""}));
}

TEST_F(FeatureWindowTest, AByteWrittenIsReadBack) {
    tools::EepromPanel& eeprom = *form.eepromPanel;
    eeprom.addrEdit->setText("1E05");
    eeprom.dataEdit->setText("C3");
    eeprom.writeBtn->click();
    eeprom.readBtn->click();
    expectSuccess();
    // This byte starts as 05, as the user area dump shows, so C3 can only come from the write.
    EXPECT_EQ(board->eepromByte(0x1E05), 0xC3);
    EXPECT_EQ(log(), QStringList({"0x1E05 < C3", "0x1E05: C3"}));
}

TEST_F(FeatureWindowTest, ACommandTheBoardRefusesTurnsTheResultLineRedAndDetectsAgain) {
    bus.failRequest(vendor::DefRequest, 31);
    form.featurePanel->SetDefaults->click();
    EXPECT_TRUE(form.SuccLabel->text().startsWith("31: ")) << form.SuccLabel->text().toStdString();
    EXPECT_EQ(form.pnpTimer->Tag, 31);
    // The first byte of the table still reads 0xFF, so the refused commit stored nothing there.
    EXPECT_EQ(board->eepromByte(vendor::DefTableAddress), 0xFF);
}

// The engineer's path through the editors "Read PNP+DEF" built: set a PWM channel and a MAP
// operation, configure them, read them back, commit them, restore the factory defaults.
TEST_F(FeatureWindowTest, FeaturesSetInTheEditorsReadBackCommitAndRestore) {
    tools::FeaturePanel& features = *form.featurePanel;
    form.deviceConfigPanel->ReadPNP->click();
    expectSuccess();
    // Asserted, not just expected, because the rows are indexed below and a missing one would be
    // read out of bounds.
    ASSERT_EQ(form.PwmRows.size(), 8u);
    ASSERT_EQ(form.MapRows.size(), 32u);

    form.PwmRows[2].RightEdit->setText("75");
    form.PwmRows[2].InvertCheck->setChecked(true);
    features.pwmConfigButton->click();
    expectSuccess();
    form.MapRows[1].LeftEdit->setText("4");
    form.MapRows[1].RightEdit->setText("20");
    features.mapConfigButton->click();
    expectSuccess();

    // A fresh read rebuilds nothing and fills the editors from the board's record.
    form.PwmRows[2].RightEdit->setText("");
    form.MapRows[1].RightEdit->setText("");
    // With both right-hand fields blanked, the 75 and 20 checked next can only have come from the
    // board.
    form.deviceConfigPanel->ReadPNP->click();
    expectSuccess();
    EXPECT_EQ(form.PwmRows[2].RightEdit->text(), "75");
    EXPECT_TRUE(form.PwmRows[2].InvertCheck->isChecked());
    EXPECT_EQ(form.MapRows[1].LeftEdit->text(), "4");
    EXPECT_EQ(form.MapRows[1].RightEdit->text(), "20");
    EXPECT_FALSE(form.MapRows[1].InvertCheck->isChecked());

    features.SetDefaults->click();
    expectSuccess();
    form.eepromPanel->ListClear->click();
    form.eepromPanel->ReadDEFRaw->click();
    EXPECT_EQ(log(), dumpLines(vendor::DefTableAddress, board->defRecord()));

    features.RestoreDefaults->click();
    expectSuccess();
    form.deviceConfigPanel->ReadPNP->click();
    expectSuccess();
    // The factory values differ from those set above (75 inverted, 4 with 20), so text left in the
    // editors would fail here.
    EXPECT_EQ(form.PwmRows[2].RightEdit->text(), "50");
    EXPECT_FALSE(form.PwmRows[2].InvertCheck->isChecked());
    EXPECT_EQ(form.MapRows[1].LeftEdit->text(), "1");
    EXPECT_EQ(form.MapRows[1].RightEdit->text(), "9");
}
