#include "PanelFixture.h"

#include "device/ResultCodes.h"
#include "tools/GenericRequestPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using Bytes = std::vector<std::uint8_t>;
using Call = RecordingLibrary::Call;

namespace {

class GenericRequestPanelTest : public PanelTest {
protected:
    // The window is shown so that focus changes and key presses act on visible widgets.
    GenericRequestPanelTest() { client.show(); }

    // Sets the five fields of the tool.
    void type(const QString& request, const QString& value, const QString& index,
              const QString& writeData, const QString& readLength) {
        panel.ReqEdit->setText(request);
        panel.ValueEdit->setText(value);
        panel.IndexEdit->setText(index);
        panel.WriteDataEdit->setText(writeData);
        panel.ReadLenEdit->setText(readLength);
    }
    // These helpers read the edit's palette, so the colour tests depend on no painting.
    QColor background() const { return panel.WriteDataEdit->palette().color(QPalette::Base); }
    QColor textColour() const { return panel.WriteDataEdit->palette().color(QPalette::Text); }
    static QColor systemBackground() { return QApplication::palette().color(QPalette::Base); }

    // Declared before the panel because the panel's initializer uses its path. Members are
    // destroyed in reverse order, so the directory is removed after the panel is gone.
    QTemporaryDir settingsDir;
    tools::GenericRequestPanel panel{
        context, &client, tools::SettingsLocation{settingsDir.filePath("settings.json")}, nullptr};
};

// Compares field by field with EXPECT, so a failure shows which fields differ instead of only that
// the calls are unequal.
void ExpectCall(const Call& actual, const Call& expected) {
    EXPECT_EQ(actual.function, expected.function);
    EXPECT_EQ(actual.request, expected.request);
    EXPECT_EQ(actual.value, expected.value);
    EXPECT_EQ(actual.index, expected.index);
    EXPECT_EQ(actual.length, expected.length);
    EXPECT_EQ(actual.data, expected.data);
}

} // namespace

TEST_F(GenericRequestPanelTest, StartsWithTheDesignTextsAndNoDefaultButton) {
    EXPECT_EQ(panel.ReqEdit->text(), "00");
    EXPECT_EQ(panel.WriteLenLabel->text(), "0");
    EXPECT_EQ(panel.ReadLenEdit->text(), "0");
    EXPECT_FALSE(panel.WriteButton->isDefault());
    EXPECT_FALSE(panel.ReadButton->isDefault());
    EXPECT_TRUE(panel.AutosaveCheck->isChecked());
}

TEST_F(GenericRequestPanelTest, WriteDataCountAndColoursFollowTheText) {
    struct Row {
        const char* text;
        const char* count; // empty: the byte list is invalid
    };
    // The order matters, because each text replaces the previous one in the same edit. "01 02"
    // after "01 G2", and the empty text after "0x10", show that the system colours return.
    // Separators alone count as no bytes, "1FF" is one byte, and the 0x prefix makes the list
    // invalid.
    for (const Row& row : {Row{"", "0"}, Row{" ,, ", "0"}, Row{"1FF", "1"}, Row{"01 02,03", "3"},
                           Row{"01 G2", ""}, Row{"01 02", "2"}, Row{"0x10", ""}, Row{"", "0"}}) {
        SCOPED_TRACE(row.text);
        panel.WriteDataEdit->setText(row.text);
        EXPECT_EQ(panel.WriteLenLabel->text(), row.count);
        // An empty expected count doubles as the mark for an invalid list, so one column drives
        // both the label and the colour checks.
        const bool valid = *row.count != '\0';
        EXPECT_EQ(background(), valid ? systemBackground() : QColor(Qt::red));
        EXPECT_EQ(textColour(),
                  valid ? QApplication::palette().color(QPalette::Text) : QColor(Qt::white));
    }
    EXPECT_TRUE(context.recorder.calls.empty());
    EXPECT_TRUE(context.errors.isEmpty()) << "an invalid list is not reported while typing";
}

