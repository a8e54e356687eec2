// The files a user names, on Windows' own file calls: what is refused, what is written, and the
// locks that tell a save in progress from one that was killed.
#include "files/FileLock.h"
#include "files/UserFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <windows.h>

namespace fs = std::filesystem;
using files::FileError;
using files::Refusal;

namespace {

class UserFilesOnWindows : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("user-files-" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder_);
        put("plain.json", "{\"old\": 1}\n");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path at(const std::string& name) const { return folder_ / name; }
    void put(const std::string& name, const std::string& text) const {
        std::ofstream(at(name), std::ios::binary) << text;
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // What a call refused with; Refusal::SystemError with "opened" when it did not refuse.
    static std::pair<Refusal, std::string> refusalOf(const std::function<void()>& call) {
        try {
            call();
        } catch (const FileError& error) {
            return {error.refusal(), error.what()};
        }
        return {Refusal::SystemError, "opened"};
    }
    fs::path folder_;
};

TEST_F(UserFilesOnWindows, DevicesFoldersOtherNamesAndMissingFoldersAreRefusedByEveryUse) {
    ASSERT_TRUE(
        ::CreateHardLinkW(at("other-name.json").c_str(), at("plain.json").c_str(), nullptr));
    fs::create_directory(at("folder"));
    const files::ReadLimit limit{1000};
    const std::function<void(const fs::path&)> uses[] = {
        [&](const fs::path& path) { files::ReadUserFile(path, limit); },
        [](const fs::path& path) { files::CheckOutput(path); },
        [](const fs::path& path) { files::WriteWholeFile(path, "new"); },
        [](const fs::path& path) { files::OutputStream(path).open(); },
    };
    const struct {
        fs::path path;
        Refusal refusal;
    } cases[] = {
        {"NUL", Refusal::NotPlainFile},
        {at("folder"), Refusal::NotPlainFile},
        {at("other-name.json"), Refusal::OtherNames},
        {at("missing") / "out.json", Refusal::Missing},
    };
    for (std::size_t use = 0; use < std::size(uses); ++use) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path.string() + ", use " + std::to_string(use));
            const auto [refusal, message] = refusalOf([&] { uses[use](c.path); });
            EXPECT_EQ(refusal, c.refusal) << message;
            const std::string prefix =
                (use == 0 ? "Cannot read " : "Cannot write ") + c.path.string() + ": ";
            EXPECT_TRUE(message.starts_with(prefix)) << message;
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        }
    }
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n") << "a refusal changes nothing";
}

TEST_F(UserFilesOnWindows, ReadsAreBoundedAndAFileOfAnotherKindIsKeptUnlessForced) {
    EXPECT_EQ(files::ReadUserFile(at("plain.json"), {11}), "{\"old\": 1}\n");
    EXPECT_EQ(refusalOf([&] { files::ReadUserFile(at("plain.json"), {10}); }).first,
              Refusal::TooLarge);
    EXPECT_FALSE(files::ReadUserFileIfPresent(at("none.json"), {10}));

    const files::WriteOptions vcd{.kind = files::FileKind::Vcd};
    EXPECT_EQ(refusalOf([&] { files::WriteWholeFile(at("plain.json"), "$date", vcd); }).first,
              Refusal::OtherKind);
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n");
    files::WriteWholeFile(at("plain.json"), "$date\n",
                          {.kind = files::FileKind::Vcd, .force = true});
    EXPECT_EQ(contents("plain.json"), "$date\n") << "bytes as given, no CR added";
}

TEST_F(UserFilesOnWindows, ASaveReplacesTheFileAndTakesAwayOnlyTheLeftoversNoOneHolds) {
    put(".plain.json.new-killed", "left by a killed save");
    put(".plain.json.new-running", "a save in progress");
    const std::optional<files::FileLock> running =
        files::FileLock::tryTake(at(".plain.json.new-running"));
    ASSERT_TRUE(running);

    files::WriteWholeFile(at("plain.json"), "{\"new\": 2}\n");

    EXPECT_EQ(contents("plain.json"), "{\"new\": 2}\n");
    EXPECT_FALSE(fs::exists(at(".plain.json.new-killed")));
    EXPECT_EQ(contents(".plain.json.new-running"), "a save in progress");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".plain.json.new-running", "plain.json"}));
}

TEST_F(UserFilesOnWindows, ALockIsHeldOnceUntilDropped) {
    std::optional<files::FileLock> first = files::FileLock::tryTake(at("state.lock"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(files::FileLock::tryTake(at("state.lock")));
    first.reset();
    EXPECT_TRUE(files::FileLock::tryTake(at("state.lock")));
}

TEST_F(UserFilesOnWindows, AStreamTouchesNothingUntilOpenedThenEmptiesAndWritesBytes) {
    files::OutputStream stream(at("plain.json"));
    stream.check();
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n");
    stream.open();
    EXPECT_EQ(contents("plain.json"), "");
    EXPECT_TRUE(stream.write("a\nb\n"));
    EXPECT_TRUE(stream.sync());
    EXPECT_TRUE(stream.close()) << stream.error();
    EXPECT_EQ(contents("plain.json"), "a\nb\n");
}

} // namespace
