// The program's --trace FILE: every transfer of the run streamed into FILE, opened only by the
// copy that runs.

#include "CaptureReading.h"
#include "ProgramProcess.h"

#include "device/trace/CaptureFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::vector<std::string> CaptureLines(const std::filesystem::path& capture) {
    std::vector<std::string> lines;
    device::trace::ReadCapture(capture, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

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
    const std::string lock = TestLockName("trace");
    ProgramProcess program(1, lock, settings, QProcessEnvironment::systemEnvironment(), {}, {},
                           trace);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitUntilHoldingItsLock());
    // The card detection checks the firmware's identity bytes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasIdentityRead(CaptureLines(capture)); }, 20000));
    const std::size_t streamed = CaptureLines(capture).size();

    ProgramProcess second(1, lock, settings, QProcessEnvironment::systemEnvironment(), {}, {},
                          trace);
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended());
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_GE(CaptureLines(capture).size(), streamed) << "the running copy's trace is kept";
    program.kill();
    EXPECT_TRUE(HasIdentityRead(CaptureLines(capture)));
}

TEST(ProgramTrace, ATraceFileThatCannotBeWrittenEndsTheStartWithTheReason) {
    ScratchFolder folder;
    const auto target = folder / "target";
    std::ofstream(target) << "kept";
    std::filesystem::create_symlink(target, folder / "link.pcap");
    ProgramProcess program(1, TestLockName("trace-refused"),
                           QString::fromStdString((folder / "settings").string()),
                           QProcessEnvironment::systemEnvironment(), {}, {},
                           QString::fromStdString((folder / "link.pcap").string()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.process().exitCode(), 1);
    const QString error = QString::fromLocal8Bit(program.process().readAllStandardError());
    EXPECT_TRUE(error.contains("cannot write the trace")) << error.toStdString();
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

} // namespace
