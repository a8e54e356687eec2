/*
 * Checks the texts of a freely composed control request: converting its hex fields, counting the
 * bytes of a write list, refusing lengths that one request cannot carry, showing a reply, and
 * staging a prepared request back into texts. Conversion errors are told apart by the text they
 * name, which also reveals the order of conversion. Staged texts are fed to the byte counter as
 * well, so that what one function writes is known to be readable by the other.
 */
#include "codec/ConversionError.h"
#include "config/GenericRequest.h"
#include "config/RequestPresets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

TEST(RequestFieldsFromTexts, TakesTheLowBitsOfEachHexField) {
    struct Row {
        const char *request, *value, *index;
        config::RequestFields fields;
    };
    // The request keeps 8 bits, value and index 16 each: 1FF becomes FF and 12345 becomes 2345.
    // Nine digits are fine as long as the value is small, as in 000000001.
    for (const Row& row : {Row{"2E", "0001", "0001", {0x2E, 0x0001, 0x0001}},
                           Row{"a2", "1d80", "1D80", {0xA2, 0x1D80, 0x1D80}},
                           Row{"1FF", "12345", "FFFFFFFF", {0xFF, 0x2345, 0xFFFF}},
                           Row{"000000001", "0", "00", {0x01, 0, 0}}}) {
        SCOPED_TRACE(row.request);
        EXPECT_EQ(config::RequestFieldsFromTexts(row.request, row.value, row.index), row.fields);
    }
}

TEST(RequestFieldsFromTexts, ConvertsIndexThenValueThenRequest) {
    // Every field is bad: the error names the one converted first.
    struct Row {
        const char *request, *value, *index, *named;
    };
    // The first three rows mend one field at a time, starting with the index, so each shows which
    // field comes next. The last row fails because 123456789 needs more than 32 bits.
    for (const Row& row :
         {Row{"x1", "x2", "x3", "x3"}, Row{"x1", "x2", "03", "x2"}, Row{"x1", "02", "03", "x1"},
          Row{"", "02", "03", ""}, Row{"1", "0x10", "0", "0x10"}, Row{"1", "0", " 1", " 1"},
          Row{"123456789", "0", "0", "123456789"}}) {
        SCOPED_TRACE(row.named);
        try {
            config::RequestFieldsFromTexts(row.request, row.value, row.index);
            // Reached only if nothing was thrown; without it a row that converts would pass
            // unnoticed.
            ADD_FAILURE() << "converted";
        } catch (const codec::ConversionError& error) {
            EXPECT_EQ(error.text(), row.named);
        }
    }
}

TEST(WriteDataByteCount, CountsValidListsOnly) {
    // An empty list is valid and counts 0, whereas a list with a bad item has no count at all.
    // Blanks and commas separate items, a tab does not, and 1FF is still one byte.
    EXPECT_EQ(config::WriteDataByteCount(""), 0u);
    EXPECT_EQ(config::WriteDataByteCount(" ,, , "), 0u);
    EXPECT_EQ(config::WriteDataByteCount("1FF"), 1u);
    EXPECT_EQ(config::WriteDataByteCount("00 00 00 "), 3u);
    EXPECT_EQ(config::WriteDataByteCount("01 G2"), std::nullopt);
    EXPECT_EQ(config::WriteDataByteCount("01\t02"), std::nullopt);
}

TEST(TransferLengthRefusal, RefusesWhatOneRequestCannotCarryAndNamesTheLimit) {
    struct Row {
        std::int64_t length;
        std::size_t limit;
        std::optional<const char*> named; // nothing: taken
    };
    for (const Row& row : {Row{0, 4096, {}}, Row{258, 4096, {}}, Row{4096, 4096, {}},
                           Row{4097, 4096, "(4096 bytes)"}, Row{0xFFFF, 0xFFFF, {}},
                           Row{0x10000, 0xFFFF, "(65535 bytes)"}}) {
        SCOPED_TRACE(row.length);
        // A read length is signed and a write length is not, so the negative case can be tried
        // only on the read side, after the loop.
        const auto read =
            config::ReadLengthRefusal(static_cast<std::int32_t>(row.length), row.limit);
        const auto write =
            config::WriteLengthRefusal(static_cast<std::size_t>(row.length), row.limit);
        // These must be ASSERTs: the code below dereferences both optionals.
        ASSERT_EQ(read.has_value(), row.named.has_value());
        ASSERT_EQ(write.has_value(), row.named.has_value());
        if (row.named) {
            EXPECT_NE(read->find(std::to_string(row.length)), std::string::npos) << *read;
            EXPECT_NE(read->find(*row.named), std::string::npos) << *read;
            EXPECT_NE(write->find(std::to_string(row.length)), std::string::npos) << *write;
            EXPECT_NE(write->find(*row.named), std::string::npos) << *write;
        }
    }
    const auto negative = config::ReadLengthRefusal(-5, 4096);
    ASSERT_TRUE(negative);
    EXPECT_NE(negative->find("-5"), std::string::npos) << *negative;
}

TEST(ReadReplyTextsOf, PairsSeparatedBySingleBlanksAndTheCount) {
    EXPECT_EQ(config::ReadReplyTextsOf(Bytes{0x01, 0xAB}).data, "01 AB");
    EXPECT_EQ(config::ReadReplyTextsOf(Bytes{0x01, 0xAB}).length, "2");
    EXPECT_EQ(config::ReadReplyTextsOf(Bytes{0x0F}).data, "0F");
    EXPECT_EQ(config::ReadReplyTextsOf(Bytes{}).data, "");
    EXPECT_EQ(config::ReadReplyTextsOf(Bytes{}).length, "0");
}

TEST(StageRequest, HexFieldsZeroBytesAndDecimalReadLength) {
    EXPECT_EQ(config::ZeroBytesText(0), "");
    // Each byte takes three characters, its trailing blank included, so 12 bytes make the 36
    // checked below. Reply texts have no blank at the end.
    EXPECT_EQ(config::ZeroBytesText(2), "00 00 ");

    // The single argument 0x0001 fills both value and index. Lengths are staged in different
    // forms: 12 as that many zero bytes to write, 15 as a decimal text.
    const config::StagedRequest watchdog =
        config::StageRequest(0x2E, 0x0001, 12, 15, config::SendButton::Write);
    EXPECT_EQ(watchdog.request, "2E");
    EXPECT_EQ(watchdog.value, "0001");
    EXPECT_EQ(watchdog.index, "0001");
    EXPECT_EQ(watchdog.writeData, config::ZeroBytesText(12));
    EXPECT_EQ(watchdog.writeData.size(), 36u);
    EXPECT_EQ(watchdog.readLength, "15");

    const config::StagedRequest erased =
        config::StageRequest(0x2E, 0, 255, 258, config::SendButton::Write);
    EXPECT_EQ(config::WriteDataByteCount(erased.writeData), 255u);
    EXPECT_EQ(erased.readLength, "258");
}
