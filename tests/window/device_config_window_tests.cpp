// "Read PNP+DEF", the editors it builds and the DEF and WDG images written back, on the
// simulated board, through the window.

#include "WindowFixture.h"

#include "codec/HexCodec.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "tools/Memo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

using shell::TMainForm;
using Bytes = std::vector<std::uint8_t>;

namespace {

QStringList Texts(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    return texts;
}

// Plugs a board before the window is created, so the window starts with it present. The
// initialisers rely on the members' declaration order: pnp is read from board and layout is
// computed from pnp, so neither may move above what it uses.
class DeviceConfigWindowTest : public WindowTest {
protected:
    DeviceConfigWindowTest()
        : board(bus.plug()), form(createdWindow()), panel(*form.deviceConfigPanel),
          features(*form.featurePanel), pnp(board->pnpDescriptor()),
          layout(config::DefLayoutOf(pnp)) {
        // The tests compare the whole log, so whatever creating the window has logged must go
        // first.
        form.eepromPanel->ListClear->click();
    }

    QStringList log() const { return tools::memoLines(form.ListData); }
    void expectSuccess() {
        EXPECT_EQ(form.SuccLabel->text(), "");
        EXPECT_EQ(form.pnpTimer->Tag, 0);
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();
    }
    // The program's own description of a DEF record, as "Read PNP+DEF" logs it.
    QStringList description(const Bytes& record) const {
        // The describer takes one character, so the locale's separator is narrowed to Latin-1. The
        // expected lines then match the log on a machine that writes 0,5 as well as on one that
        // writes 0.5.
        const QString point = QLocale::system().decimalPoint();
        return Texts(config::ReadDefRecord(pnp, record, point.front().toLatin1()).lines);
    }
    // at() throws for an offset past the image, so a wrong layout fails the test instead of
    // reading foreign memory.
    std::uint8_t imageByte(std::size_t at) const { return board->defImage().at(at); }

    std::shared_ptr<device::sim::FirmwareModel> board;
    TMainForm& form;
    tools::DeviceConfigPanel& panel;
    tools::FeaturePanel& features;
    const config::PnpDescriptor pnp;
    const config::DefLayout layout;
};

} // namespace

TEST_F(DeviceConfigWindowTest, ReadPnpDescribesTheBoardBuildsItsEditorsAndFillsThem) {
    ASSERT_EQ(pnp.PWMMaxChannels, 8);
    ASSERT_EQ(pnp.MAPMaxOps, 32);
    // The product is 0 as soon as one factor is 0, so this single check covers the five counts.
    ASSERT_NE(pnp.ADCBytes * pnp.DIOConBytes * pnp.DIOBytes * pnp.CTRBlocks * pnp.DACWords, 0)
        << "a board with something of every kind";

    panel.ReadPNP->click();
    expectSuccess();

    const QStringList expected =
        Texts(config::PnpDescriptionLines(pnp)) + QStringList{""} + description(board->defRecord());
    EXPECT_EQ(log(), expected);
    // The expected log comes from the program's own describers, so an error in them would be on
    // both sides of the comparison above. These lines are checked against fixed text instead.
    EXPECT_EQ(log().value(0), "typedef struct /*IO_STRUCT_TYPE*/");
    EXPECT_EQ(log().value(4), "    BYTE  dio[4];");
    EXPECT_TRUE(log().contains("Global Tick Divisor:    FB4F   (10000 Hz)"));
    EXPECT_EQ(form.PNPStruct, pnp);
    EXPECT_EQ(form.PNPValid, 1);

    EXPECT_EQ(form.DefAdcEdits.size(), pnp.ADCBytes);
    EXPECT_EQ(form.WdgDioConEdits.size(), pnp.DIOConBytes);
    EXPECT_EQ(form.WdgDioEdits.size(), pnp.DIOBytes);
    EXPECT_EQ(form.DefCtrRows.size(), pnp.CTRBlocks);
    EXPECT_EQ(form.WdgDacEdits.size(), pnp.DACWords);
    ASSERT_EQ(form.PwmRows.size(), 8u);
    ASSERT_EQ(form.MapRows.size(), 32u);
    // The labels name the last index, not the count: 4 DIO bytes read 0 through 3, and a single
    // control byte reads 0 through 0.
    EXPECT_EQ(panel.iostructDIOBytesLabel->text(), "DIO Bytes 0 through 3");
    EXPECT_EQ(panel.WDGiostructdioconLabel->text(), "DIO Control Bytes 0 through 0");

    // The factory defaults, each in its editor's number form.
    EXPECT_EQ(features.globalTickEdit->text(), "FB4F");
    EXPECT_EQ(features.debTickEdit->text(), "0A");
    EXPECT_EQ(features.pwmTickEdit->text(), "200");
    EXPECT_EQ(form.PwmRows[5].LeftEdit->text(), "5");
    EXPECT_EQ(form.PwmRows[5].RightEdit->text(), "50");
    // Decimal here; the same byte appears in the log as 0B.
    EXPECT_EQ(form.MapRows[3].RightEdit->text(), "11");
    EXPECT_EQ(form.DefCtrRows[0].ModeCombo[2]->currentText(), "3");
    EXPECT_EQ(form.WdgCtrRows[0].ModeCombo[1]->currentText(), "3");
    EXPECT_EQ(form.DefDacEdits[1]->text(), "0000");
}

