// "Read PNP+DEF", the editors it builds and the DEF and WDG images written back, on the
// simulated board, through the window.

#include "DefaultBoard.h"
#include "WindowFixture.h"

#include "codec/HexCodec.h"
#include "tools/Memo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using shell::TMainForm;
using Bytes = std::vector<std::uint8_t>;
namespace image = default_board;

namespace {

// Each test gets its own plugged-in board model and a window over it. The tests act through the
// window's buttons and editors, then check three places: the controls, the log, and the DEF image
// taken straight from the board model. That way an error made the same way in writing and in
// reading still shows.
class DeviceConfigWindowTest : public WindowTest {
protected:
    // The initialisers run in the order the members are declared, so `form` must stay ahead of
    // `panel` and `features`, which are taken from it. The log is cleared because the tests
    // compare its whole content.
    DeviceConfigWindowTest()
        : board(bus.plug()), form(createdWindow()), panel(*form.deviceConfigPanel),
          features(*form.featurePanel) {
        form.eepromPanel->ListClear->click();
    }

    QStringList log() const { return tools::memoLines(form.ListData); }
    // A reported failure would leave its code in both the result line and the timer's Tag, and a
    // text that can't be parsed shows up as an error box, so all three are checked.
    void expectSuccess() {
        EXPECT_EQ(form.SuccLabel->text(), "");
        EXPECT_EQ(form.pnpTimer->Tag, 0);
        EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join("; ").toStdString();
    }
    // `at()` throws on an offset beyond the image, so a wrong layout constant fails the test
    // instead of reading stray memory.
    std::uint8_t imageByte(std::size_t at) const { return board->defImage().at(at); }

    std::shared_ptr<device::sim::FirmwareModel> board;
    TMainForm& form;
    tools::DeviceConfigPanel& panel;
    tools::FeaturePanel& features;
};

} // namespace

TEST_F(DeviceConfigWindowTest, ReadPnpDescribesTheBoardBuildsItsEditorsAndFillsThem) {
    // A board with something of every kind.
    panel.ReadPNP->click();
    expectSuccess();

    EXPECT_EQ(log(), DefaultBoardPnpLines() + QStringList{""} + FactoryDefLines());
    EXPECT_EQ(form.PNPStruct, DefaultBoardPnpStruct());
    EXPECT_EQ(form.PNPValid, 1);

    EXPECT_EQ(form.DefAdcEdits.size(), 2u);
    EXPECT_EQ(form.WdgDioConEdits.size(), 1u);
    EXPECT_EQ(form.WdgDioEdits.size(), 4u);
    EXPECT_EQ(form.DefCtrRows.size(), 1u);
    EXPECT_EQ(form.WdgDacEdits.size(), 2u);
    // These two sizes are asserted, not just expected, because rows 5 and 3 are indexed below.
    ASSERT_EQ(form.PwmRows.size(), 8u);
    ASSERT_EQ(form.MapRows.size(), 32u);
    // The label gives the first and last index, so four DIO bytes read as 0 through 3 and a single
    // control byte as 0 through 0.
    EXPECT_EQ(panel.iostructDIOBytesLabel->text(), "DIO Bytes 0 through 3");
    EXPECT_EQ(panel.WDGiostructdioconLabel->text(), "DIO Control Bytes 0 through 0");

    // The factory defaults, each in its editor's number form.
    EXPECT_EQ(features.globalTickEdit->text(), "FB4F");
    EXPECT_EQ(features.debTickEdit->text(), "0A");
    EXPECT_EQ(features.pwmTickEdit->text(), "200");
    EXPECT_EQ(form.PwmRows[5].LeftEdit->text(), "5");
    EXPECT_EQ(form.PwmRows[5].RightEdit->text(), "50");
    // The MAP rows are in decimal while the log is in hex: this 11 is the 0B of the log's MAP[03]
    // line.
    EXPECT_EQ(form.MapRows[3].RightEdit->text(), "11");
    EXPECT_EQ(form.DefCtrRows[0].ModeCombo[2]->currentText(), "3");
    EXPECT_EQ(form.WdgCtrRows[0].ModeCombo[1]->currentText(), "3");
    EXPECT_EQ(form.DefDacEdits[1]->text(), "0000");
}

