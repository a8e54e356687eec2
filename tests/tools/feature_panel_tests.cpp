#include "PanelFixture.h"

#include "device/VendorRequests.h"
#include "tools/FeaturePanel.h"
#include "tools/Memo.h"

#include <QCheckBox>
#include <QPushButton>

namespace vendor = device::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

class FeaturePanelTest : public PanelTest {
protected:
    // Rows as the editors build them: bit index or source "0", not inverted, "100".
    void addRows(std::vector<tools::BitRow>& rows, std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) {
            tools::BitRow row;
            // The row's edits and check box are children of this widget, which hangs from
            // rowOwner, so the row itself owns nothing.
            row.Panel = new QWidget(&rowOwner);
            row.LeftEdit = new QLineEdit("0", row.Panel);
            row.InvertCheck = new QCheckBox(row.Panel);
            row.RightEdit = new QLineEdit("100", row.Panel);
            rows.push_back(row);
        }
    }
    static void setRow(const tools::BitRow& row, const char* left, bool invert, const char* right) {
        row.LeftEdit->setText(left);
        row.InvertCheck->setChecked(invert);
        row.RightEdit->setText(right);
    }
    // The one request the click sent.
    RecordingLibrary::Call onlyCall() {
        // EXPECT is used because the ASSERT macros cannot be used in a function that returns a
        // value. The test therefore goes on after a wrong count, and the empty Call below avoids
        // calling front() on an empty vector.
        EXPECT_EQ(context.recorder.calls.size(), 1u);
        return context.recorder.calls.empty() ? RecordingLibrary::Call{}
                                              : context.recorder.calls.front();
    }
    void expectNothingSent() {
        EXPECT_TRUE(context.recorder.calls.empty());
        // A successful send also records a result, namely 0, so an empty list shows that the click
        // stopped before sending.
        EXPECT_TRUE(context.results.empty());
    }

    // Parent of the widgets made by addRows. Clearing a row vector drops only the pointers; the
    // widgets live until the fixture is destroyed.
    QWidget rowOwner;
    tools::FeaturePanel panel{context, &client, &client};
};

} // namespace

TEST_F(FeaturePanelTest, EachCommandSendsItsValueIndexAndBlock) {
    struct Case {
        const char* name;
        std::function<void()> fill;
        QPushButton* button;
        std::uint16_t value, index;
        Bytes data;
    };
    // The inner lambda copies both pointers, so it stays valid after this one returns. The texts
    // are string literals and outlive the table.
    auto text = [](QLineEdit* edit, const char* t) { return [=] { edit->setText(t); }; };
    // LATCH, DEB and the global tick are read as hex, the PWM and MAP ticks as decimal. Data bytes
    // keep only the low eight bits: 1FF becomes 0xFF, and 300, which is 0x12C, becomes 0x2C. The
    // global tick travels in the value and has no data. The cases share one panel, so the PWM
    // default of 200 must be tried before the case that types 300.
    const Case cases[] = {
        {"Write Setup Into EEPROM", [] {}, panel.SetDefaults, vendor::EepromCommandGuard, 0x10, {}},
        {"Restore Factory Defaults",
         [] {},
         panel.RestoreDefaults,
         vendor::EepromCommandGuard,
         0x11,
         {}},
        {"LATCH 1F", text(panel.latchEdit, "1F"), panel.latchBtn, 0, 0x61, {0x1F}},
        {"LATCH 1FF", text(panel.latchEdit, "1FF"), panel.latchBtn, 0, 0x61, {0xFF}},
        {"DEB 0A 10",
         [&] {
             panel.debTickEdit->setText("0A");
             panel.debTimeEdit->setText("10");
         },
         panel.Button1,
         0,
         0x51,
         {0x0A, 0x10}},
        {"global tick FB4F", text(panel.globalTickEdit, "FB4F"), panel.Button2, 0xFB4F, 0x8001, {}},
        {"PWM tick default 200", [] {}, panel.pwmSetCountButton, 0, 0x73, {0xC8}},
        {"PWM tick 300", text(panel.pwmTickEdit, "300"), panel.pwmSetCountButton, 0, 0x73, {0x2C}},
        {"MAP tick 17", text(panel.mapTickEdit, "17"), panel.mapSetCountButton, 0, 0x83, {0x11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // onlyCall() wants exactly one call and the results are compared with a single 0, so
        // leftovers of the previous case would fail this one.
        context.recorder.calls.clear();
        context.results.clear();
        c.fill();
        c.button->click();
        const RecordingLibrary::Call call = onlyCall();
        EXPECT_EQ(call.function, "GenericVendorWrite");
        // The request code is the same for the whole table; value and index tell the commands
        // apart.
        EXPECT_EQ(call.request, 0x3C);
        EXPECT_EQ(call.value, c.value);
        EXPECT_EQ(call.index, c.index);
        EXPECT_EQ(call.length, c.data.size());
        EXPECT_EQ(call.data, c.data);
        EXPECT_EQ(context.results, std::vector<std::uint32_t>{0});
    }
    EXPECT_TRUE(context.errors.isEmpty());
}

TEST_F(FeaturePanelTest, AFailedCommandIsOnlyReported) {
    // The failure is attached to the request code, not to one call, so both clicks below get 1167.
    context.recorder.fail(vendor::DefRequest, 1167);
    panel.latchEdit->setText("1F");
    panel.latchBtn->click();
    panel.SetDefaults->click();
    // The inner parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{1167, 1167}));
    EXPECT_EQ(context.recorder.calls.size(), 2u) << "no retry";
    EXPECT_EQ(panel.latchEdit->text(), "1F");
}

TEST_F(FeaturePanelTest, EightFreshPwmRowsSendTheDefaultTableAndShowIt) {
    addRows(context.runtime.PwmRows, 8);
    panel.pwmConfigButton->click();
    // The table is the tick, eight pairs of channel and duty, and the count: 1 + 2 * 8 + 1 = 18
    // bytes. Here 200 is 0xC8 and 100 is 0x64.
    Bytes expected{0xC8};
    for (int k = 0; k < 8; ++k)
        expected.insert(expected.end(), {0x00, 0x64});
    expected.push_back(0x08);
    const RecordingLibrary::Call call = onlyCall();
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.index, 0x71);
    EXPECT_EQ(call.data, expected);
    // The memo mixes bases: tick, duty and count are decimal, the channel byte is two hex digits.
    QStringList lines{"200"};
    for (int k = 0; k < 8; ++k)
        lines << "00 @ 100";
    lines << "8";
    EXPECT_EQ(tools::memoLines(panel.pwmDebugMemo), lines);
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{0});
}