TEST_F(GenericRequestPanelTest, WriteSendsTheFieldsInTheLibrarysWidths) {
    struct Row {
        const char *request, *value, *index, *data;
        Call sent;
    };
    // Excess high digits are cut off and not refused: request 1A2 is sent as 0xA2, value 11D80 and
    // index FFFF1D80 both as 0x1D80, and data 1FF as 0xFF. Data items may be parted by spaces or
    // commas and typed in lower case. An empty list is still sent, with length 0.
    for (const Row& row :
         {Row{"2E", "0001", "0001", "01 ab,FF",
              RecordingLibrary::call("GenericVendorWrite", 0x2E, 1, 1, 3, {0x01, 0xAB, 0xFF})},
          Row{"12", "0000", "0000", "",
              RecordingLibrary::call("GenericVendorWrite", 0x12, 0, 0, 0, {})},
          Row{"1A2", "11D80", "FFFF1D80", "1FF",
              RecordingLibrary::call("GenericVendorWrite", 0xA2, 0x1D80, 0x1D80, 1, {0xFF})}}) {
        SCOPED_TRACE(row.request);
        context.recorder.calls.clear();
        type(row.request, row.value, row.index, row.data, "0");
        panel.WriteButton->click();
        ASSERT_EQ(context.recorder.calls.size(), 1u);
        ExpectCall(context.recorder.calls[0], row.sent);
    }
    // The loop clears the calls but not the results, so one success per row has piled up here.
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_TRUE(panel.WriteButton->isDefault());
    EXPECT_EQ(panel.WriteDataEdit->text(), "1FF") << "no field is cleared";

    // Request 12 succeeded in the loop above; from here on it fails, and the library's code must
    // arrive in the results unchanged.
    context.recorder.fail(0x12, device::result::GeneralFailure);
    type("12", "0", "0", "", "0");
    panel.WriteButton->click();
    EXPECT_EQ(context.results.back(), device::result::GeneralFailure);
}

TEST_F(GenericRequestPanelTest, ReadShowsTheBytesReceivedAndLowersTheLength) {
    // The reply holds three bytes whatever length is asked for. Asking for 2 shows two of them,
    // while asking for 8 shows three and lowers the length field to 3.
    context.recorder.reply(0xA2, {0x01, 0xAB, 0x7F});
    struct Row {
        const char* length;
        std::uint32_t asked;
        const char* data;
        const char* lengthAfter;
    };
    // Length 0 is still sent and empties the reply field. The length is decimal but takes a sign,
    // spaces or a $ prefix, and after the read it is rewritten in plain digits: " +1" becomes "1"
    // and "$3" becomes "3".
    for (const Row& row :
         {Row{"2", 2, "01 AB", "2"}, Row{"8", 8, "01 AB 7F", "3"}, Row{"0", 0, "", "0"},
          Row{" +1", 1, "01", "1"}, Row{"$3", 3, "01 AB 7F", "3"}}) {
        SCOPED_TRACE(row.length);
        context.recorder.calls.clear();
        // A text that none of the replies produces, so that the row with length 0 proves the field
        // was emptied.
        panel.ReadDataEdit->setText("EE");
        type("A2", "1E00", "1E00", "", row.length);
        panel.ReadButton->click();
        ASSERT_EQ(context.recorder.calls.size(), 1u);
        ExpectCall(context.recorder.calls[0],
                   RecordingLibrary::call("GenericVendorRead", 0xA2, 0x1E00, 0x1E00, row.asked));
        EXPECT_EQ(panel.ReadDataEdit->text(), row.data);
        EXPECT_EQ(panel.ReadLenEdit->text(), row.lengthAfter);
        EXPECT_EQ(context.results.back(), 0u);
    }
    EXPECT_TRUE(panel.ReadButton->isDefault());
    EXPECT_FALSE(panel.WriteButton->isDefault());
}

TEST_F(GenericRequestPanelTest, FailedReadLeavesTheReplyAndLengthAlone) {
    context.recorder.reply(0x10, {1, 2, 3, 4});
    type("10", "0000", "0000", "", "4");
    panel.ReadButton->click();
    ASSERT_EQ(panel.ReadDataEdit->text(), "01 02 03 04");

    context.recorder.fail(0x10, device::result::DeviceNotConnected);
    // The new length differs from the four bytes still on display, so a failed read that touched
    // either field would show.
    panel.ReadLenEdit->setText("2");
    panel.ReadButton->click();
    EXPECT_EQ(context.results.back(), device::result::DeviceNotConnected);
    EXPECT_EQ(panel.ReadDataEdit->text(), "01 02 03 04");
    EXPECT_EQ(panel.ReadLenEdit->text(), "2");
}

