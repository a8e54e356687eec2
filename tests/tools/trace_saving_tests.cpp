// "Save transfer trace..." in the debug log's context menu, on a memo of its own.

#include "CaptureReading.h"
#include "EventualChecks.h"

#include "device/ResultCodes.h"
#include "device/TransportDeviceLibrary.h"
#include "device/VendorRequests.h"
#include "device/sim/SimulatedBus.h"
#include "device/trace/TransferRecorder.h"
#include "tools/DebugLog.h"
#include "tools/Memo.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <memory>

namespace {

class TraceSavingTest : public ::testing::Test {
protected:
    // keepRecent() comes before the first transfer, so that the enumeration is kept too. Its four
    // transfers with the read and the write here make the six that the saving test expects.
    TraceSavingTest() {
        recorder.keepRecent();
        std::array<std::uint8_t, 3> identity{};
        std::uint32_t length = 3;
        library.GenericVendorRead(device::diOnly, device::vendor::IdentityRequest,
                                  device::vendor::IdentityValue, device::vendor::IdentityIndex,
                                  length, identity);
        const std::uint8_t tick[] = {0x05};
        library.GenericVendorWrite(device::diOnly, device::vendor::DefRequest, 0,
                                   device::vendor::LatchConfigIndex, tick);
    }
    // Picks the save entry of the log's context menu, as the engineer does.
    void chooseSave() {
        // The caller owns the menu. trigger() runs the save before it returns, while the menu and
        // its entries still exist.
        const std::unique_ptr<QMenu> menu(saving.contextMenu());
        const QList<QAction*> entries = menu->actions();
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_GT(entries.size(), 2) << "the memo's own entries stay";
        ASSERT_EQ(entries.back()->text(), "Save transfer trace...");
        entries.back()->trigger();
    }
    QStringList log() const { return tools::memoLines(&memo); }

    device::sim::SimulatedBus bus;
    // The board is plugged into the bus before the recorder and the library are built on top of
    // it.
    std::shared_ptr<device::sim::FirmwareModel> board = bus.plug();
    device::trace::TransferRecorder recorder{bus};
    device::TransportDeviceLibrary library{recorder};
    ScratchFolder folder;
    QPlainTextEdit memo;
    QString chosen;
    int asked = 0;
    // The chooser counts its calls and reads chosen when asked; left empty, it acts as a cancelled
    // dialog. This member uses the memo, the recorder, chosen and asked, so it is declared after
    // them and destroyed before them.
    tools::TraceSaving saving{&memo, recorder, [this](QWidget*) {
                                  ++asked;
                                  return chosen;
                              }};
};

TEST_F(TraceSavingTest, SavesTheRecentTransfersIntoTheFileChosenAndSaysSo) {
    EXPECT_EQ(memo.contextMenuPolicy(), Qt::CustomContextMenu);
    tools::appendMemoLine(&memo, "a line of a tool");
    const auto capture = folder / "recent.pcap";
    chosen = QString::fromStdString(capture.string());
    chooseSave();
    EXPECT_EQ(asked, 1);
    // The memo already holds text, so a blank line sets the message apart from it.
    EXPECT_EQ(log(), (QStringList{"a line of a tool", "",
                                  "Transfer trace of 6 transfers saved to " + chosen}));
    std::vector<std::string> lines;
    // ReadCapture() hands each transfer to the callback as a line of text and returns an empty
    // string when it succeeds.
    EXPECT_EQ(device::trace::ReadCapture(capture,
                                         [&](const std::string& line) { lines.push_back(line); }),
              "");
    // The enumeration's four transfers come first.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("IN   request 06  value 0300"), std::string::npos) << lines[0];
    // Indices 4 and 5 are the fixture's own two calls, the identity read and the latch
    // configuration write, in the order they were made.
    EXPECT_NE(lines[4].find("IN   request A3"), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("OUT  request 3C  value 0000  index 0061"), std::string::npos)
        << lines[5];
}

TEST_F(TraceSavingTest, ACancelledDialogSavesNothingAndAPlantedLinkIsRefused) {
    // The chosen path is still empty here: the dialog is asked for, but neither a file nor a
    // message follows.
    chooseSave();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log().isEmpty());

    const auto target = folder / "target";
    std::ofstream(target) << "kept";
    std::filesystem::create_symlink(target, folder / "link.pcap");
    chosen = QString::fromStdString((folder / "link.pcap").string());
    chooseSave();
    // The memo was empty, so the message stands alone, without the blank line it gets after other
    // text.
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log()[0].startsWith("Transfer trace not saved: Cannot write " + chosen))
        << log()[0].toStdString();
    EXPECT_TRUE(log()[0].contains("symbolic link"));
    // The four bytes of "kept": the save has not written through the link.
    EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

} // namespace

// A streamed trace whose file takes no more is told in the log and on the result line while the
// window runs, not only at its end.
TEST_F(TraceSavingTest, AStreamThatCanNoLongerBeWrittenIsToldAtOnce) {
    std::vector<std::uint32_t> shown;
    tools::TraceStreamWatch watch(&memo, recorder,
                                  [&](std::uint32_t code) { shown.push_back(code); });
    const auto capture = folder / "stream.pcap";
    ASSERT_EQ(recorder.streamTo(capture.string()), "");

    // Files of this process may grow to 4 KiB for the while: beyond, a write fails.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the recorder can report, so this has to come before the limit
    // is lowered.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The data alone comes to 100 * 64 = 6400 bytes, past the 4096 allowed whatever the records
    // add.
    for (int n = 0; n < 100; ++n) {
        std::array<std::uint8_t, 64> data{};
        std::uint32_t length = 64;
        library.GenericVendorRead(device::diOnly, device::vendor::EepromRequest, 0, 0, length,
                                  data);
    }
    // Waits with the event loop running, so that the watch can report. The result is only stored
    // here and asserted after the limit and the signal handler are back, because both hold for the
    // whole test process.
    const bool told = QTest::qWaitFor([&] { return !shown.empty(); }, 5000);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(told) << "nothing was told while the program ran";
    // Exactly one code, although many of the reads came after the first failed write.
    EXPECT_EQ(shown, std::vector<std::uint32_t>{device::result::WriteFault});
    ASSERT_FALSE(log().isEmpty());
    EXPECT_EQ(log().back(), "Transfer trace stopped: the trace could no longer be written: " +
                                QString::fromStdString(capture.string()) + ": File too large");
}
