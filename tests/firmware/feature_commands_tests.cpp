// The simulated board's side of the feature commands and of the two guarded EEPROM commands.

#include "config/DefLayout.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"

#include "ProgramView.h"

#include <gtest/gtest.h>

#include <vector>

namespace vendor = device::vendor;
using device::sim::FirmwareModel;
using Bytes = std::vector<std::uint8_t>;

namespace {

class FirmwareFeatureTest : public ::testing::Test {
protected:
    // The index picks the command, so it comes first here, although the setup fields are ordered
    // request, value, index. Data and value default to empty and 0 because a command may use one
    // and not the other.
    device::ResultCode command(std::uint16_t index, Bytes data = {}, std::uint16_t value = 0) {
        return board.controlOut({vendor::DefRequest, value, index}, data);
    }
    Bytes storedTable() const {
        Bytes table;
        for (std::uint32_t at = vendor::DefTableAddress; at < vendor::EepromSize; ++at)
            table.push_back(board.eepromByte(static_cast<std::uint16_t>(at)));
        return table;
    }
    // What the record stored from the table address on must read: the record, then the
    // bytes that were there before.
    static Bytes overErased(const Bytes& record) {
        // Starts from a blank EEPROM, where each byte reads 0xFF, so an empty record stands for a
        // wholly blank table. The record must not be longer than the table, because the copy has
        // no bound of its own.
        Bytes table(vendor::EepromSize - vendor::DefTableAddress, 0xFF);
        std::copy(record.begin(), record.end(), table.begin());
        return table;
    }

    FirmwareModel board;
    // Built from board, so it has to stay declared after it: members are initialised in
    // declaration order.
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(board.pnpTable()));
};

} // namespace

