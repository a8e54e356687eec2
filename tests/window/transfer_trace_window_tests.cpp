// The transfers that the window's handlers make, as the transfer recorder sees them.

#include "WindowFixture.h"

#include "config/PnpDescriptor.h"
#include "device/VendorRequests.h"
#include "device/trace/TransferRecorder.h"

#include <QPushButton>

namespace {

using device::trace::RecordedTransfer;

// Puts a recorder between the simulated bus and the device library, so that a click in the main
// form leaves its transfers in a list the test can inspect. The members stand in the order they
// depend on each other: the recorder takes the bus, the library the recorder and the form the
// library, and destruction in reverse takes the form down first.
class TransferTraceWindowTest : public ::testing::Test {
protected:
    TransferTraceWindowTest() { recorder.keepRecent(); }

    device::sim::SimulatedBus bus;
    std::shared_ptr<device::sim::FirmwareModel> board = bus.plug();
    device::trace::TransferRecorder recorder{bus};
    device::TransportDeviceLibrary library{recorder};
    RecordingMessageBoxes boxes;
    QTemporaryDir settingsDir;
    shell::TMainForm form{library, shell::SettingsLocation{settingsDir.filePath("settings")},
                          boxes};
};

TEST_F(TransferTraceWindowTest, ReadPnpAndDefReadsDescriptorThenRecordEachLengthFirst) {
    form.FormCreate(&form);
    // Transfers made before the click are counted, so that the slice below starts at the click's
    // first one; it relies on recent() keeping its older entries.
    const std::size_t before = recorder.recent().size();
    form.deviceConfigPanel->ReadPNP->click();
    const std::vector<RecordedTransfer> all = recorder.recent();
    const std::vector<RecordedTransfer> read(all.begin() + static_cast<std::ptrdiff_t>(before),
                                             all.end());

    // Stops the test on another count, since the loops below index up to read[3] and requests[3].
    ASSERT_EQ(read.size(), 4u) << "the PNP descriptor and the DEF record, two reads each";
    const std::uint8_t requests[] = {device::vendor::PnpRequest, device::vendor::PnpRequest,
                                     device::vendor::DefRequest, device::vendor::DefRequest};
    for (std::size_t n = 0; n < read.size(); ++n) {
        SCOPED_TRACE(n);
        const auto& record = read[n].record;
        EXPECT_TRUE(record.in);
        EXPECT_EQ(record.setup.request, requests[n]);
        EXPECT_EQ(record.setup.value, 0);
        EXPECT_EQ(record.setup.index, 0);
        EXPECT_EQ(record.result, 0u);
        EXPECT_EQ(record.actual, record.length) << "the simulated board answers in full";
        ASSERT_FALSE(read[n].data.empty());
    }
    // First the length byte alone, then the whole table from the same start, length byte and all.
    for (std::size_t first : {0u, 2u}) {
        EXPECT_EQ(read[first].record.length, 1);
        const std::uint8_t tableLength = read[first].data[0];
        // With a length of 0 the second read would ask for one byte, just like the first.
        ASSERT_NE(tableLength, 0);
        ASSERT_NE(tableLength, 0xFF);
        // The length byte does not count itself: a value of 12 means a second read of 13 bytes.
        EXPECT_EQ(read[first + 1].record.length, tableLength + 1);
        EXPECT_EQ(read[first + 1].data[0], tableLength);
    }
    EXPECT_EQ(config::PnpDescriptorFromReply(read[1].data), form.PNPStruct)
        << "the window took its descriptor from the bytes the trace shows";
}

} // namespace