TEST_F(GenericRequestPanelTest, AFieldThatDoesNotConvertSendsNothing) {
    QPushButton* tools::GenericRequestPanel::*write = &tools::GenericRequestPanel::WriteButton;
    QPushButton* tools::GenericRequestPanel::*read = &tools::GenericRequestPanel::ReadButton;
    struct Case {
        const char* name;
        QPushButton* tools::GenericRequestPanel::*button;
        const char *request, *value, *index, *data, *length;
        const char* named; // the text the error box names
    };
    // Several fields are bad at once, and the one named in the error reveals the order of
    // conversion. In "write index" the data is fine and index, value and request are all wrong,
    // yet only X3 is reported, because the first failure ends the click.
    for (const Case& row : {
             // The write converts its data first, then index, value and request.
             Case{"write data", write, "X1", "X2", "X3", "01 G2", "0", "G2"},
             Case{"write index", write, "X1", "X2", "X3", "01", "0", "X3"},
             Case{"write value", write, "X1", "X2", "00", "01", "0", "X2"},
             Case{"write request", write, "X1", "00", "00", "01", "0", "X1"},
             Case{"empty request", write, "", "00", "00", "", "0", ""},
             // The read converts its length first: a decimal field.
             Case{"read length hex", read, "X1", "X2", "X3", "", "A", "A"},
             Case{"read length empty", read, "X1", "X2", "X3", "", "", ""},
             Case{"read index", read, "X1", "X2", "X3", "", "1", "X3"},
             Case{"read request", read, "$10", "0", "0", "", "1", "$10"},
         }) {
        SCOPED_TRACE(row.name);
        context.errors.clear();
        // Both marks are removed first, so the default seen after the click can only come from
        // that click.
        panel.WriteButton->setDefault(false);
        panel.ReadButton->setDefault(false);
        type(row.request, row.value, row.index, row.data, row.length);
        panel.ReadDataEdit->setText("AA");
        (panel.*row.button)->click();
        EXPECT_TRUE(context.recorder.calls.empty());
        EXPECT_TRUE(context.results.empty());
        ASSERT_EQ(context.errors.size(), 1);
        // The box quotes the text that failed. For write data that is the single item G2 and not
        // the whole list; for an empty field it is a pair of quotes with nothing between.
        EXPECT_EQ(context.errors[0], QString("'%1' is not a valid integer value").arg(row.named));
        EXPECT_TRUE((panel.*row.button)->isDefault()) << "the mark moves first";
        EXPECT_EQ(panel.ReadDataEdit->text(), "AA");
        EXPECT_EQ(panel.ReadLenEdit->text(), row.length);
    }
}

TEST_F(GenericRequestPanelTest, ReadLengthThatSizesNoBufferIsRefusedByName) {
    // These texts do convert to integers, unlike those in the test above, so they are refused by a
    // separate check of the size with its own message.
    for (const char* length : {"-1", "$FFFFFFFF", "70000"}) {
        SCOPED_TRACE(length);
        context.errors.clear();
        type("10", "0", "0", "", length);
        panel.ReadButton->click();
        EXPECT_TRUE(context.recorder.calls.empty());
        EXPECT_TRUE(context.results.empty());
        ASSERT_EQ(context.errors.size(), 1);
        EXPECT_TRUE(context.errors[0].startsWith("The read length"))
            << context.errors[0].toStdString();
    }
    // The loop clears the errors before each length, so the first entry is the one for 70000, the
    // last length tried.
    EXPECT_TRUE(context.errors[0].contains("70000"));
    type("10", "0", "0", "", "-7");
    panel.ReadButton->click();
    // The errors were not cleared after the loop, so the new message is the last entry.
    EXPECT_TRUE(context.errors.back().contains("-7")) << context.errors.back().toStdString();
}

// What typing gives: every edit of the tool keeps letters in upper case, the reply field
// takes nothing.
TEST_F(GenericRequestPanelTest, TypedLettersAreKeptInUpperCase) {
    for (QLineEdit* edit : {panel.ReqEdit, panel.ValueEdit, panel.IndexEdit, panel.WriteDataEdit,
                            panel.ReadLenEdit}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        QTest::keyClicks(edit, "a1f");
        EXPECT_EQ(edit->text(), "A1F");
    }
    panel.ReadDataEdit->setText("01");
    QTest::keyClicks(panel.ReadDataEdit, "ab");
    EXPECT_EQ(panel.ReadDataEdit->text(), "01");
}

