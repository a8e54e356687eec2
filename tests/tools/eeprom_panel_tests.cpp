#include "PanelFixture.h"

#include "device/VendorRequests.h"
#include "tools/EepromPanel.h"

#include <QPushButton>

#include <numeric>

namespace vendor = device::vendor;
using Bytes = std::vector<std::uint8_t>;

namespace {

class EepromPanelTest : public PanelTest {
protected:
    // Every EEPROM read answers these bytes from its start.
    void eepromHolds(Bytes bytes) {
        context.recorder.reply(vendor::EepromRequest, std::move(bytes));
    }
    // Values step up by one from first, so a dumped byte reveals its offset: counting(40, 0x80)
    // runs from 0x80 to 0xA7.
    static Bytes counting(std::size_t count, std::uint8_t first = 0) {
        Bytes bytes(count);
        std::iota(bytes.begin(), bytes.end(), first);
        return bytes;
    }
    // (address, length) of each EEPROM read, in order.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> reads() const {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> found;
        for (const auto& call : context.recorder.callsOf("GenericVendorRead")) {
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // would not compile in a function that returns a vector.
            EXPECT_EQ(call.request, vendor::EepromRequest);
            EXPECT_EQ(call.value, call.index) << "the address goes twice";
            found.emplace_back(call.value, call.length);
        }
        return found;
    }

    QWidget debugPage;
    // Must stay below debugPage, whose address it takes: members are built in order and destroyed
    // in reverse, so the page outlives the panel.
    tools::EepromPanel panel{context, &client, &debugPage, &client};
};

using Reads = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

} // namespace

TEST_F(EepromPanelTest, ReadByteReadsTheAddressTypedOrTheLastByte) {
    struct Case {
        const char* text;
        std::uint16_t address;
        const char* line;
    };
    eepromHolds({0x3C});
    // An address over 16 bits keeps its low bits, so 12345 reads 0x2345, and the log line shows
    // that reduced address. Empty or non-hex text falls back to 0x1FFF instead of raising an
    // error.
    for (const Case c : {Case{"1FFF", 0x1FFF, "0x1FFF: 3C"}, Case{"", 0x1FFF, "0x1FFF: 3C"},
                         Case{"12345", 0x2345, "0x2345: 3C"}, Case{"1e", 0x001E, "0x001E: 3C"},
                         Case{"NOPE", 0x1FFF, "0x1FFF: 3C"}}) {
        SCOPED_TRACE(c.text);
        // Clearing the calls leaves the scripted reply in place, so each later case still reads
        // 3C.
        context.recorder.calls.clear();
        context.log.clear();
        panel.addrEdit->setText(c.text);
        panel.readBtn->click();
        EXPECT_EQ(reads(), (Reads{{c.address, 1}}));
        EXPECT_EQ(context.log.lines(), QStringList{c.line});
    }
    // Results are not cleared in the loop, hence five zeros, one per case.
    EXPECT_EQ(context.results, std::vector<std::uint32_t>(5, 0));
    EXPECT_TRUE(context.errors.isEmpty());
}

TEST_F(EepromPanelTest, AFailedReadByteStillLogsItsLineWithZero) {
    context.recorder.fail(vendor::EepromRequest, 31);
    context.log.append("before");
    panel.readBtn->click();
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{31});
    // The line appears even though the read failed, with 00 for the byte that never came.
    EXPECT_EQ(context.log.lines(), QStringList({"before", "0x1FFF: 00"}));
}

TEST_F(EepromPanelTest, WriteByteSendsOneByteToTheAddressTwiceAndLogsItOnSuccess) {
    panel.addrEdit->setText("10");
    panel.dataEdit->setText("3C");
    panel.writeBtn->click();
    const auto writes = context.recorder.callsOf("GenericVendorWrite");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].request, vendor::EepromRequest);
    EXPECT_EQ(writes[0].value, 0x0010);
    EXPECT_EQ(writes[0].index, 0x0010);
    EXPECT_EQ(writes[0].data, Bytes{0x3C});
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{0});
    EXPECT_EQ(context.log.lines(), QStringList{"0x0010 < 3C"});

    panel.addrEdit->setText("ffff");
    panel.dataEdit->setText("ff");
    panel.writeBtn->click();
    EXPECT_EQ(context.recorder.calls.back().value, 0xFFFF);
    EXPECT_EQ(context.log.lastLine(), "0xFFFF < FF");
}

