/*
 * Drives a GenericRequestPanel against a settings file in a temporary folder and checks both
 * sides: the file a panel leaves and the widgets a later panel fills from it. start() replaces the
 * panel and loads, quit() runs the save at the window's end and destroys the panel, and stored()
 * reads the file back through a separate store object. A test that needs earlier values writes
 * them to the file before start(), since the load happens there.
 */
#include "PanelFixture.h"

#include "tools/GenericRequestPanel.h"
#include "tools/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using config::SettingValues;

namespace {

// The generic tool's settings across "runs": each run is a fresh panel on the same store.
class GenericSettingsTest : public PanelTest {
protected:
    tools::SettingsLocation location() const { return {dir.filePath("settings.json")}; }
    tools::SettingsStore store() const { return tools::SettingsStore(location()); }
    SettingValues stored() const {
        return store().read(config::GenericToolValueNames).value_or(SettingValues{});
    }

    // A new run: the window's creation ends with the load.
    tools::GenericRequestPanel& start() {
        // The old panel goes first: make_unique would otherwise build the new one on the same
        // client while the old one still lived, as the assignment frees it last.
        panel.reset();
        context.errors.clear();
        panel = std::make_unique<tools::GenericRequestPanel>(context, &client, location(), nullptr);
        panel->LoadSettings();
        return *panel;
    }
    // FormDestroy makes the save at the end, so it has to run while the panel still exists.
    void quit() {
        panel->FormDestroy(&client);
        panel.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<tools::GenericRequestPanel> panel;
};

// The order counts: tests change entries by position, [1] for Value, [2] for Index and back() for
// Autosave, and compare the whole list with what is stored.
const SettingValues lastSaved = {{"Request", 0x2Eu}, {"Value", 1u},
                                 {"Index", 0x1D80u}, {"WriteData", std::string("00 00 ")},
                                 {"ReadLen", 0x15u}, {"LastDir", std::string("O")},
                                 {"Autosave", 1u}};

} // namespace

TEST_F(GenericSettingsTest, FirstStartLoadsNothingAndTheEndCreatesTheValues) {
    tools::GenericRequestPanel& first = start();
    EXPECT_EQ(first.ReqEdit->text(), "00");
    EXPECT_EQ(first.ValueEdit->text(), "0000");
    EXPECT_TRUE(first.AutosaveCheck->isChecked());
    EXPECT_FALSE(first.WriteButton->isDefault() || first.ReadButton->isDefault());
    EXPECT_TRUE(context.errors.isEmpty());
    EXPECT_FALSE(QFile::exists(location().path));

    quit();
    EXPECT_EQ(stored(), (SettingValues{{"Request", 0u},
                                       {"Value", 0u},
                                       {"Index", 0u},
                                       {"WriteData", std::string()},
                                       {"ReadLen", 0u},
                                       {"Autosave", 1u}}))
        << "no button was clicked: no LastDir";
}

TEST_F(GenericSettingsTest, FieldsSurviveARestart) {
    tools::GenericRequestPanel& first = start();
    // The click comes before the edits and is what makes Read the default button after the
    // restart.
    first.ReadButton->click();
    first.ReqEdit->setText("7");
    first.ValueEdit->setText("1");
    first.IndexEdit->setText("01D80");
    first.WriteDataEdit->setText("01 02 03");
    first.ReadLenEdit->setText("0010");
    quit();

    tools::GenericRequestPanel& second = start();
    // Request comes back with two hex digits and Value with four: 7 is stored as a number and
    // returns as 07, 1 as 0001, while the five digits 01D80 shrink to 1D80.
    EXPECT_EQ(second.ReqEdit->text(), "07");
    EXPECT_EQ(second.ValueEdit->text(), "0001");
    EXPECT_EQ(second.IndexEdit->text(), "1D80");
    EXPECT_EQ(second.WriteDataEdit->text(), "01 02 03");
    EXPECT_EQ(second.WriteLenLabel->text(), "3");
    EXPECT_EQ(second.ReadLenEdit->text(), "10") << "the digits come back, less leading zeros";
    EXPECT_TRUE(second.ReadButton->isDefault());
    EXPECT_FALSE(second.WriteButton->isDefault());
    EXPECT_TRUE(second.AutosaveCheck->isChecked());
    EXPECT_EQ(*config::FindSetting(stored(), "ReadLen"), config::SettingValue(0x10u));
}

TEST_F(GenericSettingsTest, UncheckedAutosaveWritesOnlyAutosaveAtTheEnd) {
    ASSERT_TRUE(store().write(lastSaved));
    tools::GenericRequestPanel& first = start();
    first.ReqEdit->setText("99");
    // A full save would put the edit and the click into Request and LastDir. Neither reaches the
    // file: the next run shows 2E and has Write as its default.
    first.ReadButton->click();
    first.AutosaveCheck->setChecked(false);
    quit();

    SettingValues expected = lastSaved;
    expected.back().value = 0u;
    EXPECT_EQ(stored(), expected);

    tools::GenericRequestPanel& second = start();
    EXPECT_EQ(second.ReqEdit->text(), "2E");
    EXPECT_EQ(second.ReadLenEdit->text(), "15");
    EXPECT_TRUE(second.WriteButton->isDefault());
    EXPECT_FALSE(second.AutosaveCheck->isChecked());
}

TEST_F(GenericSettingsTest, SaveButtonSavesEverythingWithTheBoxUnchecked) {
    tools::GenericRequestPanel& first = start();
    first.WriteButton->click();
    first.AutosaveCheck->setChecked(false);
    first.SaveButton->click();
    EXPECT_EQ(*config::FindSetting(stored(), "Autosave"), config::SettingValue(0u));
    EXPECT_EQ(*config::FindSetting(stored(), "LastDir"), config::SettingValue(std::string("O")));
    // The six values of a first save plus LastDir, which the click on Write added. There was no
    // quit(), so the Save button alone wrote them.
    EXPECT_EQ(stored().size(), 7u);
}

TEST_F(GenericSettingsTest, WhatCannotBeSavedKeepsItsStoredValue) {
    ASSERT_TRUE(store().write(lastSaved));
    tools::GenericRequestPanel& run = start();
    // No button clicked in this run, but the loaded LastDir made Write the default.
    run.WriteButton->setDefault(false);
    // An empty Request and a ReadLen of -3 are no values to store, so 0x2E and 0x15 stay, while
    // the valid ABCD replaces Value in the same save.
    run.ReqEdit->clear();
    run.ReadLenEdit->setText("-3");
    run.ValueEdit->setText("ABCD");
    run.SaveButton->click();

    SettingValues expected = lastSaved;
    expected[1].value = 0xABCDu;
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(context.errors.isEmpty()) << "skipped silently";
}

TEST_F(GenericSettingsTest, AWrongTypeEndsTheLoadWithTheStandardBox) {
    SettingValues wrong = lastSaved;
    wrong[2].value = std::string("1D80"); // Index stored as text
    ASSERT_TRUE(store().write(wrong));
    tools::GenericRequestPanel& run = start();
    EXPECT_EQ(context.errors, QStringList{"Invalid data type for 'Index'"});
    // The values are applied in order: Request and Value were set before Index stopped the load,
    // and LastDir, which would have made Write the default, was not reached.
    EXPECT_EQ(run.ReqEdit->text(), "2E");
    EXPECT_EQ(run.ValueEdit->text(), "0001");
    EXPECT_EQ(run.IndexEdit->text(), "0000") << "design values from the failing one on";
    EXPECT_EQ(run.WriteDataEdit->text(), "");
    EXPECT_EQ(run.ReadLenEdit->text(), "0");
    EXPECT_FALSE(run.WriteButton->isDefault());
    EXPECT_TRUE(run.AutosaveCheck->isChecked());
}

TEST_F(GenericSettingsTest, InvalidStoredWriteDataLoadsUnchangedAndMarkedInvalid) {
    ASSERT_TRUE(store().write({{"WriteData", std::string("01 XY")}}));
    tools::GenericRequestPanel& run = start();
    EXPECT_EQ(run.WriteDataEdit->text(), "01 XY");
    EXPECT_EQ(run.WriteLenLabel->text(), "");
    EXPECT_EQ(run.WriteDataEdit->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(run.ReqEdit->text(), "00");
}

// Each lost save is said on standard error; the click's in the debug log too, while the end's,
// made as the window goes, has no log left to be seen in.
TEST_F(GenericSettingsTest, AStoreThatCannotBeWrittenSavesNothingAndShowsNoBox) {
    // A plain file where the settings folder should be makes the path impossible whatever the
    // user's rights, which a read-only folder would not do for root.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    tools::GenericRequestPanel run(context, &client, {dir.filePath("blocker/settings.json")},
                                   nullptr);
    run.LoadSettings();
    run.ReadButton->click();
    context.log.append("engineer's note");
    run.SaveButton->click();
    const QString lost = "The settings were not saved to " + dir.filePath("blocker/settings.json") +
                         ": the folder " + dir.filePath("blocker") +
                         " cannot be opened (Not a directory).";
    EXPECT_EQ(context.log.lines(), QStringList({"engineer's note", "", lost}));
    // Two ends on one panel try both kinds of save, the full one and, with the box unchecked, the
    // one that writes just Autosave.
    run.FormDestroy(&client);
    run.AutosaveCheck->setChecked(false);
    run.FormDestroy(&client);
    EXPECT_EQ(context.log.lines(), QStringList({"engineer's note", "", lost}));
    EXPECT_TRUE(context.errors.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("blocker/settings.json")));
}