TEST_F(DeviceConfigWindowTest, WrittenBackUnchangedTheDefImageIsTheOneRead) {
    const Bytes before = board->defImage();
    panel.ReadPNP->click();
    form.eepromPanel->ListClear->click();

    panel.defButton->click();
    expectSuccess();
    EXPECT_EQ(board->defImage(), before);
    EXPECT_EQ(log(), QString::fromStdString(
                         codec::HexDump(0, static_cast<std::uint32_t>(before.size()), before, {}))
                         .split("\r\n"))
        << "the image is logged as it is sent";
}

// Edits editors of several kinds, checks the bytes that reach the board, spoils the editors and
// reads again. Writing is thus checked apart from reading: an error made alike in both directions
// would still show in the byte checks.
TEST_F(DeviceConfigWindowTest, AnEditedDefImageGoesToTheBoardAndReadsBack) {
    panel.ReadPNP->click();
    features.globalTickEdit->setText("F000");
    features.mapCountEdit->setText("3");
    form.PwmRows[1].RightEdit->setText("75");
    form.PwmRows[1].InvertCheck->setChecked(true);
    form.MapRows[3].LeftEdit->setText("9");
    form.DefDioEdits[2]->setText("5A");
    form.DefCtrRows[0].ModeCombo[2]->setCurrentIndex(4);
    form.DefCtrRows[0].LoadCheck[2]->setChecked(true);
    form.DefCtrRows[0].LoadEdit[2]->setText("1234");
    form.DefDacEdits[1]->setText("0FFF");
    form.WdgDioEdits[0]->setText("C3");
    panel.wdg_DACSetEdit->setText("1F");

    panel.defButton->click();
    expectSuccess();
    // Words are stored low byte first, so F000 becomes 00 and then F0.
    EXPECT_EQ(imageByte(config::DefLayout::GlobalTick), 0x00);
    EXPECT_EQ(imageByte(config::DefLayout::GlobalTick + 1), 0xF0);
    // The top bit carries the inversion and the low bits the index: channel 1 inverted is 0x80 + 1
    // = 0x81.
    EXPECT_EQ(imageByte(layout.pwmEntry(1)), 0x81);
    EXPECT_EQ(imageByte(layout.pwmEntry(1) + 1), 75);
    EXPECT_EQ(imageByte(layout.mapEntry(3)), 9);
    EXPECT_EQ(imageByte(layout.mapCount()), 3);
    const std::size_t defIo = layout.defIo(), wdgIo = layout.wdgIo();
    EXPECT_EQ(imageByte(defIo + layout.io.dio + 2), 0x5A);
    const std::size_t counter = defIo + layout.io.counter(0, 2);
    // 0xB8 is 10 11 100 0 in binary: counter 2 in the top two bits and mode 4 in bits 3 to 1.
    EXPECT_EQ(board->defImage().at(counter), 0xB8) << "counter 2 in mode 4";
    EXPECT_EQ(imageByte(counter + 1), 1);
    EXPECT_EQ(imageByte(counter + 2), 0x34);
    EXPECT_EQ(imageByte(counter + 3), 0x12);
    // Each DAC value takes two bytes, so value 1 starts at offset 2.
    EXPECT_EQ(imageByte(defIo + layout.io.dac + 2), 0xFF);
    EXPECT_EQ(imageByte(defIo + layout.io.dac + 3), 0x0F);
    EXPECT_EQ(imageByte(wdgIo + layout.io.dio), 0xC3);
    EXPECT_EQ(imageByte(wdgIo + layout.io.dacRange), 0x1F);

    // Typed over, then read again: the board's values come back.
    const Bytes record = board->defRecord();
    // 77 can be typed into each of these editors and equals none of the values written, so an
    // editor that the next read skips is caught.
    for (QLineEdit* e :
         {features.globalTickEdit, form.PwmRows[1].RightEdit, form.MapRows[3].LeftEdit,
          form.DefDioEdits[2], form.DefCtrRows[0].LoadEdit[2], form.DefDacEdits[1],
          form.WdgDioEdits[0], panel.wdg_DACSetEdit})
        e->setText("77");
    form.PwmRows[1].InvertCheck->setChecked(false);
    form.DefCtrRows[0].ModeCombo[2]->setCurrentIndex(0);
    form.eepromPanel->ListClear->click();

    panel.ReadPNP->click();
    expectSuccess();
    EXPECT_EQ(features.globalTickEdit->text(), "F000");
    EXPECT_EQ(features.mapCountEdit->text(), "3");
    EXPECT_EQ(form.PwmRows[1].RightEdit->text(), "75");
    EXPECT_TRUE(form.PwmRows[1].InvertCheck->isChecked());
    // The inversion bit has been split off into the check box: 0x81 shows as index 1.
    EXPECT_EQ(form.PwmRows[1].LeftEdit->text(), "1");
    EXPECT_EQ(form.MapRows[3].LeftEdit->text(), "9");
    EXPECT_EQ(form.DefDioEdits[2]->text(), "5A");
    EXPECT_EQ(form.DefCtrRows[0].ModeCombo[2]->currentIndex(), 4);
    EXPECT_TRUE(form.DefCtrRows[0].LoadCheck[2]->isChecked());
    EXPECT_EQ(form.DefCtrRows[0].LoadEdit[2]->text(), "1234");
    EXPECT_EQ(form.DefDacEdits[1]->text(), "0FFF");
    EXPECT_EQ(form.WdgDioEdits[0]->text(), "C3");
    EXPECT_EQ(panel.wdg_DACSetEdit->text(), "1F");
    EXPECT_TRUE(log().contains("PWM[01] = bit index 01 @ 4B ticks, start = 0"));
    EXPECT_TRUE(log().contains("MAP[03] = ( 09, 0B ) inverted = 0"));
    EXPECT_EQ(log(),
              Texts(config::PnpDescriptionLines(pnp)) + QStringList{""} + description(record));
}