TEST_F(DeviceConfigWindowTest, WrittenBackUnchangedTheDefImageIsTheOneRead) {
    const Bytes before = board->defImage();
    panel.ReadPNP->click();
    // Drops the lines of the read, so that the log holds only the dump of the write.
    form.eepromPanel->ListClear->click();

    panel.defButton->click();
    expectSuccess();
    EXPECT_EQ(board->defImage(), before);
    EXPECT_EQ(log(), QString::fromStdString(
                         codec::HexDump(0, static_cast<std::uint32_t>(before.size()), before, {}))
                         .split("\r\n"))
        << "the image is logged as it is sent";
}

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
    // The DEF image carries the watchdog settings too, so this edit and the next must reach the
    // board through the DEF button.
    form.WdgDioEdits[0]->setText("C3");
    panel.wdg_DACSetEdit->setText("1F");

    panel.defButton->click();
    expectSuccess();
    // Words are stored low byte first: F000 becomes 00 F0.
    EXPECT_EQ(imageByte(image::GlobalTick), 0x00);
    EXPECT_EQ(imageByte(image::GlobalTick + 1), 0xF0);
    // The channel's first byte combines the bit index with the invert flag in the top bit: 0x80 +
    // 1 = 0x81.
    EXPECT_EQ(imageByte(image::PwmChannel(1)), 0x81);
    EXPECT_EQ(imageByte(image::PwmChannel(1) + 1), 75);
    EXPECT_EQ(imageByte(image::MapOperation(3)), 9);
    EXPECT_EQ(imageByte(image::MapCount), 3);
    // The power-on and watchdog blocks share one layout, so the same Io offsets are added to
    // either base.
    const std::size_t defIo = image::PowerOnIo, wdgIo = image::WatchdogIo;
    EXPECT_EQ(imageByte(defIo + image::IoDio + 2), 0x5A);
    const std::size_t counter = defIo + image::IoCounter(2);
    // The control byte has the counter number in its top two bits and the mode from bit 1 up: 0x80
    // + 0x30 + (4 << 1) = 0xB8. The load flag follows, then the load value, low byte first.
    EXPECT_EQ(board->defImage().at(counter), 0xB8) << "counter 2 in mode 4";
    EXPECT_EQ(imageByte(counter + 1), 1);
    EXPECT_EQ(imageByte(counter + 2), 0x34);
    EXPECT_EQ(imageByte(counter + 3), 0x12);
    // Each DAC takes two bytes, so DAC 1 starts at offset 2.
    EXPECT_EQ(imageByte(defIo + image::IoDac + 2), 0xFF);
    EXPECT_EQ(imageByte(defIo + image::IoDac + 3), 0x0F);
    EXPECT_EQ(imageByte(wdgIo + image::IoDio), 0xC3);
    EXPECT_EQ(imageByte(wdgIo + image::IoDacRange), 0x1F);

    // Typed over, then read again: the board's values come back.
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
    // The invert flag must be split off again: 0x81 shows as index 1 with the box checked, not as
    // 129.
    EXPECT_EQ(form.PwmRows[1].LeftEdit->text(), "1");
    EXPECT_EQ(form.MapRows[3].LeftEdit->text(), "9");
    EXPECT_EQ(form.DefDioEdits[2]->text(), "5A");
    EXPECT_EQ(form.DefCtrRows[0].ModeCombo[2]->currentIndex(), 4);
    EXPECT_TRUE(form.DefCtrRows[0].LoadCheck[2]->isChecked());
    EXPECT_EQ(form.DefCtrRows[0].LoadEdit[2]->text(), "1234");
    EXPECT_EQ(form.DefDacEdits[1]->text(), "0FFF");
    EXPECT_EQ(form.WdgDioEdits[0]->text(), "C3");
    EXPECT_EQ(panel.wdg_DACSetEdit->text(), "1F");
    // The factory record's lines with the edited ones in their places: 12000000 / (FFFF - F000)
    // Hz, and 12000000 / F000 / 0A / 64 seconds.
    const QString point = QLocale::system().decimalPoint();
    QStringList edited = FactoryDefLines();
    // The assertion leaves only the lambda, not the test. It keeps a missing line from being
    // indexed at -1; the list then stays unedited and the final comparison fails as well.
    const auto replace = [&edited](const QString& line, const QString& by) {
        ASSERT_TRUE(edited.contains(line)) << line.toStdString();
        edited[edited.indexOf(line)] = by;
    };
    // FFFF - F000 is 4095, and 12000000 / 4095 gives 2930.4029 Hz. The factory's FFFF - FB4F is
    // 1200, hence 10000 Hz.
    replace(Field("Global Tick Divisor:", 24, "FB4F   (10000 Hz)"),
            Field("Global Tick Divisor:", 24, "F000   (2930" + point + "40293040293 Hz)"));
    // The debounce editor was not touched, but its time depends on the global tick: 12000000 /
    // 61440 / 10 / 100 = 0.1953125.
    replace(Field("DEB Time Constant:", 24, "0" + point + "186523665190021 Seconds"),
            Field("DEB Time Constant:", 24, "0" + point + "1953125 Seconds"));
    // The decimal 75 is logged as 4B, and an inverted channel starts at 0.
    replace("PWM[01] = bit index 01 @ 32 ticks, start = 1",
            "PWM[01] = bit index 01 @ 4B ticks, start = 0");
    replace("MAP[03] = ( 03, 0B ) inverted = 0", "MAP[03] = ( 09, 0B ) inverted = 0");
    replace(Field("MAP Active Count:", 23, "00"), Field("MAP Active Count:", 23, "03"));
    EXPECT_EQ(log(), DefaultBoardPnpLines() + QStringList{""} + edited);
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
    // Starting from the whole earlier image means that a change to any byte not listed here fails
    // the comparison.
    Bytes expected = before;
    const std::size_t wdgIo = image::WatchdogIo;
    expected[image::WatchdogSeconds] = 0x2C;
    expected[image::WatchdogSeconds + 1] = 0x01;
    expected[wdgIo + image::IoAdc + 1] = 0x7E;
    expected[wdgIo + image::IoDio + 3] = 0xA5;
    const std::size_t counter = wdgIo + image::IoCounter(0);
    // Counter 0 in mode 1: 0x30 + (1 << 1) = 0x32.
    expected[counter] = 0x32;
    expected[counter + 1] = 1;
    expected[counter + 2] = 0xEF;
    expected[counter + 3] = 0xBE;
    expected[wdgIo + image::IoDac] = 0x01;
    expected[wdgIo + image::IoDac + 1] = 0x80;
    EXPECT_EQ(board->defImage(), expected);
    // The 26 bytes fill one row of 16 and a second of 10 at 0x0010. The dump ends with an empty
    // line, so the second row is the last but one.
    EXPECT_EQ(log().value(log().size() - 2).left(8), "0x0010: ")
        << "a dump of 2 + 24 bytes ends on its second row";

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