namespace {

using P = tools::GenericRequestPanel;

// One preset and what it should leave in the fields. The zeroBytes member counts the "00 " groups
// staged as write data, and focus names the button that would send the request.
struct PresetRow {
    const char* name;
    QPushButton* P::*button;
    std::uint32_t dioByteCount;
    // The watchdog byte count at EEPROM 0x1D80: the reply, or a read that fails.
    Bytes eepromReply;
    bool eepromFails;
    const char *request, *value, *index;
    int zeroBytes;
    const char* readLength;
    QPushButton* P::*focus;
};

// The config preset stages one byte more than the DIO byte count, so 4 gives 5. The watchdog
// presets stage as many zeros as the count read from the board and set the read length three
// higher: 0x0C gives 12 and 15, 0xFF gives 255 and 258. An empty reply or a failed read counts as
// 0, which leaves no data and length 3.
const PresetRow presetRows[] = {
    {"dio 4", &P::dioVR, 4, {}, false, "10", "0000", "0000", 4, "4", &P::ReadButton},
    {"dio config 4", &P::DIOConfigVR, 4, {}, false, "12", "0000", "0000", 5, "5", &P::WriteButton},
    {"dio 0", &P::dioVR, 0, {}, false, "10", "0000", "0000", 0, "0", &P::ReadButton},
    {"dio config 0", &P::DIOConfigVR, 0, {}, false, "12", "0000", "0000", 1, "1", &P::WriteButton},
    {"watchdog 0", &P::WatchdogVR, 4, {0x00}, false, "2E", "0000", "0000", 0, "3", &P::WriteButton},
    {"watchdog 12",
     &P::WatchdogVR,
     4,
     {0x0C},
     false,
     "2E",
     "0000",
     "0000",
     12,
     "15",
     &P::WriteButton},
    {"watchdog EEPROM 12",
     &P::WatchdogEEPROMVR,
     4,
     {0x0C},
     false,
     "2E",
     "0001",
     "0001",
     12,
     "15",
     &P::WriteButton},
    {"watchdog erased",
     &P::WatchdogVR,
     4,
     {0xFF},
     false,
     "2E",
     "0000",
     "0000",
     255,
     "258",
     &P::WriteButton},
    {"watchdog short reply",
     &P::WatchdogEEPROMVR,
     4,
     {},
     false,
     "2E",
     "0001",
     "0001",
     0,
     "3",
     &P::WriteButton},
    {"watchdog failed read",
     &P::WatchdogVR,
     4,
     {0x0C},
     true,
     "2E",
     "0000",
     "0000",
     0,
     "3",
     &P::WriteButton},
};

} // namespace

TEST_F(GenericRequestPanelTest, PresetsStageTheirRequestAndMoveOnlyTheFocus) {
    for (const PresetRow& row : presetRows) {
        // Each preset runs once with Read and once with Write as the default, because a preset
        // that set its own button as default would go unnoticed if that button already had the
        // mark.
        for (QPushButton* P::*marked : {&P::ReadButton, &P::WriteButton}) {
            SCOPED_TRACE(std::string(row.name) + (marked == &P::ReadButton ? ", Read" : ", Write") +
                         " is the default");
            context.runtime.DIOByteCount = row.dioByteCount;
            context.recorder.reply(0xA2, row.eepromReply);
            // A failure stays set for its request code until it is removed, so one pass must not
            // hand it to the next.
            context.recorder.requestFailures.clear();
            if (row.eepromFails)
                context.recorder.fail(0xA2, device::result::Timeout);
            // Filler that differs from what the presets stage, so a field the preset forgot would
            // keep its 77 and fail the check.
            type("77", "7777", "7777", "77", "77");
            (panel.*marked)->click();
            // Marking the default was done with a real click, which sent a request of its own. Its
            // traces have to go before the preset is judged.
            context.recorder.calls.clear();
            context.results.clear();
            // Puts the focus on neither button, so the check below proves that the preset moved
            // it.
            panel.ReqEdit->setFocus();

            (panel.*row.button)->click();
            EXPECT_EQ(panel.ReqEdit->text(), row.request);
            EXPECT_EQ(panel.ValueEdit->text(), row.value);
            EXPECT_EQ(panel.IndexEdit->text(), row.index);
            // Each byte is followed by a space, the last one too: a count of 2 gives "00 00 ", and
            // a count of 0 gives an empty text.
            EXPECT_EQ(panel.WriteDataEdit->text(), QString("00 ").repeated(row.zeroBytes));
            EXPECT_EQ(panel.WriteLenLabel->text(), QString::number(row.zeroBytes));
            EXPECT_EQ(panel.ReadLenEdit->text(), row.readLength);
            // The window is asked for its focus widget because hasFocus() would also need the
            // window to be active, which a test run cannot count on.
            EXPECT_EQ(client.focusWidget(), panel.*row.focus);
            EXPECT_TRUE((panel.*marked)->isDefault());
            // The two flags add up as 0 or 1, so a sum of 1 means exactly one default button.
            EXPECT_EQ(panel.WriteButton->isDefault() + panel.ReadButton->isDefault(), 1);

            // Only the watchdog presets talk to the board, and they show no result.
            EXPECT_TRUE(context.results.empty());
            if (row.button == &P::WatchdogVR || row.button == &P::WatchdogEEPROMVR) {
                ASSERT_EQ(context.recorder.calls.size(), 1u);
                ExpectCall(context.recorder.calls[0],
                           RecordingLibrary::call("GenericVendorRead", 0xA2, 0x1D80, 0x1D80, 1));
            } else {
                EXPECT_TRUE(context.recorder.calls.empty());
            }
        }
    }
}