TEST_F(DeviceConfigWindowTest, TheWdgImageChangesTheWatchdogPartAlone) {
    panel.ReadPNP->click();
    const Bytes before = board->defImage();
    panel.wdgSecondsEdit->setText("012C");
    form.WdgAdcEdits[1]->setText("7E");
    form.WdgDioEdits[3]->setText("A5");
    form.WdgCtrRows[0].ModeCombo[0]->setCurrentIndex(1);
    form.WdgCtrRows[0].LoadCheck[0]->setChecked(true);
    form.WdgCtrRows[0].LoadEdit[0]->setText("BEEF");
    form.WdgDacEdits[0]->setText("8001");
    // DEF page edits are not part of the WDG image.
    form.DefDioEdits[0]->setText("99");
    features.latchEdit->setText("44");

    panel.wdgButton->click();
    expectSuccess();
    // Starts from the image as it was and patches only the watchdog bytes, so a stray change
    // anywhere else in the image fails the comparison.
    Bytes expected = before;
    const std::size_t wdgIo = layout.wdgIo();
    // 012C is stored as 2C and then 01; as a number it is the 300 seconds that the log shows
    // further down.
    expected[config::DefLayout::WatchdogSeconds] = 0x2C;
    expected[config::DefLayout::WatchdogSeconds + 1] = 0x01;
    expected[wdgIo + layout.io.adc + 1] = 0x7E;
    expected[wdgIo + layout.io.dio + 3] = 0xA5;
    const std::size_t counter = wdgIo + layout.io.counter(0, 0);
    // 0x32 is 00 11 001 0 in binary: counter 0 in the top two bits and mode 1 in bits 3 to 1.
    expected[counter] = 0x32;
    expected[counter + 1] = 1;
    expected[counter + 2] = 0xEF;
    expected[counter + 3] = 0xBE;
    expected[wdgIo + layout.io.dac] = 0x01;
    expected[wdgIo + layout.io.dac + 1] = 0x80;
    EXPECT_EQ(board->defImage(), expected);
    // The memo's last line is empty, so the last dump row is the one before it. Rows hold 16
    // bytes, hence the address 0x0010 on the second.
    EXPECT_EQ(log().value(log().size() - 2).left(8), "0x0010: ")
        << "a dump of 2 + " << layout.io.size << " bytes ends on its second row";

    panel.wdgSecondsEdit->setText("0000");
    form.WdgDioEdits[3]->setText("00");
    panel.ReadPNP->click();
    expectSuccess();
    EXPECT_EQ(panel.wdgSecondsEdit->text(), "012C");
    EXPECT_TRUE(log().contains("Watchdog Timeout:      012C 300 Seconds"));
    EXPECT_EQ(form.WdgAdcEdits[1]->text(), "7E");
    EXPECT_EQ(form.WdgDioEdits[3]->text(), "A5");
    EXPECT_EQ(form.WdgCtrRows[0].ModeCombo[0]->currentIndex(), 1);
    EXPECT_EQ(form.WdgCtrRows[0].LoadEdit[0]->text(), "BEEF");
    EXPECT_EQ(form.WdgDacEdits[0]->text(), "8001");
    EXPECT_EQ(form.DefDioEdits[0]->text(), "00") << "the DEF page shows the board's value again";
    EXPECT_EQ(features.latchEdit->text(), "10");
}

// The whole image is converted before a line is logged or a byte is sent, which the unchanged
// image and the empty log show. The DEF button fails on the same text because its image holds the
// watchdog part as well.
TEST_F(DeviceConfigWindowTest, ATextThatIsNoNumberSendsNothingAndNamesTheText) {
    panel.ReadPNP->click();
    form.eepromPanel->ListClear->click();
    const Bytes before = board->defImage();
    form.WdgDioEdits[1]->setText("G1");

    panel.wdgButton->click();
    panel.defButton->click();
    EXPECT_EQ(boxes.errors, QStringList({"'G1' is not a valid integer value",
                                         "'G1' is not a valid integer value"}));
    EXPECT_EQ(board->defImage(), before);
    EXPECT_TRUE(log().isEmpty());
}
