// The files a user names, opened through CreateFileW: what is refused and what is written.
#include "device/windows/CheckedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <io.h>
#include <windows.h>

namespace fs = std::filesystem;
using device::windows::Access;
using device::windows::OpenCheckedFile;

namespace {

// Runs OpenCheckedFile, SyncFile and ReplaceName against real files in a temporary folder. SetUp
// puts one file there, "plain", holding "old text", and TearDown removes the folder again. The
// tests open or replace by path, then read the bytes back through contents() to see whether the
// file was kept, emptied or replaced. Reasons for a refusal must fit on one line, so they are
// searched for CR and LF.
class CheckedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs at once apart. Tests within one process share the path, so
        // each relies on the TearDown before it.
        folder_ =
            fs::temp_directory_path() / ("checked-file-" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder_);
        std::ofstream(folder_ / "plain") << "old text";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string at(const char* name) const { return (folder_ / name).string(); }
    std::string contents(const char* name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder_;
};

TEST_F(CheckedFileTest, DevicesFoldersAndFilesWithOtherNamesAreRefused) {
    // From here both names lead to the same file, so a write let through by "other-name" would
    // show up in "plain".
    ASSERT_TRUE(::CreateHardLinkW((folder_ / "other-name").wstring().c_str(),
                                  (folder_ / "plain").wstring().c_str(), nullptr));
    fs::create_directory(folder_ / "folder");
    const struct {
        std::string path;
        Access access;
        // As the loop reads it: null means the open must succeed, empty means refused for whatever
        // reason, and other text is the exact reason expected.
        const char* why; // empty: opened
    } cases[] = {
        {"NUL", Access::Read, "it is not a plain file"},
        {"NUL", Access::Write, "it is not a plain file"},
        {at("folder"), Access::Read, ""},
        {at("other-name"), Access::Write, "it has other names (hard links)"},
        {at("other-name"), Access::Read, nullptr},
        {at("plain"), Access::CreateNew, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " access " + std::to_string(static_cast<int>(c.access)));
        const device::windows::OpenResult opened = OpenCheckedFile(c.path, c.access);
        if (c.why == nullptr) {
            EXPECT_GE(opened.descriptor, 0) << opened.why;
        } else {
            EXPECT_LT(opened.descriptor, 0);
            EXPECT_FALSE(opened.why.empty());
            if (*c.why)
                EXPECT_EQ(opened.why, c.why);
            EXPECT_EQ(opened.why.find_first_of("\r\n"), std::string::npos) << opened.why;
        }
        if (opened.descriptor >= 0)
            ::_close(opened.descriptor);
    }
    EXPECT_EQ(contents("plain"), "old text") << "a refused write changes nothing";
}

TEST_F(CheckedFileTest, AMissingFileIsToldApartForReading) {
    const device::windows::OpenResult opened = OpenCheckedFile(at("none"), Access::Read);
    EXPECT_LT(opened.descriptor, 0);
    EXPECT_TRUE(opened.missing);
    const device::windows::OpenResult written = OpenCheckedFile(at("plain"), Access::Write);
    EXPECT_FALSE(written.missing);
    ASSERT_GE(written.descriptor, 0) << written.why;
    ::_close(written.descriptor);
}

TEST_F(CheckedFileTest, WritingEmptiesThePlainFileAndKeepsLineEndsAsTheyAre) {
    const device::windows::OpenResult opened = OpenCheckedFile(at("plain"), Access::Write);
    ASSERT_GE(opened.descriptor, 0) << opened.why;
    // The count is 3 even in text mode, which leaves added CRs out of it; only the binary read
    // below would show "a\r\nb".
    ASSERT_EQ(::_write(opened.descriptor, "a\nb", 3), 3);
    EXPECT_TRUE(device::windows::SyncFile(opened.descriptor));
    ::_close(opened.descriptor);
    // Without emptying, the tail of "old text" would remain: "a\nb text".
    EXPECT_EQ(contents("plain"), "a\nb");
}

TEST_F(CheckedFileTest, ANameIsReplacedWholeAndAFailureIsTheSystemsSentence) {
    std::ofstream(folder_ / "new") << "new text";
    EXPECT_EQ(device::windows::ReplaceName(at("new"), at("plain")), "");
    EXPECT_EQ(contents("plain"), "new text");
    EXPECT_FALSE(fs::exists(folder_ / "new"));
    const std::string failure = device::windows::ReplaceName(at("none"), at("plain"));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(failure.find_first_of("\r\n"), std::string::npos) << failure;
}

} // namespace