// Whole images are compared, so a byte written outside the listed fields fails a case just as a
// missing change does.
TEST_F(FirmwareFeatureTest, EachCommandSetsItsFieldsOfTheRamImageAndNothingElse) {
    struct Case {
        const char* name;
        std::uint16_t index, value;
        Bytes data;
        std::vector<std::pair<std::size_t, std::uint8_t>> changed;
    };
    // The global tick travels in wValue and lands low byte first: 0x1234 puts 0x34 at GlobalTick
    // and 0x12 in the byte after it. The other commands carry their fields in the data block.
    const Case cases[] = {
        {"global tick from wValue",
         vendor::GlobalTickIndex,
         0x1234,
         {},
         {{config::DefLayout::GlobalTick, 0x34}, {config::DefLayout::GlobalTick + 1, 0x12}}},
        {"DEB tick and time constant",
         vendor::DebConfigIndex,
         0,
         {0x0B, 0x21},
         {{config::DefLayout::DebTick, 0x0B}, {config::DefLayout::DebTime, 0x21}}},
        {"LATCH tick", vendor::LatchConfigIndex, 0, {0x5C}, {{config::DefLayout::LatchTick, 0x5C}}},
        {"PWM tick", vendor::PwmTickIndex, 0, {0x33}, {{config::DefLayout::PwmTick, 0x33}}},
        {"MAP tick", vendor::MapTickIndex, 0, {0x44}, {{layout.mapTick(), 0x44}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken again for each case, because the board keeps what the earlier cases wrote.
        Bytes expected = board.defImage();
        for (const auto& [at, byte] : c.changed)
            expected[at] = byte;
        ASSERT_EQ(command(c.index, c.data, c.value), device::result::Success);
        EXPECT_EQ(board.defImage(), expected);
    }
}

// The tables always carry 8 PWM channels and 32 MAP operations; a board with fewer keeps the
// first ones and drops the rest.
TEST(FirmwareFeatureTables, TablesStoreTheEntriesTheBoardHasAndDropTheRest) {
    device::sim::PnpTable pnp = FirmwareModel::DefaultPnpTable(FirmwareModel::DefaultDescription());
    pnp.pwmChannels = 4;
    pnp.mapOperations = 8;
    FirmwareModel board(FirmwareModel::DefaultDescription(), pnp);
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(pnp));
    // A tick byte, 8 channels of two bytes and a count byte make 1 + 16 + 1 = 18; the MAP block
    // below is 1 + 32 * 2 + 1 = 66. PWM bytes run from 0xA0 to 0xB1 and MAP bytes from 0 to 65, so
    // a byte that lands in the wrong table shows.
    Bytes pwm(18);
    for (std::size_t n = 0; n < pwm.size(); ++n)
        pwm[n] = static_cast<std::uint8_t>(0xA0 + n);
    Bytes map(66);
    for (std::size_t n = 0; n < map.size(); ++n)
        map[n] = static_cast<std::uint8_t>(n);

    Bytes expected = board.defImage();
    expected[config::DefLayout::PwmTick] = 0xA0;
    // 4 channels of two bytes keep 0xA1 to 0xA8; 0xA9 to 0xB0, meant for channels 4 to 7, are
    // dropped.
    std::copy_n(pwm.begin() + 1, 8, expected.begin() + layout.pwmEntry(0));
    // The count comes from the last byte of the block, 0xA0 + 17, not from the byte after the last
    // channel kept.
    expected[layout.pwmCount()] = 0xB1;
    expected[layout.mapTick()] = 0;
    std::copy_n(map.begin() + 1, 16, expected.begin() + layout.mapEntry(0));
    expected[layout.mapCount()] = 65;

    ASSERT_EQ(board.controlOut({vendor::DefRequest, 0, vendor::PwmConfigIndex}, pwm),
              device::result::Success);
    ASSERT_EQ(board.controlOut({vendor::DefRequest, 0, vendor::MapConfigIndex}, map),
              device::result::Success);
    EXPECT_EQ(board.defImage(), expected);
}

// The default board has as many entries as the tables: each one lands.
TEST_F(FirmwareFeatureTest, TheDefaultBoardTakesEveryEntryOfTheTables) {
    // The copies below rely on these counts: with all entries present, tick, entries and count lie
    // in the image in the same order as in the block, without gaps.
    ASSERT_EQ(layout.pwmChannels, 8u);
    ASSERT_EQ(layout.mapOperations, 32u);
    Bytes pwm(18);
    for (std::size_t n = 0; n < pwm.size(); ++n)
        pwm[n] = static_cast<std::uint8_t>(0xA0 + n);
    Bytes map(66);
    for (std::size_t n = 0; n < map.size(); ++n)
        map[n] = static_cast<std::uint8_t>(n);

    Bytes expected = board.defImage();
    std::copy(pwm.begin(), pwm.end(), expected.begin() + config::DefLayout::PwmTick);
    std::copy(map.begin(), map.end(), expected.begin() + layout.mapTick());

    ASSERT_EQ(command(vendor::PwmConfigIndex, pwm), device::result::Success);
    ASSERT_EQ(command(vendor::MapConfigIndex, map), device::result::Success);
    EXPECT_EQ(board.defImage(), expected);
}

TEST(FirmwareFeatureTables, ABoardWithMoreChannelsThanTheTableKeepsItsLastOnes) {
    device::sim::PnpTable pnp = FirmwareModel::DefaultPnpTable(FirmwareModel::DefaultDescription());
    pnp.pwmChannels = 10;
    FirmwareModel board(FirmwareModel::DefaultDescription(), pnp);
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(pnp));
    Bytes expected = board.defImage();
    Bytes pwm(18, 0x77);
    // Covers the tick and channels 0 to 7 and stops where channel 8 begins, so the count has to be
    // set apart.
    std::fill(expected.begin() + config::DefLayout::PwmTick, expected.begin() + layout.pwmEntry(8),
              std::uint8_t{0x77});
    expected[layout.pwmCount()] = 0x77;

    ASSERT_EQ(board.controlOut({vendor::DefRequest, 0, vendor::PwmConfigIndex}, pwm),
              device::result::Success);
    EXPECT_EQ(board.defImage(), expected);
    // Looks at the expected image on purpose: had the factory byte been 0x77 as well, the
    // comparison above could not tell an overwritten channel from an untouched one.
    EXPECT_NE(expected[layout.pwmEntry(8)], 0x77) << "channels 8 and 9 keep their factory values";
}

