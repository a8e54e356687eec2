#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tools/SettingsStore.h"

#include <optional>

using shell::TMainForm;

namespace {

class GenericToolWindowTest : public WindowTest {
protected:
    // Fills the fields without sending anything. One text serves both Value and Index, so a test
    // can't tell the two apart by what it staged.
    void type(TMainForm& form, const QString& request, const QString& valueAndIndex,
              const QString& writeData, const QString& readLength) {
        tools::GenericRequestPanel& tool = *form.genericRequestPanel;
        tool.ReqEdit->setText(request);
        tool.ValueEdit->setText(valueAndIndex);
        tool.IndexEdit->setText(valueAndIndex);
        tool.WriteDataEdit->setText(writeData);
        tool.ReadLenEdit->setText(readLength);
    }
};

} // namespace

TEST_F(GenericToolWindowTest, ReadsAndWritesEepromBytesOnTheSimulatedBoard) {
    const auto board = bus.plug();
    // Addresses 0x1E00 to 0x1E03 get A0 to A3, so a wrong start address or length shows up in the
    // text read back.
    for (std::uint16_t n = 0; n < 4; ++n)
        board->setEepromByte(0x1E00 + n, static_cast<std::uint8_t>(0xA0 + n));
    TMainForm& form = createdWindow();
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;

    // Lower-case hex here, upper case further down: both spellings must reach the board as the
    // same request.
    type(form, "a2", "1E00", "", "4");
    tool.ReadButton->click();
    EXPECT_EQ(tool.ReadDataEdit->text(), "A0 A1 A2 A3");
    EXPECT_EQ(tool.ReadLenEdit->text(), "4");
    EXPECT_EQ(form.pnpTimer->Tag, 0u) << "the result went through the result line";

    // Write one byte, then again with Enter from the focused data field.
    type(form, "A2", "1E10", "5A", "1");
    tool.WriteButton->click();
    EXPECT_EQ(board->eepromByte(0x1E10), 0x5A);
    tool.WriteDataEdit->setText("77");
    tool.WriteDataEdit->setFocus();
    QTest::keyClick(tool.WriteDataEdit, Qt::Key_Return);
    EXPECT_EQ(board->eepromByte(0x1E10), 0x77);

    // Enter sent to the window itself reads the byte back once Read was clicked.
    tool.ReadButton->click();
    // Emptied so that the 77 checked below can come only from the read that Enter starts, not from
    // the click before it.
    tool.ReadDataEdit->clear();
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(tool.ReadDataEdit->text(), "77");
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(GenericToolWindowTest, EnterPressesTheButtonClickedLast) {
    bus.plug();
    TMainForm& form = createdWindow();
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;
    type(form, "A2", "0010", "5A", "1");
    tool.ReqEdit->setFocus();
    QTest::keyClick(tool.ReqEdit, Qt::Key_Return);
    EXPECT_EQ(form.pnpTimer->Tag, 1) << "no default button yet: nothing sent";

    tool.WriteButton->click();
    tool.ReadDataEdit->setText("BEFORE");
    QTest::keyClick(tool.WriteDataEdit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(tool.ReadDataEdit->text(), "BEFORE") << "Enter wrote again";
    EXPECT_EQ(form.pnpTimer->Tag, 0);

    tool.ReadButton->click();
    tool.ReadDataEdit->clear();
    QTest::keyClick(tool.ReadLenEdit, Qt::Key_Return);
    EXPECT_EQ(tool.ReadDataEdit->text(), "5A");

    // With a modifier Enter is not the default button's key.
    tool.ReadDataEdit->clear();
    QTest::keyClick(tool.ReqEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(tool.ReadDataEdit->text(), "");
}

TEST_F(GenericToolWindowTest, EditKeyPressCapitalisesLettersAToZOnly) {
    TMainForm& form = window();
    struct Row {
        char16_t typed, taken;
    };
    for (const Row& row :
         {Row{u'a', u'A'}, Row{u'f', u'F'}, Row{u'z', u'Z'}, Row{u'A', u'A'}, Row{u'0', u'0'},
          Row{u'\b', u'\b'}, Row{u' ', u' '}, Row{u'\u00e4', u'\u00e4'}}) {
        QChar key(row.typed);
        form.EditKeyPress(form.genericRequestPanel->ReqEdit, key);
        EXPECT_EQ(key, QChar(row.taken)) << int(row.typed);
    }
    // Without their upper-case style, only the edits wired to the key handler capitalise.
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;
    for (QLineEdit* edit : {tool.ReqEdit, tool.ValueEdit, tool.WriteDataEdit}) {
        edit->setValidator(nullptr);
        edit->clear();
        QTest::keyClicks(edit, "ab1");
        EXPECT_EQ(edit->text(), edit == tool.ReqEdit ? "AB1" : "ab1")
            << edit->objectName().toStdString();
    }
}

TEST_F(GenericToolWindowTest, PresetsStageRequestsTheSimulatedBoardAnswers) {
    const auto board = bus.plug();
    // This byte is the length of the watchdog setup. With 2, the preset stages two zero bytes to
    // write and a read length of 2 + 3 = 5.
    board->setEepromByte(0x1D80, 2);
    board->setDioInputs(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78});
    TMainForm& form = createdWindow();
    // Calls the timer's handler directly, so the board is detected without waiting for a tick.
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.DIOByteCount, 4u);
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;

    tool.dioVR->click();
    EXPECT_EQ(form.focusWidget(), tool.ReadButton);
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(tool.ReadDataEdit->text(), "12 34 56 78");
    EXPECT_TRUE(tool.ReadButton->isDefault());

    tool.WatchdogEEPROMVR->click();
    EXPECT_EQ(tool.ReqEdit->text(), "2E");
    EXPECT_EQ(tool.ValueEdit->text(), "0001");
    EXPECT_EQ(tool.WriteDataEdit->text(), "00 00 ");
    EXPECT_EQ(tool.WriteLenLabel->text(), "2");
    EXPECT_EQ(tool.ReadLenEdit->text(), "5");
    EXPECT_EQ(form.focusWidget(), tool.WriteButton);
    EXPECT_TRUE(tool.ReadButton->isDefault()) << "the default mark stays";
}

TEST_F(GenericToolWindowTest, FieldsAsLeftAfterARestartOfTheWindow) {
    bus.plug();
    // The machine-wide folder is the install's to make; saves only write into it.
    ASSERT_TRUE(QDir(settingsDir.path()).mkdir("machine"));
    const shell::SettingsLocation location{settingsDir.filePath("machine/settings.json")};
    std::optional<TMainForm> form;
    form.emplace(library, location, boxes);
    form->FormCreate(&*form);
    tools::GenericRequestPanel* tool = form->genericRequestPanel;
    type(*form, "2E", "0001", "00 00 00", "6");
    tool->WriteButton->click();
    form.reset(); // the window's destruction saves the settings

    form.emplace(library, location, boxes);
    form->FormCreate(&*form);
    tool = form->genericRequestPanel;
    EXPECT_EQ(tool->ReqEdit->text(), "2E");
    EXPECT_EQ(tool->ValueEdit->text(), "0001");
    EXPECT_EQ(tool->IndexEdit->text(), "0001");
    EXPECT_EQ(tool->WriteDataEdit->text(), "00 00 00");
    EXPECT_EQ(tool->WriteLenLabel->text(), "3");
    EXPECT_EQ(tool->ReadLenEdit->text(), "6");
    EXPECT_TRUE(tool->WriteButton->isDefault());
    EXPECT_TRUE(tool->AutosaveCheck->isChecked());

    // Unchecked at the end: the next run shows the same fields with the box unchecked.
    tool->ReqEdit->setText("99");
    tool->AutosaveCheck->setChecked(false);
    form.reset();
    form.emplace(library, location, boxes);
    form->FormCreate(&*form);
    EXPECT_EQ(form->genericRequestPanel->ReqEdit->text(), "2E");
    EXPECT_FALSE(form->genericRequestPanel->AutosaveCheck->isChecked());
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(GenericToolWindowTest, EachPresetSentAsStagedIsAnsweredByTheSimulatedBoard) {
    const auto board = bus.plug();
    board->setDioInputs(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78});
    TMainForm& form = createdWindow();
    form.pnpTimerTimer(form.pnpTimer);
    ASSERT_EQ(form.DIOByteCount, 4u);
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;
    // Enter sends from the button the preset focused; each answer goes to the result line.
    const auto sendStaged = [&](QPushButton* preset) {
        // A value other than 0 beforehand, so that a 0 left by an earlier request can't pass for
        // this one's success.
        form.pnpTimer->Tag = 99;
        preset->click();
        QTest::keyClick(&form, Qt::Key_Return);
        EXPECT_EQ(form.pnpTimer->Tag, 0u) << preset->objectName().toStdString();
    };
    // Reads with whatever request, value and index the last preset left in the fields.
    const auto readBack = [&] {
        tool.ReadButton->click();
        EXPECT_EQ(form.pnpTimer->Tag, 0u);
        return tool.ReadDataEdit->text();
    };

    // The board keeps 26 at EEPROM 0x1D80: its watchdog setup is 26 bytes long.
    sendStaged(tool.WatchdogVR);
    EXPECT_EQ(tool.WriteLenLabel->text(), "26");
    EXPECT_EQ(tool.ReadLenEdit->text(), "29");
    // Three bytes precede the setup, hence 26 + 3 = 29; the third is its length, 1A hex = 26.
    EXPECT_TRUE(readBack().startsWith("00 00 1A 00 00 ")) << "disabled, RAM only";
    EXPECT_EQ(tool.ReadLenEdit->text(), "29");

    tool.WatchdogEEPROMVR->click();
    // Replaces the first byte and its space, three characters, so the length stays as staged.
    tool.WriteDataEdit->setText("3C " + tool.WriteDataEdit->text().mid(3));
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.pnpTimer->Tag, 0u);
    EXPECT_TRUE(readBack().startsWith("01 01 1A 3C 00 ")) << "running, stored in EEPROM";

    sendStaged(tool.dioVR);
    EXPECT_EQ(tool.ReadDataEdit->text(), "12 34 56 78");

    tool.DIOConfigVR->click();
    tool.WriteDataEdit->setText("AB 00 00 00 01");
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(form.pnpTimer->Tag, 0u);
    EXPECT_EQ(readBack(), "AB 00 00 00 01");
    sendStaged(tool.dioVR);
    // Bytes 1 to 3 were written as 00 yet still show the inputs 34 56 78, so the closing 01
    // switched just byte 0 to output.
    EXPECT_EQ(tool.ReadDataEdit->text(), "AB 34 56 78") << "byte 0 drives its outputs";
    EXPECT_TRUE(boxes.errors.isEmpty());
}