TEST_F(EepromPanelTest, AFailedWriteByteIsReportedAndNotLogged) {
    context.recorder.fail(vendor::EepromRequest, 1167);
    // Neither field is touched, so this relies on the panel starting with an address and data that
    // it accepts for writing.
    panel.writeBtn->click();
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{1167});
    EXPECT_EQ(context.log.count(), 0);
}

TEST_F(EepromPanelTest, WriteByteWithDataItCannotWriteDoesNothingAtAll) {
    // 100 is one above the largest byte, FF; the others are empty, hold a non-hex digit, or are
    // far too large.
    for (const char* data : {"100", "", "3G", "FFFFFFFF"}) {
        SCOPED_TRACE(data);
        panel.dataEdit->setText(data);
        panel.writeBtn->click();
    }
    // Nothing is cleared between passes, so these checks cover all four inputs at once.
    EXPECT_TRUE(context.recorder.calls.empty());
    EXPECT_TRUE(context.results.empty());
    EXPECT_TRUE(context.errors.isEmpty());
    EXPECT_EQ(context.log.count(), 0);
}

TEST_F(EepromPanelTest, WriteByteRefusesAnAddressItCannotReadOrSendWithAMessage) {
    // Past 16 bits the request's fields would carry another address: 10003 is the product word.
    for (const char* address : {"", "1 0", "0x10", "10000", "10003", "11E00"}) {
        SCOPED_TRACE(address);
        context.errors.clear();
        panel.addrEdit->setText(address);
        panel.dataEdit->setText("3C");
        panel.writeBtn->click();
        ASSERT_EQ(context.errors.size(), 1);
        EXPECT_EQ(context.errors[0], QString("'%1' is not an EEPROM address: give it in hex, 0 to "
                                             "1FFF. Nothing was written.")
                                         .arg(address));
    }
    EXPECT_TRUE(context.recorder.calls.empty());
    EXPECT_TRUE(context.results.empty());
    EXPECT_EQ(context.log.count(), 0);
}

TEST_F(EepromPanelTest, AnEmptyDefTableIsOneLineBetweenEmptyLines) {
    // Both length values mean an empty table, so the single one-byte read is not followed by a
    // second.
    for (const std::uint8_t lengthByte : {0xFF, 0x00}) {
        // The cast makes the trace print a number; a uint8_t would print as a character.
        SCOPED_TRACE(int(lengthByte));
        context.log.clear();
        context.recorder.calls.clear();
        context.log.append("before");
        eepromHolds({lengthByte, 0x11, 0x22});
        panel.ReadDEFRaw->click();
        EXPECT_EQ(reads(), (Reads{{0x1F00, 1}}));
        EXPECT_EQ(context.log.lines(), QStringList({"before", "", "The DEF table is empty", ""}));
    }
}

TEST_F(EepromPanelTest, ADefTableOfSixteenBytesDumpsItsLengthByteFirst) {
    // The length byte does not count itself: 0x10 announces 16 bytes, so 17 are read, again from
    // 0x1F00. The last one, 0x20 + 16 = 0x30, lands alone on the second line.
    Bytes table = counting(17, 0x20);
    table[0] = 0x10;
    eepromHolds(table);
    panel.ReadDEFRaw->click();
    EXPECT_EQ(reads(), (Reads{{0x1F00, 1}, {0x1F00, 17}}));
    EXPECT_EQ(context.results, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(context.log.lines(),
              QStringList(
                  {"0x1F00: 10 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F ", "0x1F10: 30 ", ""}))
        << "no separator before a dump into an empty log";
}

TEST_F(EepromPanelTest, TheLongestDefTableDumpsSixteenLines) {
    Bytes table = counting(255);
    // 0xFE is the largest usable length, since 0xFF means empty. With the length byte that makes
    // 255 bytes: 15 full lines of 16, then one of 15.
    table[0] = 0xFE;
    eepromHolds(table);
    context.log.append("before");
    panel.ReadDEFRaw->click();
    EXPECT_EQ(reads(), (Reads{{0x1F00, 1}, {0x1F00, 255}}));
    const QStringList lines = context.log.lines();
    // The earlier line, the separator, sixteen dump lines and the closing empty line; fatal
    // because fixed positions are indexed next.
    ASSERT_EQ(lines.size(), 1 + 1 + 16 + 1);
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("0x1F00: FE 01 02 "));
    EXPECT_EQ(lines[17], "0x1FF0: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE ");
    EXPECT_EQ(lines[18], "");
}

