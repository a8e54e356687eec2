// Where the program for real boards takes its vendor id from, and what the window says
// without one.

#include "WindowFixture.h"

#include "config/UsbVendorId.h"
#include "shell/UsbVendor.h"
#include "tools/Memo.h"
#include "tools/SettingsStore.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <array>

#include <sstream>

namespace {

// Checks the choice of vendor id and what the window makes of it. The first tests pass command
// lines through choose, which runs ParseUsbProgramOptions on a private settings file and captures
// both output streams, while store puts a vendor id into that same file. A stored value stays for
// the rest of its test, so the order of the steps matters. The last two tests drive the form
// itself: its detection memo, and its save into a file that already holds an id.
class UsbVendorTest : public ::testing::Test {
protected:
    shell::UsbProgramOptions choose(std::vector<const char*> arguments,
                                    std::optional<std::uint16_t> builtIn = std::nullopt) {
        // Slot 0 of an argument vector is the program's name, so {"--help"} goes in as two
        // arguments with the option at index 1.
        arguments.insert(arguments.begin(), "trevalon-etest");
        // Emptied on each call, so a check on the text sees the latest run alone.
        out.str({});
        error.str({});
        return shell::ParseUsbProgramOptions(static_cast<int>(arguments.size()), arguments.data(),
                                             builtIn, settings, out, error);
    }
    void store(config::SettingValue value) {
        // A failed ASSERT returns from store, not from the test that called it.
        ASSERT_TRUE(tools::SettingsStore(settings).write(
            {{std::string(config::VendorIdValueName), std::move(value)}}));
    }

    // Must stand before settings, whose initialiser asks it for the path.
    QTemporaryDir folder;
    shell::SettingsLocation settings{folder.filePath("settings.json")};
    std::ostringstream out, error;
};

} // namespace

TEST_F(UsbVendorTest, TheCommandLineComesFirstThenTheSettingsThenTheBuild) {
    const shell::UsbProgramOptions none = choose({});
    EXPECT_EQ(none.vendorId, std::nullopt);
    EXPECT_EQ(none.detectionNote, config::NoVendorIdLine());
    EXPECT_EQ(none.exitCode, std::nullopt);

    EXPECT_EQ(choose({}, 0x1111).vendorId, 0x1111);
    EXPECT_EQ(choose({}, 0x1111).detectionNote, "");
    // Hex digits without a prefix, in either case. The value stays stored, so the command line
    // below has to beat both it and the build's id.
    store(std::string("2a2B"));
    EXPECT_EQ(choose({}, 0x1111).vendorId, 0x2A2B);
    EXPECT_EQ(choose({"--vendor", "3c3d"}, 0x1111).vendorId, 0x3C3D);
    EXPECT_EQ(choose({"--vendor=FFFF"}).vendorId, 0xFFFF);
    const shell::UsbProgramOptions traced = choose({"--trace", "run.pcap", "--vendor", "1a2b"});
    EXPECT_EQ(traced.vendorId, 0x1A2B);
    EXPECT_EQ(traced.tracePath, "run.pcap");
    EXPECT_EQ(error.str(), "");

    // A stored value that is no vendor id is passed over, and said so.
    store(std::uint32_t{0x10000});
    // 0x10000 is one more than 16 bits hold; cut to 16 bits it would be 0. The next source in
    // line, the build, decides instead.
    EXPECT_EQ(choose({}, 0x1111).vendorId, 0x1111);
    EXPECT_NE(error.str().find("VendorId"), std::string::npos) << error.str();
    EXPECT_EQ(choose({}).detectionNote, config::NoVendorIdLine());
}

