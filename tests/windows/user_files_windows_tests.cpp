// The files a user names, on Windows' own file calls: what is refused, what is written, and the
// locks that tell a save in progress from one that was killed.
#include "files/FileLock.h"
#include "files/FileSystem.h"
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

// Exercises the files layer on a real temporary folder: reads, whole-file writes, streams, renames
// and locks. SetUp writes "plain.json" with a known 11-byte text, and the tests compare its bytes
// after each refusal or success. Calls that refuse do so by throwing FileError, which refusalOf
// turns into a value to compare, while Folder reports through a SystemFailure and FileLock through
// an empty optional. Files are written and read in binary here, so a stray CR would show.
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
        // Only FileError is turned into a value; another exception passes through and fails the
        // test. The "opened" result can't pass for a refusal in the table test, since it lacks the
        // "Cannot read" or "Cannot write" prefix.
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
    // The link gives "plain.json" a second name, so a write wrongly let through "other-name.json"
    // would change the contents compared at the end.
    ASSERT_TRUE(
        ::CreateHardLinkW(at("other-name.json").c_str(), at("plain.json").c_str(), nullptr));
    fs::create_directory(at("folder"));
    const files::ReadLimit limit{1000};
    // Each use is tried on each path: 5 uses by 7 paths make 35 refusals. A new way of opening a
    // user's file belongs in this table, so that it meets the same rules.
    const struct {
        const char* how;
        bool reads;
        std::function<void(const fs::path&)> use;
    } uses[] = {
        {"whole file", true, [&](const fs::path& path) { files::ReadUserFile(path, limit); }},
        {"read as it goes", true,
         [](const fs::path& path) { std::fclose(files::OpenUserFileToRead(path)); }},
        {"check", false, [](const fs::path& path) { files::CheckOutput(path); }},
        {"whole file", false, [](const fs::path& path) { files::WriteWholeFile(path, "new"); }},
        {"stream", false, [](const fs::path& path) { files::OutputStream(path).open(); }},
    };
    // Device names count as devices inside a folder and with an extension too, hence "NUL" and
    // "com1.json" under the test's folder. The last path lacks its parent folder, so even the
    // writing uses must report Missing.
    const struct {
        fs::path path;
        Refusal refusal;
        const char* why; // the whole text after the path; any when empty
    } cases[] = {
        {"NUL", Refusal::NotPlainFile, "it is not a plain file"},
        {"CON", Refusal::NotPlainFile, "it is not a plain file"},
        {at("NUL"), Refusal::NotPlainFile, "it is not a plain file"},
        {at("com1.json"), Refusal::NotPlainFile, "it is not a plain file"},
        {at("folder"), Refusal::NotPlainFile, "it is not a plain file"},
        {at("other-name.json"), Refusal::OtherNames, "it has other names (hard links)"},
        {at("missing") / "out.json", Refusal::Missing, ""},
    };
    for (const auto& use : uses) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path.string() + ", " + (use.reads ? "reading " : "writing ") + use.how);
            const auto [refusal, message] = refusalOf([&] { use.use(c.path); });
            EXPECT_EQ(refusal, c.refusal) << message;
            const std::string prefix =
                (use.reads ? "Cannot read " : "Cannot write ") + c.path.string() + ": ";
            EXPECT_TRUE(message.starts_with(prefix)) << message;
            if (*c.why) {
                EXPECT_EQ(message, prefix + c.why);
            }
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        }
        // Only reading refuses a name that isn't there yet; for the writing uses that is an
        // ordinary new file, so they are left out.
        if (use.reads) {
            const auto [refusal, message] = refusalOf([&] { use.use(at("none.json")); });
            EXPECT_EQ(refusal, Refusal::Missing) << use.how << ": " << message;
        }
    }
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n") << "a refusal changes nothing";
}

TEST_F(UserFilesOnWindows, ANewFileIsOnlyANewNameAndAFailedRenameSaysTheSystemsSentence) {
    files::SystemFailure failure;
    const std::optional<files::Folder> folder = files::Folder::reach(folder_, failure);
    ASSERT_TRUE(folder) << failure.text;
    // The name is taken, so createNew has to fail and leave the existing text alone, unlike rename
    // below, which replaces it.
    EXPECT_FALSE(folder->createNew("plain.json", 0666, failure).isOpen());
    EXPECT_FALSE(failure.text.empty());
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n");

    put("new.json", "{\"new\": 2}\n");
    EXPECT_TRUE(folder->rename("new.json", "plain.json", failure)) << failure.text;
    EXPECT_EQ(contents("plain.json"), "{\"new\": 2}\n");
    EXPECT_FALSE(fs::exists(at("new.json")));
    // Cleared so that the flag and text checked next can only come from this rename, not from the
    // failed createNew.
    failure = {};
    EXPECT_FALSE(folder->rename("none.json", "plain.json", failure));
    EXPECT_TRUE(failure.missing);
    EXPECT_FALSE(failure.text.empty());
    EXPECT_EQ(failure.text.find_first_of("\r\n"), std::string::npos) << failure.text;
}

