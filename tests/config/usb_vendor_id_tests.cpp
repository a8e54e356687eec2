/*
 * Checks that a vendor id is accepted only as plain hexadecimal text or as an integer, in both
 * cases from 1 to 0xFFFF, and that other input gives no id instead of a partial or truncated one.
 */
#include "config/UsbVendorId.h"

#include <gtest/gtest.h>

#include <optional>

TEST(UsbVendorId, HexFromOneToFFFFAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> id;
    };
    // The value decides, not the number of digits: "0000ffff" passes and "10000" is one too many.
    // Prefixes, signs and blanks are refused, not skipped.
    for (const Case c :
         {Case{"1a2b", 0x1A2B}, Case{"1A2B", 0x1A2B}, Case{"1", 0x0001}, Case{"ffff", 0xFFFF},
          Case{"0000ffff", 0xFFFF}, Case{"0", std::nullopt}, Case{"0000", std::nullopt},
          Case{"10000", std::nullopt}, Case{"FFFFFFFF", std::nullopt}, Case{"", std::nullopt},
          Case{"0x1a2b", std::nullopt}, Case{" 1a2b", std::nullopt}, Case{"1a2b ", std::nullopt},
          Case{"1a2g", std::nullopt}, Case{"-1", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(config::VendorIdFromText(c.text), c.id);
    }
}

TEST(UsbVendorId, AStoredValueIsHexTextOrAnIntegerInRange) {
    using config::SettingValue;
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{std::string("1a2b")}), 0x1A2B);
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{std::uint32_t{0x1A2B}}), 0x1A2B);
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{std::string("6699x")}), std::nullopt);
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{std::uint32_t{0}}), std::nullopt);
    // Cut to 16 bits, 0x10000 would become 0, so the range has to be checked on the wide value.
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{std::uint32_t{0x10000}}), std::nullopt);
    EXPECT_EQ(config::VendorIdFromSetting(SettingValue{config::OtherTypeValue{}}), std::nullopt);
}