// The window's trace is bounded as the command line's is; a bound without what it bounds is a
// usage error.
TEST_F(UsbVendorTest, TheTraceIsBoundedBySizeAndFileCount) {
    const shell::UsbProgramOptions bounded =
        choose({"--trace", "run.pcap", "--trace-size", "0.5", "--trace-files", "3"});
    EXPECT_EQ(bounded.exitCode, std::nullopt) << error.str();
    // The size counts in millions of bytes: 0.5 gives 500,000, not 524,288.
    EXPECT_EQ(bounded.traceBounds.fileBytes, 500'000u);
    EXPECT_EQ(bounded.traceBounds.fileCount, 3u);
    EXPECT_EQ(choose({"--trace", "run.pcap"}).traceBounds.fileBytes, 0u);
    // In turn: a size without a trace, a file count without a size, and a size of zero.
    for (const std::vector<const char*>& wrong : {std::vector<const char*>{"--trace-size", "1"},
                                                  {"--trace", "run.pcap", "--trace-files", "3"},
                                                  {"--trace", "run.pcap", "--trace-size", "0"}}) {
        SCOPED_TRACE(wrong.size());
        EXPECT_EQ(choose(wrong).exitCode, 2);
        EXPECT_NE(error.str().find("--trace-"), std::string::npos) << error.str();
    }
}

TEST_F(UsbVendorTest, AVendorIdThatIsNoneOrAnUnknownOptionEndsTheProgramAtOnce) {
    // Zero, one past 16 bits, a prefix, nothing, no hex digits, and a number beyond 32 bits whose
    // low half, 0x6789, would pass if it were cut down.
    for (const char* wrong : {"0", "10000", "0x1a2b", "", "zz", "123456789"}) {
        SCOPED_TRACE(wrong);
        const shell::UsbProgramOptions choice = choose({"--vendor", wrong});
        EXPECT_EQ(choice.exitCode, 2);
        EXPECT_EQ(choice.vendorId, std::nullopt);
        EXPECT_NE(error.str().find("is not a USB vendor id"), std::string::npos) << error.str();
    }
    EXPECT_EQ(choose({"--vendr", "1a2b"}).exitCode, 2);
    EXPECT_EQ(choose({"--vendor"}).exitCode, 2);

    const shell::UsbProgramOptions help = choose({"--help"});
    // Help ends the program too, but as a success; an empty exitCode is what lets it go on.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(out.str().find("--vendor"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(settings.path.toStdString()), std::string::npos) << out.str();
}

using shell::TMainForm;

TEST_F(WindowTest, TheDetectionNoteFollowsTheErrorLinesAndGoesWithTheBoardsReport) {
    TMainForm& form = createdWindow();
    form.setDetectionNote(QString::fromStdString(config::NoVendorIdLine()));
    // The second tick shows that the memo is rewritten and the note does not pile up.
    for (int tick = 0; tick < 2; ++tick) {
        form.pnpTimerTimer(form.pnpTimer);
        EXPECT_EQ(
            tools::memoLines(form.pnpMemo),
            QStringList({"Error: 1167 on trying to use diOnly", "GetDevices returned 00000000",
                         QString::fromStdString(config::NoVendorIdLine())}));
    }
    bus.plug();
    form.pnpTimerTimer(form.pnpTimer);
    const QStringList report = tools::memoLines(form.pnpMemo);
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(report[1], "Trevalon detected");
    // The note is still set on the form; finding a board is what keeps it out.
    EXPECT_FALSE(report.contains(QString::fromStdString(config::NoVendorIdLine())));
}

// The vendor id sits beside the generic tool's values; the window's saves must leave it.
TEST_F(WindowTest, TheWindowsSaveKeepsAStoredVendorId) {
    const shell::SettingsLocation location{settingsDir.filePath("settings")};
    ASSERT_TRUE(tools::SettingsStore(location).write(
        {{std::string(config::VendorIdValueName), std::string("1a2b")}}));
    createdWindow().genericRequestPanel->SaveButton->click();
    // Request is read as well because it proves that the click saved; without it an untouched file
    // would pass.
    const std::array names{config::VendorIdValueName, std::string_view("Request")};
    const auto stored = tools::SettingsStore(location).read(names);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, (config::SettingValues{{"VendorId", std::string("1a2b")},
                                              {"Request", std::uint32_t{0x00}}}));
}