TEST_F(FeaturePanelTest, FourPwmRowsWithAnInvertedChannelLeaveTheOtherEntriesZero) {
    addRows(context.runtime.PwmRows, 4);
    setRow(context.runtime.PwmRows[0], "3", true, "50");
    panel.pwmCountEdit->setText("4");
    // Old text that survived the click would show up as an extra line in the comparison below.
    tools::setMemoText(panel.pwmDebugMemo, "from before");
    panel.pwmConfigButton->click();
    // The invert flag is the top bit of the channel byte: 3 with 0x80 gives 0x83, and 50 is 0x32.
    // Four rows still send the full 18 bytes, with zero pairs for the unused entries.
    EXPECT_EQ(onlyCall().data, (Bytes{0xC8, 0x83, 0x32, 0x00, 0x64, 0x00, 0x64, 0x00, 0x64, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}));
    EXPECT_EQ(tools::memoLines(panel.pwmDebugMemo),
              QStringList({"200", "83 @ 50", "00 @ 100", "00 @ 100", "00 @ 100", "00 @ 0", "00 @ 0",
                           "00 @ 0", "00 @ 0", "4"}));
}

TEST_F(FeaturePanelTest, AnInvertedMapRowSetsTheFlagInTheDestination) {
    addRows(context.runtime.MapRows, 32);
    // Unlike a PWM row, a MAP row carries the flag in its second byte: source 2 stays 0x02 and
    // destination 5 becomes 0x85, which the memo shows as decimal 133.
    setRow(context.runtime.MapRows[0], "2", true, "5");
    panel.mapConfigButton->click();
    const RecordingLibrary::Call call = onlyCall();
    EXPECT_EQ(call.index, 0x81);
    // One tick, 32 pairs and the count make 66 bytes. ASSERT stops the test here, before the
    // indexing below could run past a shorter vector.
    ASSERT_EQ(call.data.size(), 66u);
    EXPECT_EQ(call.data[0], 0xC8);
    EXPECT_EQ(call.data[1], 0x02);
    EXPECT_EQ(call.data[2], 0x85);
    // Pair k sits at 1 + 2k and 2 + 2k, so the last one, k = 31, fills bytes 63 and 64 and leaves
    // byte 65 for the count.
    for (std::size_t k = 1; k < 32; ++k) {
        EXPECT_EQ(call.data[1 + 2 * k], 0x00) << k;
        EXPECT_EQ(call.data[2 + 2 * k], 100) << k;
    }
    EXPECT_EQ(call.data[65], 1) << "the count starts at 1";
    const QStringList lines = tools::memoLines(panel.mapDebugMemo);
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[0], "200");
    EXPECT_EQ(lines[1], "02 -> 133");
    EXPECT_EQ(lines[32], "00 -> 100");
    EXPECT_EQ(lines[33], "1");
}

