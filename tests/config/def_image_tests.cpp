/*
 * Checks the byte images built from editor texts: the DEF image with its settings, PWM and MAP
 * rows and two I/O records, and the shorter WDG image of a timeout and one I/O record. FreshIo and
 * FreshEditors size the lists to a descriptor's counts; a test then edits some texts and compares
 * the bytes. Texts and descriptor belong together, so a test that raises a count afterwards has to
 * lengthen the matching list too.
 */
#include "config/DefImages.h"

#include "codec/ConversionError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Editors as a rebuild leaves them, with the design-time texts of the settings.
config::IoStructTexts FreshIo(const config::PnpDescriptor& d) {
    config::IoStructTexts io;
    io.adc.assign(d.ADCBytes, "00");
    io.dioCon.assign(d.DIOConBytes, "00");
    io.dio.assign(d.DIOBytes, "00");
    io.ctr.resize(d.CTRBlocks);
    io.dac.assign(d.DACWords, "0000");
    // Filled in even for a board without dac words, where the builder leaves the byte out.
    io.dacRange = "0";
    return io;
}

config::DefEditorTexts FreshEditors(const config::PnpDescriptor& d) {
    config::DefEditorTexts t;
    // The single settings keep the defaults of DefEditorTexts; the first test shows them as bytes.
    t.pwm.resize(d.PWMMaxChannels);
    t.map.resize(d.MAPMaxOps);
    t.defIo = FreshIo(d);
    t.wdgIo = FreshIo(d);
    return t;
}

} // namespace

TEST(DefImage, AllCountsZeroGiveTheElevenSettingsBytes) {
    const config::PnpDescriptor none{};
    EXPECT_EQ(config::BuildDefImage(none, FreshEditors(none)),
              Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x08, 0xC8, 0x01}));
    // With no I/O the WDG image is just the two bytes of the timeout.
    EXPECT_EQ(config::BuildWdgImage(none, "0000", FreshIo(none)), Bytes({0x00, 0x00}));
}

TEST(DefImage, EachFieldInItsNumberForm) {
    const config::PnpDescriptor none{};
    config::DefEditorTexts t = FreshEditors(none);
    // Words are stored low byte first, so FB4F becomes 4F FB.
    t.globalTick = "FB4F";
    t.wdgSeconds = "003C";
    t.debTick = "0a";
    t.debTime = "64";
    t.latchTick = "20"; // hex
    t.pwmTick = "200";  // decimal
    // 300 is 0x12C, of which 0x2C is stored. Likewise the -1 below ends up as 0xFF.
    t.pwmCount = "300"; // low bits only
    t.mapTick = "-1";
    t.mapCount = "$10"; // the decimal form takes a hex marker
    EXPECT_EQ(config::BuildDefImage(none, t),
              Bytes({0x4F, 0xFB, 0x3C, 0x00, 0x0A, 0x64, 0x20, 0xC8, 0x2C, 0xFF, 0x10}));
}

TEST(DefImage, PwmAndMapRowsWithTheirInvertFlags) {
    config::PnpDescriptor d;
    d.PWMMaxChannels = 2;
    d.MAPMaxOps = 2;
    config::DefEditorTexts t = FreshEditors(d);
    // The invert flag is bit 7 of the stored byte, in a PWM row the bit index: 3 becomes 0x83. In
    // a MAP row it goes into the right-hand value, so 5 becomes 0x85, the same byte as a plain
    // 133.
    t.pwm = {{"3", true, "50"}, {"128", false, "7"}};
    t.map = {{"4", true, "5"}, {"4", false, "133"}};
    const Bytes image = config::BuildDefImage(d, t);
    // Eleven settings bytes plus two for each of the two PWM and two MAP rows. The PWM rows start
    // at 8, and two settings bytes stand between them and the MAP rows at 14.
    ASSERT_EQ(image.size(), 19u);
    EXPECT_EQ(Bytes(image.begin() + 8, image.begin() + 12), Bytes({0x83, 0x32, 0x80, 0x07}))
        << "a bit index of 128 has bit 7 set without the box";
    EXPECT_EQ(Bytes(image.begin() + 14, image.begin() + 18), Bytes({0x04, 0x85, 0x04, 0x85}))
        << "the invert flag goes into the destination";
}

TEST(DefImage, CounterEntriesAreRebuiltControlWords) {
    config::PnpDescriptor d;
    d.CTRBlocks = 1;
    config::IoStructTexts io = FreshIo(d);
    // An entry takes four bytes: control, load flag, then the load value low byte first. The
    // control byte depends on the entry's position too: mode 3 in the second place gives 0x40 |
    // 0x30 | 0x06 = 0x76.
    io.ctr[0] = {{{0, false, "0000"}, {3, true, "1234"}, {5, false, "ffff"}}};
    EXPECT_EQ(config::BuildWdgImage(d, "0000", io),
              Bytes({0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x76, 0x01, 0x34, 0x12, 0xBA, 0x00, 0xFF,
                     0xFF}));

    // A mode the combo cannot show goes back as it was loaded.
    io.ctr[0] = {{{6, false, "0000"}, {7, false, "0000"}, {7, false, "0000"}}};
    // The control bytes sit at 2, 6 and 10, behind the timeout and four apart. Mode 7 appears
    // twice to show that the position still makes a difference, 0x7E against 0xBE.
    const Bytes image = config::BuildWdgImage(d, "0000", io);
    EXPECT_EQ(image[2], 0x3C);
    EXPECT_EQ(image[6], 0x7E);
    EXPECT_EQ(image[10], 0xBE);
}