TEST_F(UserFilesOnWindows, ReadsAreBoundedAndAFileOfAnotherKindIsKeptUnlessForced) {
    // The limit is inclusive: the text is 11 bytes with its line end, so a limit of 11 reads it
    // and 10 is TooLarge.
    EXPECT_EQ(files::ReadUserFile(at("plain.json"), {11}), "{\"old\": 1}\n");
    EXPECT_EQ(refusalOf([&] { files::ReadUserFile(at("plain.json"), {10}); }).first,
              Refusal::TooLarge);
    // Absence is an empty result here, where ReadUserFile would throw Missing.
    EXPECT_FALSE(files::ReadUserFileIfPresent(at("none.json"), {10}));

    const files::WriteOptions vcd{.kind = files::FileKind::Vcd};
    // The file holds JSON and the write is declared Vcd, so it is refused before a byte changes;
    // the same write with force goes through below.
    EXPECT_EQ(refusalOf([&] { files::WriteWholeFile(at("plain.json"), "$date", vcd); }).first,
              Refusal::OtherKind);
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n");
    files::WriteWholeFile(at("plain.json"), "$date\n",
                          {.kind = files::FileKind::Vcd, .force = true});
    EXPECT_EQ(contents("plain.json"), "$date\n") << "bytes as given, no CR added";
}

TEST_F(UserFilesOnWindows, ASaveReplacesTheFileAndTakesAwayOnlyTheLeftoversNoOneHolds) {
    // Both names follow the pattern of a save's temporary file for "plain.json". Only the lock
    // taken next tells them apart.
    put(".plain.json.new-killed", "left by a killed save");
    put(".plain.json.new-running", "a save in progress");
    // Has to stay in scope past the save: dropping it would make this file a leftover as well, and
    // the save would take it away.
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
    // The whole listing is compared, so the save's own temporary file must be gone too.
    EXPECT_EQ(left, (std::vector<std::string>{".plain.json.new-running", "plain.json"}));
}

TEST_F(UserFilesOnWindows, ALockIsHeldOnceUntilDropped) {
    std::optional<files::FileLock> first = files::FileLock::tryTake(at("state.lock"));
    ASSERT_TRUE(first);
    // A second take fails even within the same process, so the lock belongs to its holder and not
    // to the process.
    EXPECT_FALSE(files::FileLock::tryTake(at("state.lock")));
    first.reset();
    EXPECT_TRUE(files::FileLock::tryTake(at("state.lock")));
}

TEST_F(UserFilesOnWindows, AFileHandedToStdioIsWrittenAndReadAsBytes) {
    // Keeps the first 2 bytes, {", and writing starts at offset 0: the LF replaces the brace and
    // the quote stays, giving "\n\"".
    files::OutputStream stream(at("plain.json"), {.keepBytes = 2});
    stream.open();
    std::FILE* written = stream.handOverToStdio();
    ASSERT_NE(written, nullptr);
    EXPECT_GE(std::fputs("\n", written), 0) << "binary: no CR before it";
    EXPECT_EQ(std::fclose(written), 0);
    EXPECT_EQ(contents("plain.json"), "\n\"")
        << "cut to the bytes kept, written over from the start";

    std::FILE* read = files::OpenUserFileToRead(at("plain.json"));
    ASSERT_NE(read, nullptr);
    char text[4] = {};
    // Asks for 4 bytes to show that the file ends after 2; the zeroed rest of the buffer ends the
    // string for the comparison below.
    EXPECT_EQ(std::fread(text, 1, sizeof text, read), 2u);
    EXPECT_STREQ(text, "\n\"");
    std::fclose(read);
}

TEST_F(UserFilesOnWindows, AStreamTouchesNothingUntilOpenedThenEmptiesAndWritesBytes) {
    files::OutputStream stream(at("plain.json"));
    stream.check();
    EXPECT_EQ(contents("plain.json"), "{\"old\": 1}\n");
    stream.open();
    // Opening alone empties the file, before the first write, so whatever must be refused has to
    // be refused by check() or open().
    EXPECT_EQ(contents("plain.json"), "");
    EXPECT_TRUE(stream.write("a\nb\n"));
    EXPECT_TRUE(stream.sync());
    EXPECT_TRUE(stream.close()) << stream.error();
    EXPECT_EQ(contents("plain.json"), "a\nb\n");
}

} // namespace
