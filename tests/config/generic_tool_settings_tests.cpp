/*
 * Checks how the generic request tool's fields are turned into named settings and back. Saving
 * parses the hex texts into numbers, keeps the write data as typed and drops a value that can't be
 * converted without losing the others. Loading formats the numbers as hex texts and fills
 * optionals, so an absent setting stays empty and the caller can leave its field alone. A stored
 * value of the wrong type stops the load and is reported by name.
 */
#include "config/GenericToolSettings.h"

#include <gtest/gtest.h>

using config::DefaultButton;
using config::NamedSetting;
using config::SettingValues;

namespace {

// A complete set of fields that can all be saved. The write data is deliberately not valid hex,
// since saving must pass it through unparsed; tests copy the set and change single fields.
config::GenericToolFields Fields() {
    config::GenericToolFields fields;
    fields.request = "7";
    fields.value = "0001";
    fields.index = "1d80";
    fields.writeData = "00 zz";
    fields.readLength = "10";
    fields.defaultButton = DefaultButton::Read;
    fields.autosave = true;
    return fields;
}

} // namespace

TEST(GenericToolSettingsToSave, AllSevenValuesInOrderWithTheirTypes) {
    const SettingValues expected = {{"Request", 7u},
                                    {"Value", 1u},
                                    {"Index", 0x1D80u},
                                    {"WriteData", std::string("00 zz")},
                                    {"ReadLen", 0x10u}, // the read length's digits, read as hex
                                    {"LastDir", std::string("I")},
                                    {"Autosave", 1u}};
    EXPECT_EQ(config::GenericToolSettingsToSave(Fields()), expected);

    config::GenericToolFields write = Fields();
    write.defaultButton = DefaultButton::Write;
    write.autosave = false;
    const SettingValues saved = config::GenericToolSettingsToSave(write);
    EXPECT_EQ(*config::FindSetting(saved, "LastDir"), config::SettingValue(std::string("O")));
    EXPECT_EQ(*config::FindSetting(saved, "Autosave"), config::SettingValue(0u));
}

TEST(GenericToolSettingsToSave, LeavesOutWhatCannotBeSaved) {
    struct Row {
        const char* name;
        // A pointer to member lets one loop overwrite a different text field per row.
        std::string config::GenericToolFields::*field;
        const char* text;
    };
    // Each text fails for its own reason: empty, a blank inside, a $ marker, a minus sign, too
    // many digits. One of the seven settings is then missing, which leaves six.
    for (const Row& row : {Row{"Request", &config::GenericToolFields::request, ""},
                           Row{"Value", &config::GenericToolFields::value, "12 34"},
                           Row{"Index", &config::GenericToolFields::index, "$10"},
                           Row{"ReadLen", &config::GenericToolFields::readLength, "-5"},
                           Row{"ReadLen", &config::GenericToolFields::readLength, "123456789"}}) {
        SCOPED_TRACE(std::string(row.name) + " '" + row.text + "'");
        config::GenericToolFields fields = Fields();
        fields.*row.field = row.text;
        const SettingValues saved = config::GenericToolSettingsToSave(fields);
        EXPECT_EQ(config::FindSetting(saved, row.name), nullptr);
        EXPECT_EQ(saved.size(), 6u) << "the other values are still saved";
    }

    config::GenericToolFields noDefault = Fields();
    // Without a default button there is no direction to store, so LastDir is left out and not
    // saved as an empty text.
    noDefault.defaultButton = DefaultButton::None;
    EXPECT_EQ(config::FindSetting(config::GenericToolSettingsToSave(noDefault), "LastDir"),
              nullptr);
    EXPECT_EQ(config::AutosaveOffSettings(), (SettingValues{{"Autosave", 0u}}));
}