TEST_F(GenericToolWindowTest, AWrongTypedStoredValueShowsTheErrorBoxAndTheWindowOpens) {
    bus.plug();
    const tools::SettingsStore store(tools::SettingsLocation{settingsDir.filePath("settings")});
    ASSERT_TRUE(store.write(
        {{"Request", 0x2Eu}, {"Value", std::string("0001")}, {"Index", 1u}, {"Autosave", 0u}}));
    TMainForm& form = createdWindow();
    EXPECT_EQ(boxes.errors, QStringList{"Invalid data type for 'Value'"});
    EXPECT_EQ(form.genericRequestPanel->ReqEdit->text(), "2E");
    EXPECT_EQ(form.genericRequestPanel->IndexEdit->text(), "0000");
    EXPECT_TRUE(form.genericRequestPanel->AutosaveCheck->isChecked());
}

TEST_F(GenericToolWindowTest, ReadsAndWritesBeyondWhatOneTransferCarriesAreRefusedNamingTheLimit) {
    const auto board = bus.plug();
    TMainForm& form = createdWindow();
    tools::GenericRequestPanel& tool = *form.genericRequestPanel;
    const QString limit = QString::number(device::PlatformMaxTransferLength);
    const QString beyond = QString::number(device::PlatformMaxTransferLength + 1);

    type(form, "A2", "0000", "", beyond);
    tool.ReadDataEdit->setText("01");
    tool.ReadButton->click();
    ASSERT_EQ(boxes.errors.size(), 1);
    EXPECT_TRUE(boxes.errors[0].contains(beyond)) << boxes.errors[0].toStdString();
    EXPECT_TRUE(boxes.errors[0].contains("(" + limit + " bytes)")) << boxes.errors[0].toStdString();
    EXPECT_EQ(tool.ReadDataEdit->text(), "01");
    EXPECT_EQ(form.SuccLabel->text(), "") << "nothing was sent";

    const std::uint8_t before = board->eepromByte(0);
    QStringList bytes;
    for (std::size_t n = 0; n <= device::PlatformMaxTransferLength; ++n)
        bytes << "5A";
    type(form, "A2", "0000", bytes.join(' '), "0");
    tool.WriteButton->click();
    ASSERT_EQ(boxes.errors.size(), 2);
    EXPECT_TRUE(boxes.errors[1].contains(beyond)) << boxes.errors[1].toStdString();
    EXPECT_TRUE(boxes.errors[1].contains("(" + limit + " bytes)")) << boxes.errors[1].toStdString();
    EXPECT_EQ(board->eepromByte(0), before) << "nothing was written";

    // The limit itself goes through.
    type(form, "A2", "0000", "", limit);
    tool.ReadButton->click();
    EXPECT_EQ(tool.ReadLenEdit->text(), limit);
    EXPECT_EQ(boxes.errors.size(), 2);
}