TEST_F(EepromPanelTest, AShortDefReplyDumpsOnlyTheBytesReceived) {
    // The length byte leads to a request for 17 bytes, but only three come back; the dump follows
    // the reply's size.
    eepromHolds({0x10, 0xAA, 0xBB});
    panel.ReadDEFRaw->click();
    EXPECT_EQ(context.log.lines(), QStringList({"0x1F00: 10 AA BB ", ""}));
}

TEST_F(EepromPanelTest, ALibraryReportingMoreThanAskedDumpsOnlyWhatWasAsked) {
    eepromHolds(counting(256, 0x10));
    context.recorder.overstatedReadLength = 256;
    panel.ReadDEFRaw->click(); // length byte 10: 17 bytes asked
    EXPECT_EQ(context.log.lines(),
              QStringList(
                  {"0x1F00: 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ", "0x1F10: 20 ", ""}));
    panel.ListClear->click();
    panel.ReadUSR->click();
    EXPECT_EQ(context.log.lines().size(), 3) << "32 bytes asked, two lines";
}

TEST_F(EepromPanelTest, AFailedFirstDefReadLeavesOnlyTheSeparator) {
    context.recorder.fail(vendor::EepromRequest, 31);
    context.log.append("before");
    panel.ReadDEFRaw->click();
    EXPECT_EQ(reads(), (Reads{{0x1F00, 1}}));
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{31});
    // A failed length read is not taken for an empty table: no message, no second read and no
    // closing empty line.
    EXPECT_EQ(context.log.lines(), QStringList({"before", ""}));
}

TEST_F(EepromPanelTest, TwoUserDumpsInARowStandOneEmptyLineApart) {
    // Eight bytes more than the 32 requested, so the dump must end at 0x9F.
    eepromHolds(counting(40, 0x80));
    panel.ReadUSR->click();
    panel.ReadUSR->click();
    EXPECT_EQ(reads(), (Reads{{0x1E00, 32}, {0x1E00, 32}}));
    const QString first = "0x1E00: 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F ";
    const QString second = "0x1E10: 90 91 92 93 94 95 96 97 98 99 9A 9B 9C 9D 9E 9F ";
    // The empty line that closes the first dump also serves as the separator for the second, so no
    // other is added.
    EXPECT_EQ(context.log.lines(), QStringList({first, second, "", first, second, ""}));
}

TEST_F(EepromPanelTest, AFailedUserReadAddsNothingButTheSeparator) {
    context.recorder.fail(vendor::EepromRequest, 121);
    context.log.append("before");
    panel.ReadUSR->click();
    EXPECT_EQ(context.results, std::vector<std::uint32_t>{121});
    EXPECT_EQ(context.log.lines(), QStringList({"before", ""}));
}

TEST_F(EepromPanelTest, ClearEmptiesTheLogSoTheNextDumpHasNoSeparator) {
    context.log.append("one\r\ntwo");
    panel.ListClear->click();
    EXPECT_EQ(context.log.count(), 0);
    eepromHolds(counting(32));
    panel.ReadUSR->click();
    // value(0) gives an empty string if the log has no lines, so the check fails cleanly instead
    // of indexing out of range.
    EXPECT_EQ(context.log.lines().value(0),
              "0x1E00: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
}