TEST(LoadGenericToolSettings, HexTextsWithTheirLeastDigits) {
    // The texts are padded to a least width, never cut: request to two digits, value and index to
    // four, read length to one. So 7 loads as 07, but 0x1A3 stays 1A3. Stored 0x10 loads as 10,
    // the same digits that were saved.
    const SettingValues stored = {{"Request", 0x1A3u}, {"Value", 1u},
                                  {"Index", 0u},       {"WriteData", std::string("01 G2")},
                                  {"ReadLen", 0x10u},  {"LastDir", std::string("I")},
                                  {"Autosave", 0u}};
    const config::LoadedSettings loaded = config::LoadGenericToolSettings(stored);
    EXPECT_EQ(loaded.request, "1A3");
    EXPECT_EQ(loaded.value, "0001");
    EXPECT_EQ(loaded.index, "0000");
    EXPECT_EQ(loaded.writeData, "01 G2");
    EXPECT_EQ(loaded.readLength, "10");
    EXPECT_EQ(loaded.defaultButton, DefaultButton::Read);
    // Comparing the optional with false also proves that it holds a value; an empty one would not
    // be equal.
    EXPECT_EQ(loaded.autosave, false);
    EXPECT_EQ(loaded.wrongTypeName, std::nullopt);

    EXPECT_EQ(config::LoadGenericToolSettings({{"Request", 7u}}).request, "07");
    EXPECT_EQ(config::LoadGenericToolSettings({{"ReadLen", 0u}}).readLength, "0");
    // A nonzero number other than 1 counts as on too.
    EXPECT_EQ(config::LoadGenericToolSettings({{"Autosave", 2u}}).autosave, true);
}

TEST(LoadGenericToolSettings, MissingValuesAndOtherDirectionsChangeNothing) {
    const config::LoadedSettings none = config::LoadGenericToolSettings({});
    EXPECT_FALSE(none.request || none.value || none.index || none.writeData || none.readLength ||
                 none.defaultButton || none.autosave || none.wrongTypeName);

    EXPECT_EQ(config::LoadGenericToolSettings({{"LastDir", std::string("O")}}).defaultButton,
              DefaultButton::Write);
    // The direction must match exactly, in upper case and as a single letter. Other texts are of
    // the right type, so they leave the button unset.
    for (const char* direction : {"", "i", "X", "IO"}) {
        SCOPED_TRACE(direction);
        EXPECT_EQ(
            config::LoadGenericToolSettings({{"LastDir", std::string(direction)}}).defaultButton,
            std::nullopt);
    }
}

TEST(LoadGenericToolSettings, AWrongTypeEndsTheLoadAtThatValue) {
    const SettingValues full = {{"Request", 0x2Eu}, {"Value", 1u},
                                {"Index", 2u},      {"WriteData", std::string("00")},
                                {"ReadLen", 3u},    {"LastDir", std::string("O")},
                                {"Autosave", 0u}};
    struct Row {
        const char* name;
        config::SettingValue wrong;
    };
    for (const Row& row :
         {Row{"Request", std::string("2E")}, Row{"Index", config::OtherTypeValue{}},
          Row{"WriteData", 5u}, Row{"LastDir", 1u}, Row{"Autosave", std::string("1")}}) {
        SCOPED_TRACE(row.name);
        SettingValues stored = full;
        // One setting of an otherwise valid set is replaced in place, so the order and the other
        // values stay as they were.
        for (NamedSetting& setting : stored)
            if (setting.name == row.name)
                setting.value = row.wrong;
        const config::LoadedSettings loaded = config::LoadGenericToolSettings(stored);
        EXPECT_EQ(loaded.wrongTypeName, row.name);

        // The values before the wrong one are loaded, none after it.
        const std::string name = row.name;
        // The expectations follow the order Request, Value, Index, WriteData, ReadLen, LastDir,
        // Autosave. With LastDir wrong, for example, request, index and write data are loaded,
        // while the button and autosave stay empty.
        const bool pastRequest = name != "Request";
        EXPECT_EQ(loaded.request.has_value(), pastRequest);
        EXPECT_EQ(loaded.index.has_value(), name != "Request" && name != "Index");
        EXPECT_EQ(loaded.writeData.has_value(), name == "LastDir" || name == "Autosave");
        EXPECT_EQ(loaded.defaultButton.has_value(), name == "Autosave");
        // Autosave comes last, so an error in an earlier setting or in Autosave itself leaves it
        // empty.
        EXPECT_FALSE(loaded.autosave.has_value());
    }
    EXPECT_EQ(config::InvalidDataTypeMessage("Request"), "Invalid data type for 'Request'");
}
