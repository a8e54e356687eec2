/*
 * Tests the counter panel against a recording library: texts go into the edits, a button is
 * clicked, and the recorded calls, the reported results and the conversion errors are compared.
 * The mode buttons turn counter and mode into an 8254 control byte, while the frequency button
 * shows the rate the library writes back. A text that does not convert must end the handler before
 * it reaches the library. Calls and results pile up in the context, so tests that count them per
 * case clear them first.
 */
#include "PanelFixture.h"

#include "device/ResultCodes.h"
#include "tools/CounterPanel.h"

#include <QGroupBox>
#include <QPushButton>

namespace {

class CounterPanelTest : public PanelTest {
protected:
    // Fills the four edits of the mode buttons; the arguments are raw text, so a case can also
    // pass something that is no number.
    void type(const char* block, const char* counter, const char* mode, const char* load) {
        panel.ctrBlockEdit->setText(block);
        panel.ctrEdit->setText(counter);
        panel.ctrModeEdit->setText(mode);
        panel.ctrLoadEdit->setText(load);
    }

    tools::CounterPanel panel{context, &client, &client};
};

} // namespace

TEST_F(CounterPanelTest, StartsGreyedWithItsDefaults) {
    EXPECT_FALSE(panel.ctrPanel->isEnabled()) << "until a compatible board is found";
    EXPECT_EQ(panel.ctrPanel->title(), "Counter Tools");
    EXPECT_EQ(panel.freqEdit->text(), "100000.0");
    EXPECT_EQ(panel.actualFreqEdit->text(), "10000.0");
    EXPECT_TRUE(panel.actualFreqEdit->isReadOnly());
    EXPECT_EQ(panel.ctrBlockEdit->text(), "0");
    EXPECT_EQ(panel.ctrEdit->text(), "0");
    EXPECT_EQ(panel.ctrModeEdit->text(), "2");
    EXPECT_EQ(panel.ctrLoadEdit->text(), "0000");
}

TEST_F(CounterPanelTest, ModeButtonsPassBlockCounterControlByteAndLoad) {
    struct Case {
        const char *block, *counter, *mode, *load;
        std::uint32_t blockIndex, counterIndex, controlByte, loadValue;
    };
    // The panel starts disabled, and click() does nothing on a disabled button, so without this
    // line no call would be recorded.
    panel.ctrPanel->setEnabled(true);
    // The control byte is counter * 64 + 0x30 + mode * 2, cut to eight bits. Counter 2 with mode 3
    // gives 0x80 + 0x30 + 0x06 = 0xB6. Counter 4 shifts out of the byte and leaves 0x30 + 0x02 =
    // 0x32, yet the call still passes 4 as the counter. The load is read as hex, so "10" is 16.
    for (const Case& c : {Case{"0", "0", "2", "0000", 0, 0, 0x34, 0},
                          Case{"1", "2", "3", "FFFF", 1, 2, 0xB6, 65535},
                          Case{"0", "1", "0", "10", 0, 1, 0x70, 16},
                          Case{"$2", "2", "5", "ab", 2, 2, 0xBA, 0xAB},
                          // No range check: a counter of 4 and a load of five digits keep their low bits.
                          Case{"0", "4", "1", "12345", 0, 4, 0x32, 0x2345}}) {
        SCOPED_TRACE(testing::Message() << c.counter << "/" << c.mode << "/" << c.load);
        type(c.block, c.counter, c.mode, c.load);
        context.recorder.calls.clear();
        context.results.clear();
        // The two buttons take the same texts; the first sends the load along, the second leaves
        // it out, hence two different functions in this order.
        panel.ctrModeLost->click();
        panel.ctrModeOnly->click();
        ASSERT_EQ(context.recorder.calls.size(), 2u);
        const auto& withLoad = context.recorder.calls[0];
        EXPECT_EQ(withLoad.function, "CTR_8254ModeLoad");
        EXPECT_EQ(withLoad.block, c.blockIndex);
        EXPECT_EQ(withLoad.counter, c.counterIndex);
        EXPECT_EQ(withLoad.controlWord, c.controlByte);
        EXPECT_EQ(withLoad.loadValue, c.loadValue);
        const auto& modeOnly = context.recorder.calls[1];
        EXPECT_EQ(modeOnly.function, "CTR_8254Mode");
        EXPECT_EQ(modeOnly.block, c.blockIndex);
        EXPECT_EQ(modeOnly.counter, c.counterIndex);
        EXPECT_EQ(modeOnly.controlWord, c.controlByte);
        EXPECT_EQ(context.results, (std::vector<std::uint32_t>{0, 0}));
    }
}

// Two different codes show that each button reports the result of its own call, and that the first
// failure does not keep the second button from working.
TEST_F(CounterPanelTest, ModeResultsGoToTheResultLine) {
    panel.ctrPanel->setEnabled(true);
    context.recorder.failFunction("CTR_8254ModeLoad", device::result::InvalidParameter);
    context.recorder.failFunction("CTR_8254Mode", device::result::DeviceNotConnected);
    panel.ctrModeLost->click();
    panel.ctrModeOnly->click();
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{device::result::InvalidParameter,
                                                           device::result::DeviceNotConnected}));
}