TEST_F(DeviceConfigWindowTest, ATextThatIsNoNumberSendsNothingAndNamesTheText) {
    panel.ReadPNP->click();
    form.eepromPanel->ListClear->click();
    const Bytes before = board->defImage();
    // G is no hex digit. The bad text sits in a watchdog editor, yet it must stop both buttons,
    // since both images include that block.
    form.WdgDioEdits[1]->setText("G1");

    panel.wdgButton->click();
    panel.defButton->click();
    EXPECT_EQ(boxes.errors, QStringList({"'G1' is not a valid integer value",
                                         "'G1' is not a valid integer value"}));
    EXPECT_EQ(board->defImage(), before);
    // The dump is logged ahead of the write, so an empty log shows that the text was refused
    // before an image was even logged.
    EXPECT_TRUE(log().isEmpty());
}

// Tab, pressed as a user presses it, from "Read PNP+DEF" through the DEF page.
TEST_F(DeviceConfigWindowTest, TabGoesThroughTheDefEditorsInPageOrderAndSkipsTheScrollBoxes) {
    form.show();
    form.activateWindow();
    // Keyboard focus needs an active window; without one `focusWidget()` may return null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The read builds the editors, so it has to come before their pointers are collected.
    panel.ReadPNP->click();
    expectSuccess();

    std::vector<QWidget*> page;
    for (const auto* edits : {&form.DefDioConEdits, &form.DefDioEdits, &form.DefAdcEdits})
        page.insert(page.end(), edits->begin(), edits->end());
    // Within a counter row, Tab goes mode, load check, load value for one counter before moving to
    // the next.
    for (const auto& row : form.DefCtrRows)
        for (std::size_t j = 0; j < 3; ++j)
            page.insert(page.end(), {row.ModeCombo[j], row.LoadCheck[j], row.LoadEdit[j]});
    page.insert(page.end(), form.DefDacEdits.begin(), form.DefDacEdits.end());
    page.insert(page.end(), {panel.defButton, panel.def_DACSetEdit});
    ASSERT_GT(page.size(), 10u);

    panel.ReadPNP->setFocus();
    ASSERT_EVENTUALLY_EQ(QApplication::focusWidget(), panel.ReadPNP, 2000);
    std::vector<QWidget*> reached;
    for (std::size_t n = 0; n < page.size(); ++n) {
        // The key goes to whichever widget has the focus now, so each step continues from where
        // the last one landed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    // Comparing names rather than pointers makes a failure readable; the parent's name tells apart
    // editors that share a name.
    const auto names = [](const std::vector<QWidget*>& widgets) {
        QStringList list;
        for (const QWidget* w : widgets)
            list << (w ? w->objectName() + "@" + w->parentWidget()->objectName() : "none");
        return list.join(' ').toStdString();
    };
    EXPECT_EQ(names(reached), names(page));

    // No scroll box anywhere in the window is a stop of the chain.
    for (const QScrollArea* box : form.findChildren<QScrollArea*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // A Qt scroll area accepts Tab focus by default, so each one needs this policy set
        // explicitly.
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    }
}
