// The simulated board's PNP descriptor, its DEF record and the DEF and WDG images it takes.

#include "config/DefImages.h"
#include "config/DefLayout.h"
#include "config/DefRecord.h"
#include "config/PnpDescriptor.h"
#include "device/ResultCodes.h"
#include "device/VendorRequests.h"
#include "device/sim/FirmwareModel.h"

#include "ProgramView.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vendor = device::vendor;
using device::sim::FirmwareModel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Asks for 256 bytes by default, one more than the longest record of 255, so a reply that ends
// early was ended by the board and not by the buffer. The result is cut to the bytes received. A
// failure is only recorded by EXPECT_EQ, since ASSERT_EQ cannot be used in a function that returns
// a value.
Bytes ReadAll(FirmwareModel& board, std::uint8_t request, std::size_t length = 256) {
    Bytes data(length);
    std::uint32_t received = 0;
    EXPECT_EQ(board.controlIn({request, 0, 0}, data, received), device::result::Success);
    data.resize(received);
    return data;
}

// The index alone tells the board which image is coming, DEF or WDG; the value stays 0.
device::ResultCode Write(FirmwareModel& board, std::uint16_t index, const Bytes& image) {
    return board.controlOut({vendor::DefRequest, 0, index}, image);
}

// A board with a small PNP table of its own: I/O records of 1 + 1 + 2 + 12 + 2 + 1 bytes.
device::sim::PnpTable SmallBoard() {
    device::sim::PnpTable pnp;
    pnp.adcBytes = 1;
    pnp.dioControlBytes = 1;
    pnp.dioBytes = 2;
    pnp.counterBlocks = 1;
    pnp.dacWords = 1;
    pnp.pwmChannels = 2;
    pnp.mapOperations = 3;
    return pnp;
}

} // namespace

TEST(FirmwareDefRecord, TheDefaultBoardDescribesARealisticLayout) {
    FirmwareModel board;
    const config::PnpDescriptor d = ProgramsDescriptor(board.pnpTable());
    EXPECT_EQ(d.PWMMaxChannels, 8);
    EXPECT_EQ(d.MAPMaxOps, 32);
    EXPECT_EQ(d.DIOBytes, board.description().dioByteCount);
    EXPECT_EQ(d.CTRBlocks, board.description().counterBlockCount);
    EXPECT_NE(d.ADCBytes, 0);
    EXPECT_NE(d.DIOConBytes, 0);
    EXPECT_NE(d.DACWords, 0);

    const Bytes reply = ReadAll(board, vendor::PnpRequest);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(reply[0], 13) << "the bytes that follow the length byte";
    EXPECT_EQ(config::PnpDescriptorFromReply(reply), d);
    EXPECT_EQ(ReadAll(board, vendor::PnpRequest, 1), Bytes{13}) << "as much as is asked for";
}

TEST(FirmwareDefRecord, TheRecordIsLengthRevisionAndTheImageOfTheBoardsLayout) {
    FirmwareModel board(FirmwareModel::DefaultDescription(), SmallBoard());
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(SmallBoard()));
    ASSERT_EQ(board.defImage().size(), layout.size());

    const Bytes record = ReadAll(board, vendor::DefRequest);
    ASSERT_EQ(record.size(), layout.recordSize());
    EXPECT_EQ(record[0], layout.recordSize() - 1);
    EXPECT_EQ(record[1], FirmwareModel::DefRecordRevision);
    EXPECT_EQ(Bytes(record.begin() + 2, record.end()), board.defImage());
    // The factory counters are control words of their own counter position, so that the
    // program's rebuilt mode bytes match them.
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ(record[2 + layout.defIo() + layout.io.counter(0, j)],
                  config::CounterModeByte(j, 3));
}

TEST(FirmwareDefRecord, ReadIntoEditorsAndBuiltAgainTheImageIsTheBoardsOwn) {
    for (const device::sim::PnpTable& pnp :
         {SmallBoard(), FirmwareModel::DefaultPnpTable(FirmwareModel::DefaultDescription())}) {
        FirmwareModel board(FirmwareModel::DefaultDescription(), pnp);
        const config::PnpDescriptor d = ProgramsDescriptor(pnp);
        const config::DefReading reading =
            config::ReadDefRecord(d, ReadAll(board, vendor::DefRequest), '.');
        const Bytes image = config::BuildDefImage(d, reading.editors);
        EXPECT_EQ(image, board.defImage());
        EXPECT_EQ(Write(board, vendor::DefImageIndex, image), device::result::Success);
        EXPECT_EQ(board.defImage(), image);
    }
}

TEST(FirmwareDefRecord, TheDefImageReplacesTheRamRecordAndReadsBack) {
    FirmwareModel board(FirmwareModel::DefaultDescription(), SmallBoard());
    Bytes image(board.defImage().size());
    // Rising values make neighbouring bytes differ, so a byte stored at the wrong offset shows up.
    for (std::size_t n = 0; n < image.size(); ++n)
        image[n] = static_cast<std::uint8_t>(0x80 + n);

    ASSERT_EQ(Write(board, vendor::DefImageIndex, image), device::result::Success);
    EXPECT_EQ(board.defImage(), image);
    const Bytes record = ReadAll(board, vendor::DefRequest);
    EXPECT_EQ(Bytes(record.begin() + 2, record.end()), image);
}