TEST_F(CounterPanelTest, FrequencyStartShowsWhatTheLibraryWroteBack) {
    struct Case {
        const char* typed;
        double asked, written;
        const char* shown;
    };
    panel.ctrPanel->setEnabled(true);
    panel.ctrBlockEdit->setText("1");
    // What was asked and what is written back differ, so showing the typed value would fail. The
    // shown text has up to 15 significant digits and no padding: 100000 loses the ".0" that was
    // typed, and a third ends after fifteen threes. Blanks around the number and an exponent are
    // accepted.
    for (const Case& c : {Case{"100000.0", 100000, 99632.432, "99632.432"},
                          Case{"100000.0", 100000, 100000, "100000"},
                          Case{" 2.5e3 ", 2500, 2500.0625, "2500.0625"},
                          Case{"1", 1, 1.0 / 3, "0.333333333333333"}}) {
        SCOPED_TRACE(c.typed);
        panel.freqEdit->setText(c.typed);
        context.recorder.actualHz = c.written;
        context.recorder.calls.clear();
        panel.StartOutputFrequency->click();
        ASSERT_EQ(context.recorder.calls.size(), 1u);
        EXPECT_EQ(context.recorder.calls[0].function, "CTR_StartOutputFreq");
        EXPECT_EQ(context.recorder.calls[0].block, 1u);
        EXPECT_EQ(context.recorder.calls[0].hz, c.asked);
        EXPECT_EQ(panel.actualFreqEdit->text(), c.shown);
    }
    // Results are not cleared between the cases, so four clicks leave four zeros.
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>(4, 0)));
}

// After a failure no frequency is in effect that could be shown, so the edit is emptied rather
// than left at its default of 10000.0.
TEST_F(CounterPanelTest, AFailedFrequencyStartEmptiesTheActualFrequency) {
    panel.ctrPanel->setEnabled(true);
    context.recorder.actualHz = 99632.432;
    context.recorder.failFunction("CTR_StartOutputFreq", device::result::InvalidParameter);
    panel.StartOutputFrequency->click();
    EXPECT_EQ(panel.actualFreqEdit->text(), "");
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{device::result::InvalidParameter}));
}

TEST_F(CounterPanelTest, TextThatIsNoNumberStopsBeforeAnyDeviceCall) {
    using tools::CounterPanel;
    struct Case {
        const char* name;
        // A pointer to member lets the table name the button before any particular panel is
        // involved.
        QPushButton* CounterPanel::*button;
        const char *freq, *block, *counter, *mode, *load;
        const char* error;
    };
    panel.ctrPanel->setEnabled(true);
    // Several cases hold more than one bad text, and the error names the one converted first. The
    // frequency button goes frequency, block; the load button goes counter, mode, load, block.
    // With "b", "0", "2" and "L" the load button therefore complains about 'L', while the
    // mode-only button never looks at the load and complains about 'b'.
    for (const Case& c : {
             Case{"letters for the frequency", &CounterPanel::StartOutputFrequency, "fast", "0",
                  "0", "2", "0", "'fast' is not a valid floating point value"},
             Case{"empty frequency", &CounterPanel::StartOutputFrequency, "", "0", "0", "2", "0",
                  "'' is not a valid floating point value"},
             Case{"frequency first, then the block", &CounterPanel::StartOutputFrequency, "x", "y",
                  "0", "2", "0", "'x' is not a valid floating point value"},
             Case{"bad block", &CounterPanel::StartOutputFrequency, "1000", "B1", "0", "2", "0",
                  "'B1' is not a valid integer value"},
             Case{"counter before mode, load and block", &CounterPanel::ctrModeLost, "", "b", "c",
                  "m", "L", "'c' is not a valid integer value"},
             Case{"mode before load and block", &CounterPanel::ctrModeLost, "", "b", "0", "m",
                  "L", "'m' is not a valid integer value"},
             Case{"load before block", &CounterPanel::ctrModeLost, "", "b", "0", "2", "L",
                  "'L' is not a valid integer value"},
             Case{"the load is hex, the block decimal", &CounterPanel::ctrModeLost, "", "A", "0",
                  "2", "A", "'A' is not a valid integer value"},
             Case{"mode only skips the load", &CounterPanel::ctrModeOnly, "", "b", "0", "2", "L",
                  "'b' is not a valid integer value"},
             Case{"empty counter", &CounterPanel::ctrModeOnly, "", "0", "", "2", "0",
                  "'' is not a valid integer value"},
         }) {
        SCOPED_TRACE(c.name);
        panel.freqEdit->setText(c.freq);
        type(c.block, c.counter, c.mode, c.load);
        // A failed call empties this edit, so finding the text intact shows that the handler
        // stopped earlier than that.
        panel.actualFreqEdit->setText("10000.0");
        context.errors.clear();
        (panel.*c.button)->click();
        EXPECT_EQ(context.errors, QStringList{c.error});
        // The calls are never cleared in this loop, so a call made by an earlier case would show
        // up here as well.
        EXPECT_TRUE(context.recorder.calls.empty());
        EXPECT_TRUE(context.results.empty()) << "the result line stays as it was";
        EXPECT_EQ(panel.actualFreqEdit->text(), "10000.0");
    }
}