TEST_F(FeaturePanelTest, WithoutRowsTheTablesGoOutWithTheTickAndNoEntryInUse) {
    // Before the first PNP read: the count edits hold "8" and "1", but no channel exists.
    panel.pwmConfigButton->click();
    panel.mapConfigButton->click();
    ASSERT_EQ(context.recorder.calls.size(), 2u);
    Bytes pwm(18, 0);
    pwm.front() = 200;
    EXPECT_EQ(context.recorder.calls[0].data, pwm);
    EXPECT_EQ(context.recorder.calls[0].index, vendor::PwmConfigIndex);
    Bytes map(66, 0);
    map.front() = 200;
    EXPECT_EQ(context.recorder.calls[1].data, map);
    EXPECT_EQ(context.recorder.calls[1].index, vendor::MapConfigIndex);
    const QStringList pwmLines = tools::memoLines(panel.pwmDebugMemo);
    ASSERT_EQ(pwmLines.size(), 10);
    EXPECT_EQ(pwmLines.back(), "0");
    const QStringList mapLines = tools::memoLines(panel.mapDebugMemo);
    ASSERT_EQ(mapLines.size(), 34);
    EXPECT_EQ(mapLines.back(), "0");
}

TEST_F(FeaturePanelTest, RowsPastTheTableAreLeftOutAndTheMemoSaysSo) {
    addRows(context.runtime.PwmRows, 10);
    // Index 8 is the ninth row, the first one past the table. If it were converted, "zz" would
    // raise an error and stop the send.
    setRow(context.runtime.PwmRows[8], "zz", false, "zz"); // never read
    panel.pwmConfigButton->click();
    EXPECT_EQ(onlyCall().data.size(), 18u);
    const QStringList lines = tools::memoLines(panel.pwmDebugMemo);
    // Tick, eight entries and count give ten lines; the eleventh is the note about the rows left
    // out.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[9], "8");
    EXPECT_EQ(lines[10], "10 rows, 8 sent");
    EXPECT_TRUE(context.errors.isEmpty());
}

TEST_F(FeaturePanelTest, AFieldThatIsNoNumberSendsNothingAndLeavesTheMemoCleared) {
    using tools::FeaturePanel;
    struct Case {
        const char* name;
        std::function<void(FeaturePanel&)> spoil;
        // Member pointers are needed because the loop builds a new panel for each case, so no
        // button or memo exists yet when the table is made.
        QPushButton* FeaturePanel::*button;
        QPlainTextEdit* FeaturePanel::*memo;
        const char* named;
    };
    // The base decides what counts as a number: 1F fails in the decimal MAP count, and $1F fails
    // in the hex LATCH field because of its prefix. "2OO" is spelled with two letters O.
    const Case cases[] = {
        {"PWM tick", [](FeaturePanel& p) { p.pwmTickEdit->setText("2OO"); },
         &FeaturePanel::pwmConfigButton, &FeaturePanel::pwmDebugMemo, "'2OO'"},
        {"PWM row 1 duty", [&](FeaturePanel&) { context.runtime.PwmRows[1].RightEdit->clear(); },
         &FeaturePanel::pwmConfigButton, &FeaturePanel::pwmDebugMemo, "''"},
        {"MAP count", [](FeaturePanel& p) { p.mapCountEdit->setText("1F"); },
         &FeaturePanel::mapConfigButton, &FeaturePanel::mapDebugMemo, "'1F'"},
        {"MAP row 0 source",
         [&](FeaturePanel&) { context.runtime.MapRows[0].LeftEdit->setText("-"); },
         &FeaturePanel::mapConfigButton, &FeaturePanel::mapDebugMemo, "'-'"},
        {"LATCH", [](FeaturePanel& p) { p.latchEdit->setText("$1F"); }, &FeaturePanel::latchBtn,
         nullptr, "'$1F'"},
        {"DEB time", [](FeaturePanel& p) { p.debTimeEdit->setText("G"); }, &FeaturePanel::Button1,
         nullptr, "'G'"},
        {"global tick", [](FeaturePanel& p) { p.globalTickEdit->clear(); }, &FeaturePanel::Button2,
         nullptr, "''"},
        {"PWM tick only", [](FeaturePanel& p) { p.pwmTickEdit->setText("x"); },
         &FeaturePanel::pwmSetCountButton, nullptr, "'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows belong to the context and not to the panel, so a row spoiled by an earlier case
        // has to be replaced here.
        context.runtime.PwmRows.clear();
        context.runtime.MapRows.clear();
        addRows(context.runtime.PwmRows, 2);
        addRows(context.runtime.MapRows, 2);
        context.errors.clear();
        // With a reused panel, a field spoiled earlier could be reported in place of the one under
        // test.
        FeaturePanel fresh(context, &client, &client);
        if (c.memo)
            tools::setMemoText(fresh.*c.memo, "from before");
        c.spoil(fresh);
        (fresh.*c.button)->click();
        expectNothingSent();
        ASSERT_EQ(context.errors.size(), 1);
        EXPECT_TRUE(context.errors[0].startsWith(c.named)) << context.errors[0].toStdString();
        // The memo is emptied before the conversion and filled only after it succeeds, so a failed
        // click leaves neither the old text nor a partial table.
        if (c.memo) {
            EXPECT_TRUE(tools::memoLines(fresh.*c.memo).isEmpty());
        }
    }
}