TEST(FirmwareDefRecord, TheWdgImageSetsTheTimeoutAndTheWdgRecordOnly) {
    FirmwareModel board(FirmwareModel::DefaultDescription(), SmallBoard());
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(SmallBoard()));
    Bytes image(layout.wdgImageSize());
    for (std::size_t n = 0; n < image.size(); ++n)
        image[n] = static_cast<std::uint8_t>(0xC0 + n);
    Bytes expected = board.defImage();
    expected[config::DefLayout::WatchdogSeconds] = image[0];
    expected[config::DefLayout::WatchdogSeconds + 1] = image[1];
    std::copy(image.begin() + 2, image.end(), expected.begin() + layout.wdgIo());
    ASSERT_EQ(expected.size(), layout.wdgIo() + image.size() - 2) << "the WDG record ends it";

    ASSERT_EQ(Write(board, vendor::WdgImageIndex, image), device::result::Success);
    EXPECT_EQ(board.defImage(), expected);
}

TEST(FirmwareDefRecord, AnImageOfAnotherLengthIsRefusedWhole) {
    FirmwareModel board(FirmwareModel::DefaultDescription(), SmallBoard());
    const config::DefLayout layout = config::DefLayoutOf(ProgramsDescriptor(SmallBoard()));
    const Bytes before = board.defImage();
    struct Case {
        const char* name;
        std::uint16_t index;
        std::size_t length;
    };
    const Case cases[] = {
        {"DEF one short", vendor::DefImageIndex, layout.size() - 1},
        {"DEF one long", vendor::DefImageIndex, layout.size() + 1},
        {"DEF empty", vendor::DefImageIndex, 0},
        {"WDG one short", vendor::WdgImageIndex, layout.wdgImageSize() - 1},
        {"WDG one long", vendor::WdgImageIndex, layout.wdgImageSize() + 1},
        {"WDG as long as the DEF image", vendor::WdgImageIndex, layout.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Write(board, c.index, Bytes(c.length, 0x5A)), device::result::GeneralFailure);
        EXPECT_EQ(board.defImage(), before);
    }
}

TEST(FirmwareDefRecord, ALayoutLongerThanTheRecordCanCountIsCutAtItsLengthByte) {
    device::sim::PnpTable pnp;
    pnp.pwmChannels = 200; // an image of 11 + 400 bytes
    FirmwareModel board(FirmwareModel::DefaultDescription(), pnp);
    const Bytes record = ReadAll(board, vendor::DefRequest);
    ASSERT_EQ(record.size(), 255u);
    EXPECT_EQ(record[0], 0xFE) << "the longest length that is not the empty mark";
    const Bytes image = board.defImage();
    ASSERT_EQ(image.size(), 411u);
    EXPECT_EQ(Bytes(record.begin() + 2, record.end()), Bytes(image.begin(), image.begin() + 253));
}

// Records counted by hand from the layout: the length byte, the revision byte, 11 setting
// bytes, two per PWM channel and MAP operation, and the two I/O records.
TEST(FirmwareDefRecord, TheRecordIsAsLongAsItsLayoutCountedByHand) {
    device::sim::PnpTable dioOnly; // 4 DIO control bytes, 12 DIO bytes: I/O records of 16
    dioOnly.dioControlBytes = 4;
    dioOnly.dioBytes = 12;
    dioOnly.pwmChannels = 8;
    dioOnly.mapOperations = 32;
    const struct {
        const char* name;
        device::sim::PnpTable pnp;
        std::uint8_t length;
    } cases[] = {
        {"DIO only", dioOnly, 0x7D - 1},
        {"small board", SmallBoard(), 13 + 2 * (2 + 3 + 19) - 1},
        {"default board", FirmwareModel::DefaultPnpTable(FirmwareModel::DefaultDescription()),
         0x8D - 1},
        {"nothing at all", {}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareModel board(FirmwareModel::DefaultDescription(), c.pnp);
        const Bytes record = ReadAll(board, vendor::DefRequest);
        EXPECT_EQ(record.at(0), c.length);
        EXPECT_EQ(record.size(), c.length + 1u);
    }
}

TEST(FirmwareDefRecord, AWdgImageOfTimeoutAdcAndDioControlLandsAtTheEndOfTheRecord) {
    device::sim::PnpTable pnp;
    pnp.adcBytes = 1;
    pnp.dioControlBytes = 1;
    FirmwareModel board(FirmwareModel::DefaultDescription(), pnp);
    ASSERT_EQ(Write(board, vendor::WdgImageIndex, {0x0A, 0x00, 0x01, 0xFF}),
              device::result::Success);
    // length, revision, global tick, watchdog timeout, DEB, LATCH, PWM tick, PWM count, MAP
    // tick, MAP count, power-on I/O record (adc, DIOCon), watchdog I/O record.
    const Bytes record = ReadAll(board, vendor::DefRequest);
    ASSERT_EQ(record.size(), 17u);
    EXPECT_EQ(record[4], 0x0A);
    EXPECT_EQ(record[5], 0x00);
    EXPECT_EQ(Bytes(record.end() - 2, record.end()), (Bytes{0x01, 0xFF}));
}