TEST_F(FirmwareFeatureTest, ABlockOfTheWrongSizeOrAnUnknownCommandChangesNothing) {
    // One snapshot serves all the cases, since none of them may change the image.
    const Bytes image = board.defImage();
    struct Case {
        const char* name;
        std::uint16_t index;
        Bytes data;
    };
    const Case cases[] = {
        {"global tick with data", vendor::GlobalTickIndex, {1}},
        {"DEB with one byte", vendor::DebConfigIndex, {1}},
        {"LATCH with two bytes", vendor::LatchConfigIndex, {1, 2}},
        {"PWM tick without data", vendor::PwmTickIndex, {}},
        {"MAP tick with two bytes", vendor::MapTickIndex, {1, 2}},
        {"PWM table of 17 bytes", vendor::PwmConfigIndex, Bytes(17, 1)},
        {"MAP table of 67 bytes", vendor::MapConfigIndex, Bytes(67, 1)},
        {"unknown command", 0x0099, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(command(c.index, c.data), device::result::GeneralFailure);
        EXPECT_EQ(board.defImage(), image);
    }
}

TEST_F(FirmwareFeatureTest, WriteSetupCommitsTheRecordIntoTheEepromTable) {
    ASSERT_EQ(storedTable(), overErased({})) << "a new board has no committed setup";
    // Changes RAM first, so that the record to be committed carries a known byte.
    ASSERT_EQ(command(vendor::LatchConfigIndex, {0x42}), device::result::Success);
    ASSERT_EQ(command(vendor::CommitSetupIndex, {}, vendor::EepromCommandGuard),
              device::result::Success);

    const Bytes record = board.defRecord();
    ASSERT_EQ(record.size(), 2 + layout.size());
    // The first byte is a length that does not count itself: a record of 2 + N bytes starts with N
    // + 1.
    EXPECT_EQ(record[0], record.size() - 1);
    EXPECT_EQ(record[2 + config::DefLayout::LatchTick], 0x42);
    EXPECT_EQ(storedTable(), overErased(record));
}

TEST_F(FirmwareFeatureTest, RestoreFactoryDefaultsPutsTheFactoryRecordBackInRamAndEeprom) {
    const Bytes factory = FirmwareModel::FactoryDefImage(board.pnpTable());
    ASSERT_EQ(command(vendor::DebConfigIndex, {1, 2}), device::result::Success);
    // Committed, so that RAM and EEPROM both hold something for the restore to replace.
    ASSERT_EQ(command(vendor::CommitSetupIndex, {}, vendor::EepromCommandGuard),
              device::result::Success);
    ASSERT_NE(board.defImage(), factory);

    ASSERT_EQ(command(vendor::RestoreFactoryIndex, {}, vendor::EepromCommandGuard),
              device::result::Success);
    EXPECT_EQ(board.defImage(), factory);
    // The RAM image was checked just above, so matching the table with the board's record ties the
    // EEPROM to the factory values too.
    EXPECT_EQ(storedTable(), overErased(board.defRecord()));
}

TEST_F(FirmwareFeatureTest, AWrongGuardIsRefusedAndChangesNeitherRamNorEeprom) {
    // RAM gets a change while the EEPROM stays blank, so a commit or a restore that got through
    // would alter the table.
    ASSERT_EQ(command(vendor::PwmTickIndex, {0x99}), device::result::Success);
    const Bytes image = board.defImage();
    const Bytes table = storedTable();
    for (const std::uint16_t index : {vendor::CommitSetupIndex, vendor::RestoreFactoryIndex}) {
        // Besides 0, the values differ from the guard in a single bit, the lowest or the highest,
        // so a check of just one of its two bytes would let one of them through. The casts are
        // there because ^ yields an int.
        for (const std::uint16_t value :
             {std::uint16_t{0}, std::uint16_t(vendor::EepromCommandGuard ^ 1),
              std::uint16_t(vendor::EepromCommandGuard ^ 0x8000)}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " value " << value);
            EXPECT_EQ(command(index, {}, value), device::result::GeneralFailure);
            EXPECT_EQ(board.defImage(), image);
            EXPECT_EQ(storedTable(), table);
        }
        // The guard is right here, so the data byte alone is the reason for the refusal.
        EXPECT_EQ(command(index, {0}, vendor::EepromCommandGuard), device::result::GeneralFailure)
            << "the commands take no data";
        EXPECT_EQ(board.defImage(), image);
        EXPECT_EQ(storedTable(), table);
    }
}

TEST_F(FirmwareFeatureTest, TheUserAreaCountsUpSoThatItsDumpIsRecognisable) {
    for (std::uint16_t n = 0; n < vendor::UserAreaSize; ++n)
        EXPECT_EQ(board.eepromByte(vendor::UserAreaAddress + n), n);
    // The bytes on either side are blank, which pins both ends of the area.
    EXPECT_EQ(board.eepromByte(vendor::UserAreaAddress + vendor::UserAreaSize), 0xFF);
    EXPECT_EQ(board.eepromByte(vendor::UserAreaAddress - 1), 0xFF);
}
