// The program's --trace FILE: every transfer of the run streamed into FILE, opened only by the
// copy that runs.

#include "CaptureReading.h"
#include "ProgramProcess.h"

#include "device/trace/CaptureFile.h"
#include "device/trace/TransferRecorder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The message ReadCapture() returns is dropped, as callers poll a file that a running program is
// still writing and judge it by its lines alone.
std::vector<std::string> CaptureLines(const std::filesystem::path& capture) {
    std::vector<std::string> lines;
    device::trace::ReadCapture(capture, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

// Looks for the complete read of three identity bytes with status 0, so a failed attempt does not
// count.
bool HasIdentityRead(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("IN   request A3  value 8000  index 0001  length 3  status 0") !=
               std::string::npos;
    });
}

TEST(ProgramTrace, StreamsTheRunsTransfersAndASecondCopyLeavesTheFileAlone) {
    ScratchFolder folder;
    const QString settings = QString::fromStdString((folder / "settings").string());
    const auto capture = folder / "run.pcap";
    const QString trace = QString::fromStdString(capture.string());
    // Both copies get the same lock name, which is what makes the second one give way. The other
    // tests here use names of their own, so they do not meet this copy.
    const std::string lock = TestLockName("trace");
    ProgramProcess program(1, lock, settings, QProcessEnvironment::systemEnvironment(), {}, {},
                           trace);
    ASSERT_TRUE(program.started());
    // Without this wait the second copy could take the lock first and become the one that runs.
    ASSERT_TRUE(program.waitUntilHoldingItsLock());
    // The card detection checks the firmware's identity bytes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIdentityRead(CaptureLines(capture)); }, 20000));
    // Counted before the second copy starts. The first may add transfers in the meantime, so the
    // later count may be higher but not lower; a file opened anew would lose lines.
    const std::size_t streamed = CaptureLines(capture).size();

    ProgramProcess second(1, lock, settings, QProcessEnvironment::systemEnvironment(), {}, {},
                          trace);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended());
    // Giving way to the running copy is a normal end, unlike the refused trace file in the next
    // test, which ends with 1.
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_GE(CaptureLines(capture).size(), streamed) << "the running copy's trace is kept";
    // Killed without a chance to finish the file, so what is read next had to be written while the
    // program ran.
    program.kill();
    EXPECT_TRUE(HasIdentityRead(CaptureLines(capture)));
}

TEST(ProgramTrace, ATraceFileThatCannotBeWrittenEndsTheStartWithTheReason) {
    ScratchFolder folder;
    const auto target = folder / "target";
    std::ofstream(target) << "kept";
    // The link leads to a file with known text, which would be lost if the trace were opened
    // through it.
    std::filesystem::create_symlink(target, folder / "link.pcap");
    ProgramProcess program(1, TestLockName("trace-refused"),
                           QString::fromStdString((folder / "settings").string()),
                           QProcessEnvironment::systemEnvironment(), {}, {},
                           QString::fromStdString((folder / "link.pcap").string()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.process().exitCode(), 1);
    // Read after the program has ended, so the whole message is there.
    const QString error = QString::fromLocal8Bit(program.process().readAllStandardError());
    EXPECT_TRUE(error.contains("cannot write the trace")) << error.toStdString();
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// A bounded trace goes on in numbered files, each within its size.
TEST(ProgramTrace, ABoundedTraceGoesOnInNumberedFiles) {
    ScratchFolder folder;
    const auto capture = folder / "run.pcap";
    ProgramProcess program(
        1, TestLockName("trace-bounded"), QString::fromStdString((folder / "settings").string()),
        QProcessEnvironment::systemEnvironment(), {}, {}, QString::fromStdString(capture.string()),
        {"--trace-size", "600", "--trace-files", "4"});
    ASSERT_TRUE(program.started());
    // Number 1 is the file after the first, which keeps the plain name.
    const auto second = device::trace::NumberedTraceFile(capture.string(), 1);
    // The start's enumeration and detection take more than one file of 600 bytes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::filesystem::exists(second) && !CaptureLines(second).empty(); }, 20000));
    program.kill();
    for (const std::filesystem::path& file : {capture, std::filesystem::path(second)}) {
        SCOPED_TRACE(file.string());
        // The limit holds for the first file as well, so the program has to change files before a
        // record would take it past 600 bytes.
        EXPECT_LE(std::filesystem::file_size(file), 600u);
        EXPECT_FALSE(CaptureLines(file).empty());
    }
}

// The window replays a capture: the request it does not hold is said on standard error as it
// is met, and the records never asked for when the program ends. The capture is of "Read
// PNP+DEF" with no detection: the window's detection asks what it does not hold.
TEST(ProgramTrace, AReplayedRunSaysWhereItLeavesTheCaptureAndWhatItNeverAskedFor) {
    ScratchFolder folder;
    const std::string capture = std::string(REGRESSION_CAPTURES) + "/short-pnp-descriptor.pcap";
    ProgramProcess program(1, TestLockName("replay"),
                           QString::fromStdString((folder / "settings").string()),
                           QProcessEnvironment::systemEnvironment(), {}, {}, {},
                           {"--replay", QString::fromStdString(capture)});
    ASSERT_TRUE(program.started());
    QString error;
    // The run stops matching after record 4, where it asks for an EEPROM read. Records 5 and 6 are
    // then left over, the two named at the end of the test.
    const QString ended = QString::fromStdString(
        "program_host: replay ended: " + capture +
        ": the run asked IN request A2 value 0003 index 0003 length 2 [eeprom_read], which the "
        "capture does not hold after record 4 (IN request 3F value 0000 index 0000 length 14 "
        "[pnp_descriptor_read])\n");
    // Also stops waiting when the program has ended, so an early exit fails at once with its
    // output and not after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each read empties the process's buffer and a message may arrive in pieces, so the
            // text is collected over the polls.
            error += QString::fromLocal8Bit(program.process().readAllStandardError());
            return error.contains(ended) || !program.running();
        },
        20000));
    EXPECT_TRUE(error.contains(ended)) << error.toStdString();
    // Asked to end and not killed, because the records never asked for are reported only as the
    // program shuts down.
    program.process().terminate();
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.process().exitCode(), 0);
    // Fetches what was written during the shutdown, after the last poll.
    error += QString::fromLocal8Bit(program.process().readAllStandardError());
    for (const char* record : {"record 5 (IN request 3F value 0000 index 0000 length 1 "
                               "[pnp_descriptor_read])",
                               "record 6 (IN request 3F value 0000 index 0000 length 14 "
                               "[pnp_descriptor_read])"})
        EXPECT_TRUE(error.contains(QStringLiteral("program_host: replay: never asked for: %1\n")
                                       .arg(QLatin1String(record))))
            << error.toStdString();
}

} // namespace