TEST(DefImage, DacWordsAndTheDacrangeByteOnlyWithDacWords) {
    config::PnpDescriptor d;
    d.ADCBytes = 1;
    config::IoStructTexts io = FreshIo(d);
    io.adc = {"01"};
    io.dac = {"1234"}; // ignored: the descriptor counts no dac words
    io.dacRange = "1F";
    EXPECT_EQ(config::BuildWdgImage(d, "000A", io), Bytes({0x0A, 0x00, 0x01}));

    d.DACWords = 2;
    io.dac = {"1234", "BEEF"};
    EXPECT_EQ(config::BuildWdgImage(d, "000A", io),
              Bytes({0x0A, 0x00, 0x01, 0x34, 0x12, 0xEF, 0xBE, 0x1F}));

    config::DefEditorTexts t = FreshEditors(d);
    // Only the WDG page is filled, so values taken from the wrong page would show up in the zeros
    // expected for the DEF record.
    t.wdgIo = io;
    const Bytes image = config::BuildDefImage(d, t);
    // There are no PWM or MAP rows. Each I/O record has one adc byte, two dac words and the
    // dacrange byte, 1 + 4 + 1 = 6.
    ASSERT_EQ(image.size(), 11u + 2 * 6);
    EXPECT_EQ(Bytes(image.begin() + 11, image.begin() + 17),
              Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(image.begin() + 17, image.end()), Bytes({0x01, 0x34, 0x12, 0xEF, 0xBE, 0x1F}))
        << "the WDG record takes its dacrange byte from the WDG page";
}

TEST(DefImage, TheExampleWatchdogImage) {
    config::PnpDescriptor d;
    d.ADCBytes = 1;
    d.DIOConBytes = 1;
    config::IoStructTexts io = FreshIo(d);
    io.adc = {"01"};
    io.dioCon = {"FF"};
    EXPECT_EQ(config::BuildWdgImage(d, "000A", io), Bytes({0x0A, 0x00, 0x01, 0xFF}));
}

TEST(DefImage, ATextThatIsNoNumberStopsTheBuild) {
    // Each count is at least one, so that the fields edited below exist and are converted.
    config::PnpDescriptor d;
    d.ADCBytes = 1;
    d.DIOConBytes = 1;
    d.DIOBytes = 1;
    d.CTRBlocks = 1;
    d.DACWords = 1;
    d.PWMMaxChannels = 1;
    d.MAPMaxOps = 1;
    using Edit = std::function<void(config::DefEditorTexts&, const std::string&)>;
    struct Row {
        const char* field;
        Edit edit;
    };
    const Row rows[] = {
        {"globalTick", [](auto& t, auto& s) { t.globalTick = s; }},
        {"wdgSeconds", [](auto& t, auto& s) { t.wdgSeconds = s; }},
        {"debTick", [](auto& t, auto& s) { t.debTick = s; }},
        {"debTime", [](auto& t, auto& s) { t.debTime = s; }},
        {"latchTick", [](auto& t, auto& s) { t.latchTick = s; }},
        {"pwmTick", [](auto& t, auto& s) { t.pwmTick = s; }},
        {"pwm left", [](auto& t, auto& s) { t.pwm[0].left = s; }},
        {"pwm right", [](auto& t, auto& s) { t.pwm[0].right = s; }},
        {"pwmCount", [](auto& t, auto& s) { t.pwmCount = s; }},
        {"mapTick", [](auto& t, auto& s) { t.mapTick = s; }},
        {"map left", [](auto& t, auto& s) { t.map[0].left = s; }},
        {"map right", [](auto& t, auto& s) { t.map[0].right = s; }},
        {"mapCount", [](auto& t, auto& s) { t.mapCount = s; }},
        {"DEF adc", [](auto& t, auto& s) { t.defIo.adc[0] = s; }},
        {"DEF DIOCon", [](auto& t, auto& s) { t.defIo.dioCon[0] = s; }},
        {"DEF dio", [](auto& t, auto& s) { t.defIo.dio[0] = s; }},
        {"DEF load value", [](auto& t, auto& s) { t.defIo.ctr[0][2].loadValue = s; }},
        {"DEF dac", [](auto& t, auto& s) { t.defIo.dac[0] = s; }},
        {"DEF dacrange", [](auto& t, auto& s) { t.defIo.dacRange = s; }},
        {"WDG adc", [](auto& t, auto& s) { t.wdgIo.adc[0] = s; }},
        {"WDG dacrange", [](auto& t, auto& s) { t.wdgIo.dacRange = s; }},
    };
    for (const Row& row : rows) {
        // Neither text is a number in the hex or the decimal form, so one pair serves both kinds
        // of field.
        for (const std::string bad : {"", "G1"}) {
            SCOPED_TRACE(std::string(row.field) + " = '" + bad + "'");
            config::DefEditorTexts t = FreshEditors(d);
            // The untouched texts must build first; otherwise the exception below could come from
            // something other than the edited field.
            ASSERT_NO_THROW(config::BuildDefImage(d, t));
            row.edit(t, bad);
            try {
                config::BuildDefImage(d, t);
                ADD_FAILURE() << "built";
            } catch (const codec::ConversionError& error) {
                EXPECT_EQ(error.text(), bad);
            }
        }
    }
    // The second character is the letter O, not a zero.
    EXPECT_THROW(config::BuildWdgImage(d, "1O", FreshIo(d)), codec::ConversionError);
}

TEST(DefImage, TheRefusalOfAnImageTooLongForTheBoard) {
    // Covers the wording alone: the call is given a name and a length and builds no image.
    EXPECT_EQ(config::OverlongImageText("DEF", 300),
              "The DEF image of this board would be 300 bytes long, more than the 255 bytes the "
              "board takes. Nothing was sent.");
}
