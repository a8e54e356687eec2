/*
 * Runs the file functions against real files, links, pipes and folders and checks the refusal, its
 * text and what is left on disk. Writers and Readers list the ways in, so one loop can hold each
 * of them to the same refusals. RefusalOf turns a thrown FileError into a value to compare. Steps
 * that change limits or identity run in a forked child and report back through its exit status.
 * Cases that need root are skipped or left out without it.
 */
#include "files/FilesFixture.h"

#include "files/UserFiles.h"

#include <csignal>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using files::FileError;
using files::FileKind;
using files::Refusal;
using namespace files_test;

namespace {

// The effective user counts here, since that is what the kernel checks when a test gives a file
// away or makes a device node.
bool IsRoot() {
    return ::geteuid() == 0;
}

// A user with no account at all.
constexpr uid_t kThirdUser = 65533;

// Every way of writing a file, so that each refusal is checked on all of them.
const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>>&
Writers() {
    // The table is static, so the reference handed out stays valid and the list is built once.
    static const std::vector<
        std::pair<const char*, std::function<void(const std::filesystem::path&)>>>
        writers = {
            {"check", [](const auto& path) { files::CheckOutput(path); }},
            {"whole file", [](const auto& path) { files::WriteWholeFile(path, "new"); }},
            {"stream",
             [](const auto& path) {
                 // What write and close return is not looked at here, because a refusal arrives as
                 // an exception.
                 files::OutputStream stream(path);
                 stream.open();
                 stream.write("new");
                 stream.close();
             }},
        };
    return writers;
}

// Every way of reading one, likewise.
const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>>&
Readers() {
    // The limit of 64 bytes is above the size of the files these loops read, so size does not get
    // in the way of the refusal under test. The stream reader closes its handle at once, as
    // opening is the step being checked.
    static const std::vector<
        std::pair<const char*, std::function<void(const std::filesystem::path&)>>>
        readers = {
            {"whole file", [](const auto& path) { files::ReadUserFile(path, {64}); }},
            {"stream", [](const auto& path) { std::fclose(files::OpenUserFileToRead(path)); }},
        };
    return readers;
}

// Other exception types pass through and fail the test. When nothing is thrown, message keeps the
// text of an earlier attempt, so the returned value has to be compared along with it.
std::optional<Refusal> RefusalOf(const std::function<void()>& attempt, std::string& message) {
    try {
        attempt();
    } catch (const FileError& error) {
        message = error.what();
        return error.refusal();
    }
    return std::nullopt;
}

// The second field ends up in the refusal for size: "it is larger than a test file can be".
constexpr files::ReadLimit kLimit{64, "a test file"};

} // namespace

// ---- One set of refusals, for reading and writing ----

TEST(UserFiles, NamesThatAreNotAPlainFileOfOnesOwnAreRefusedAndLeftAlone) {
    ScratchFolder folder;
    // The links below lead to this file, so its text at the end tells whether a write got through
    // one of them.
    const auto target = folder / "target";
    PutFile(target, "kept");
    std::filesystem::create_symlink(target, folder / "link");
    // A hard link makes both names equal, so target itself now counts as having other names too.
    // That is why it is read back with FileText below.
    std::filesystem::create_hard_link(target, folder / "second-name");
    // A plain blocking open of a FIFO waits for the other end. Nobody opens it here, so a reader
    // or writer that did not look first would hang the test.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");
    struct Case {
        std::string name;
        Refusal refusal;
        std::string text;
    };
    // For a missing folder on the way, the text names the folder that was not found and not the
    // file asked for.
    std::vector<Case> cases = {
        {"link", Refusal::SymbolicLink, "it is a symbolic link"},
        {"second-name", Refusal::OtherNames, "it has other names (hard links)"},
        {"fifo", Refusal::NotPlainFile, "it is not a plain file"},
        {"folder", Refusal::NotPlainFile, "it is not a plain file"},
        {"folder/", Refusal::NotPlainFile, "it is not a plain file"},
        {"no-folder/file", Refusal::Missing,
         (folder / "no-folder").string() + ": No such file or directory"},
    };
    // Making a device node needs root, so without it the remaining cases still run.
    if (IsRoot()) {
        ASSERT_EQ(::mknod((folder / "device").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
        cases.push_back({"device", Refusal::NotPlainFile, "it is not a plain file"});
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The path is joined as text, so that "folder/" keeps its slash and the expected message
        // repeats the name exactly as it was passed.
        const auto path = folder.path().string() + "/" + each.name;
        std::string message;
        for (const auto& [how, read] : Readers()) {
            SCOPED_TRACE(how);
            EXPECT_EQ(RefusalOf([&] { read(path); }, message), each.refusal);
            EXPECT_EQ(message, "Cannot read " + path + ": " + each.text);
        }
        for (const auto& [how, write] : Writers()) {
            SCOPED_TRACE(how);
            EXPECT_EQ(RefusalOf([&] { write(path); }, message), each.refusal);
            EXPECT_EQ(message, "Cannot write " + path + ": " + each.text);
        }
    }
    // Looked at after the whole loop: the link's target is unchanged, the pipe was not replaced by
    // a plain file, and the missing folder was not made on the way.
    EXPECT_EQ(FileText(target), "kept");
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
    EXPECT_FALSE(std::filesystem::exists(folder / "no-folder"));
}

TEST(UserFiles, ReadsAreBoundedByTheSizeTheCallerGives) {
    ScratchFolder folder;
    // The bound is inclusive: 64 bytes are read whole and 65 are refused.
    PutFile(folder / "fits", std::string(kLimit.maxBytes, 'a'));
    PutFile(folder / "large", std::string(kLimit.maxBytes + 1, 'a'));
    EXPECT_EQ(files::ReadUserFile(folder / "fits", kLimit), std::string(kLimit.maxBytes, 'a'));
    std::string message;
    EXPECT_EQ(RefusalOf([&] { files::ReadUserFile(folder / "large", kLimit); }, message),
              Refusal::TooLarge);
    EXPECT_EQ(message, "Cannot read " + (folder / "large").string() +
                           ": it is larger than a test file can be");
    // With this call a missing file is an empty result, where ReadUserFile reports
    // Refusal::Missing.
    EXPECT_EQ(files::ReadUserFileIfPresent(folder / "missing", kLimit), std::nullopt);
}

TEST(UserFiles, AnotherUsersFileIsReadButNotWrittenExceptByRootKeepingItsOwnerAndMode) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root, to give a file to another user";
    ScratchFolder folder;
    const auto theirs = folder / "theirs.json";
    PutFile(theirs, "{\"old\":1}");
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);

    EXPECT_EQ(files::ReadUserFile(theirs, kLimit), "{\"old\":1}");
    // Being root is not enough without the option: each writer still refuses, and the text below
    // shows that none of them emptied the file first.
    for (const auto& [how, write] : Writers()) {
        SCOPED_TRACE(how);
        std::string message;
        EXPECT_EQ(RefusalOf([&] { write(theirs); }, message), Refusal::OthersFile);
        EXPECT_EQ(message, "Cannot write " + theirs.string() + ": it belongs to another user");
    }
    EXPECT_EQ(FileText(theirs), "{\"old\":1}");

    // The option lifts the refusal for root. The owner, group and mode checked next must survive,
    // though a file newly made by root would belong to root.
    files::WriteWholeFile(theirs, "{\"new\":2}", {.rootMayRewriteOthersFile = true});
    EXPECT_EQ(FileText(theirs), "{\"new\":2}");
    struct stat status {};
    ASSERT_EQ(::stat(theirs.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOtherUser);
    EXPECT_EQ(status.st_gid, kOtherGroup);
    // The mask keeps the permission bits and drops the file type, which st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // A third user, not root, is still refused, option or not, even where the mode lets it write.
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    // The scratch folder starts out closed to others. Without this the third user could not reach
    // the file, and the attempt would fail for another reason than the owner.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const int child = InChild([&] {
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups. Exit codes: 0 refused as expected, 1 the write went through,
        // 2 refused for another reason, 3 the identity could not be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kThirdUser) != 0 || ::setuid(kThirdUser) != 0)
            return 3;
        try {
            files::WriteWholeFile(theirs, "x", {.rootMayRewriteOthersFile = true});
        } catch (const FileError& error) {
            return error.refusal() == Refusal::OthersFile ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(FileText(theirs), "{\"new\":2}");
}

// ---- The path walked a folder at a time ----

TEST(UserFiles, ALinkOnTheWayIsFollowedOnlyWhenNoOneElseCouldHavePutItThere) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root, to give a link to another user";
    ScratchFolder scratch;
    // Where a planted link leads: a folder of the test's own, standing in for /etc.
    const auto guarded = scratch / "guarded";
    std::filesystem::create_directory(guarded);
    PutFile(guarded / "sectest.conf", "root's own");
    // folderMode belongs to the folder that holds the link, not to the one it leads to. The text
    // in why follows the link's path in the message and is empty for the link that is followed.
    struct Case {
        const char* name;
        std::uint32_t folderMode;
        uid_t linkOwner;
        bool followed;
        const char* why;
    };
    // A link is followed when it is ours and no one else may write its folder. The sticky bit does
    // not make a shared folder acceptable, and where both conditions fail the message names the
    // link's owner.
    const Case cases[] = {
        {"their link in a folder of ours", 0755, kOtherUser, false,
         "is a symbolic link of another user"},
        {"our link in a group-writable folder", 0775, 0, false,
         "is a symbolic link in a folder others may write"},
        {"our link in a sticky shared folder", 01777, 0, false,
         "is a symbolic link in a folder others may write"},
        {"their link in a shared folder", 01777, kOtherUser, false,
         "is a symbolic link of another user"},
        {"our link in a folder of ours", 0755, 0, true, ""},
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets a folder of its own, shared0 to shared4, so no mode or link carries over
        // from the case before.
        const auto shared = scratch / ("shared" + std::to_string(index++));
        std::filesystem::create_directory(shared);
        // The mode is set separately, since the umask would take the group and other write bits
        // away when the folder is made.
        ASSERT_EQ(::chmod(shared.c_str(), each.folderMode), 0);
        // A relative link, as a member's `ln -s ../guarded runs` makes it.
        std::filesystem::create_symlink("../guarded", shared / "runs");
        // lchown changes the link itself. chown would follow it and give the guarded folder away
        // instead.
        ASSERT_EQ(::lchown((shared / "runs").c_str(), each.linkOwner, each.linkOwner), 0);
        const auto through = shared / "runs" / "sectest.conf";
        // This name does not exist yet, so writing to it tests creation through the link, while
        // the other name tests replacement.
        const auto fresh = shared / "runs" / "fresh.pcap";
        if (each.followed) {
            EXPECT_EQ(files::ReadUserFile(through, kLimit), "root's own");
            files::WriteWholeFile(fresh, "ours");
            EXPECT_EQ(FileText(guarded / "fresh.pcap"), "ours");
            // Removed again so that the listing at the end finds just the file that was there from
            // the start.
            std::filesystem::remove(guarded / "fresh.pcap");
            continue;
        }
        // The message names the link on the way and not the file at its end, so the reader can see
        // which step was refused.
        const std::string expected = (shared / "runs").string() + " " + each.why;
        std::string message;
        EXPECT_EQ(RefusalOf([&] { files::ReadUserFile(through, kLimit); }, message),
                  Refusal::PlantedLink);
        EXPECT_EQ(message, "Cannot read " + through.string() + ": " + expected);
        for (const auto& target : {through, fresh})
            for (const auto& [how, write] : Writers()) {
                SCOPED_TRACE(how);
                EXPECT_EQ(RefusalOf([&] { write(target); }, message), Refusal::PlantedLink);
                EXPECT_EQ(message, "Cannot write " + target.string() + ": " + expected);
            }
    }
    EXPECT_EQ(FileText(guarded / "sectest.conf"), "root's own");
    // The folder is listed rather than checked for fresh.pcap alone, so a temporary file left by a
    // refused write would show as well.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(guarded))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"sectest.conf"}) << "nothing was created there";
}

TEST(UserFiles, LinksOfOnesOwnAreFollowedWhereverTheyLead) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "a" / "b");
    std::filesystem::create_symlink(scratch / "a", scratch / "absolute");
    std::filesystem::create_symlink("a/b", scratch / "relative");
    // The ".." applies to where the link leads: relative is a/b, so up is a, and up/b is a/b
    // again. Cancelling "relative/.." as text would give the scratch folder, which has no b.
    std::filesystem::create_symlink("relative/..", scratch / "up");
    for (const char* via : {"absolute/b", "relative", "up/b", "a/./b/../b"}) {
        SCOPED_TRACE(via);
        // The text written is the route itself, so what is read back must come from this round and
        // not from an earlier one.
        files::WriteWholeFile(scratch.path() / via / "out.json", via);
        EXPECT_EQ(FileText(scratch / "a" / "b" / "out.json"), via);
        EXPECT_EQ(files::ReadUserFile(scratch.path() / via / "out.json", kLimit), via);
    }
}

// ---- Writing that leaves the old file or a whole new one ----

TEST(UserFiles, AWholeFileKilledWhileSavingIsTheOldOrTheNewAndItsLeftoversGoWithTheNextSave) {
    ScratchFolder folder;
    const auto file = folder / "state.json";
    // Both texts are 1 MiB, large enough that a kill can land in the middle of a save. They have
    // the same length and differ in their letter, so a mixture is found by comparing contents and
    // not by size.
    const std::string first(1 << 20, 'A'), second(1 << 20, 'B');
    files::WriteWholeFile(file, first);
    // Set once before the kills. The check at the end expects this mode to have come through each
    // replacement since.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // The waits grow from 2 ms to 17 ms in steps of 3, so the kills fall at different points of a
    // save.
    for (int round = 0; round < 6; ++round) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            // The child has no way out of this loop by itself, and so it never returns into the
            // test runner. The parent's SIGKILL ends it and leaves it no chance to clean up.
            for (int save = 0;; ++save)
                files::WriteWholeFile(file, save % 2 ? first : second);
        }
        ::usleep(2000 + round * 3000);
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        // The child has been waited for by now, so nothing is writing while the file is read.
        const std::string text = FileText(file);
        EXPECT_TRUE(text == first || text == second) << "round " << round << ": " << text.size();
    }
    // A temporary that a concurrent save still holds stays; the ones the kills left go.
    const auto held = folder / ".state.json.new-held";
    PutFile(held, "being written");
    // flock belongs to the open file, so an attempt through another open conflicts with this one
    // even inside the same process. The descriptor stays open until the folder has been listed.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    files::WriteWholeFile(file, "{}");
    EXPECT_EQ(FileText(file), "{}");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".state.json.new-held", "state.json"}));
    ::close(holder);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the replaced file's mode is kept";
}

TEST(UserFiles, WriteErrorsAreReportedAndAFailedWholeFileKeepsTheOldOne) {
    ScratchFolder folder;
    PutFile(folder / "whole.json", "old");
    PutFile(folder / "stream.csv", "a,b\n");
    // A file size limit makes every write beyond it fail, as a full disk does.
    const int child = InChild([&] {
        // By default this signal ends the process. Ignored, it lets the write fail with "File too
        // large", which can then be reported.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is 4096 bytes: the whole file of 10000 cannot fit, while the stream's first
        // 4000 bytes can.
        const rlimit small{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            return 10;
        // Each check sets a bit of its own, so one exit status can tell several failures apart.
        int outcome = 0;
        try {
            files::WriteWholeFile(folder / "whole.json", std::string(10000, 'x'));
            outcome |= 1;
        } catch (const FileError& error) {
            if (std::string(error.what()) !=
                "Cannot write " + (folder / "whole.json").string() + ": File too large")
                outcome |= 2;
        }
        files::OutputStream stream(folder / "stream.csv", {.kind = FileKind::Csv});
        stream.open();
        if (!stream.write(std::string(4000, 'y')) || stream.failed())
            outcome |= 4;
        // The second block would end at byte 8000 and fails. The short write after it must fail
        // too: a stream that has failed does not start again.
        if (stream.write(std::string(4000, 'z')) || stream.write("more"))
            outcome |= 8;
        // close reports the failure once more, and error still holds its text, so a caller that
        // looks only at the end learns of it.
        if (stream.close() || stream.error() != "Cannot write " + (folder / "stream.csv").string() +
                                                    ": File too large")
            outcome |= 16;
        return outcome;
    });
    EXPECT_EQ(child, 0) << "bits: 1 saved, 2 wrong text, 4 first write, 8 later writes, 16 close";
    EXPECT_EQ(FileText(folder / "whole.json"), "old");
    // Just the first 4000 bytes are compared, since up to 96 bytes of the failed block may still
    // have fitted under the limit.
    EXPECT_EQ(FileText(folder / "stream.csv").substr(0, 4000), std::string(4000, 'y'))
        << "what was written before the failure stays readable";
}

TEST(UserFiles, AStreamCreatesAndEmptiesNothingUntilItIsOpened) {
    ScratchFolder folder;
    PutFile(folder / "keep.vcd", "$date old $end\n");
    files::OutputStream existing(folder / "keep.vcd", {.kind = FileKind::Vcd});
    files::OutputStream fresh(folder / "new.vcd", {.kind = FileKind::Vcd});
    // check looks for refusals without opening, so the old text must still be there and the new
    // name must still be absent.
    existing.check();
    fresh.check();
    EXPECT_EQ(FileText(folder / "keep.vcd"), "$date old $end\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "new.vcd"));
    EXPECT_FALSE(existing.isOpen());
    EXPECT_FALSE(existing.write("x")) << "nothing is written before open";

    // A second stream on the same path does the opening, as existing stays unopened to the end of
    // the test.
    files::OutputStream reopened(folder / "keep.vcd", {.kind = FileKind::Vcd});
    reopened.open();
    fresh.open();
    EXPECT_EQ(FileText(folder / "keep.vcd"), "") << "emptied once opened";
    EXPECT_TRUE(reopened.write("$version new $end\n") && reopened.close());
    EXPECT_TRUE(fresh.write("$timescale 1 us $end\n") && fresh.sync() && fresh.close());
    EXPECT_EQ(FileText(folder / "keep.vcd"), "$version new $end\n");
    EXPECT_EQ(FileText(folder / "new.vcd"), "$timescale 1 us $end\n");
}

TEST(UserFiles, AFileIsHandedToStdioToBeWrittenOrReadAsItGoes) {
    ScratchFolder folder;
    const auto file = folder / "run.pcap";
    PutFile(file, std::string(100, 'x'));
    // Of the 100 bytes the first 4 are kept, and writing starts at the beginning: "new" over
    // "xxxx" leaves "newx".
    files::OutputStream stream(file, {.keepBytes = 4});
    stream.open();
    // From here the caller owns the stdio stream and must close it.
    std::FILE* written = stream.handOverToStdio();
    ASSERT_NE(written, nullptr);
    EXPECT_FALSE(stream.isOpen()) << "the stdio stream holds the file now";
    EXPECT_GE(std::fputs("new", written), 0);
    // The text may sit in the stdio buffer until fclose, so the file is read back after it.
    EXPECT_EQ(std::fclose(written), 0);
    EXPECT_EQ(FileText(file), "newx") << "cut to the bytes kept, then written over from the start";

    std::FILE* read = files::OpenUserFileToRead(file);
    ASSERT_NE(read, nullptr);
    // The buffer starts as zeros, so the 4 bytes read are already terminated for the comparison as
    // a string.
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, read), 4u);
    EXPECT_STREQ(text, "newx");
    std::fclose(read);
    std::string message;
    EXPECT_EQ(RefusalOf([&] { files::OpenUserFileToRead(folder / "none"); }, message),
              Refusal::Missing);
    EXPECT_EQ(message, "Cannot read " + (folder / "none").string() + ": No such file or directory");
}

// ---- The kind check ----

TEST(UserFiles, AFileOfAnotherKindIsKeptUnlessForced) {
    // The length is given because the bytes contain a zero, at which a plain C string would end
    // after 5 of the 8.
    const std::string capture = std::string("\xD4\xC3\xB2\xA1\x02\x00\x04\x00", 8);
    const std::string nanosecondCapture = std::string("\x4D\x3C\xB2\xA1", 4);
    // No value in found means text of no known kind, while an empty file is reported as
    // FileKind::Any.
    struct Case {
        const char* what;
        std::string content;
        std::optional<FileKind> found;
    };
    const Case contents[] = {
        {"capture", capture, FileKind::Capture},
        {"capture in nanoseconds", nanosecondCapture, FileKind::Capture},
        {"VCD", "$date\n  today\n$end\n", FileKind::Vcd},
        {"JSON object", "  {\"a\": 1}", FileKind::Json},
        {"JSON Lines", "{\"t\":0}\n{\"t\":1}\n", FileKind::Json},
        {"CSV", "time,dio0\n0,FF\n", FileKind::Csv},
        {"plain text", "notes about the board\n", std::nullopt},
        {"empty", "", FileKind::Any},
    };
    const std::pair<FileKind, const char*> kinds[] = {{FileKind::Capture, "a capture"},
                                                      {FileKind::Vcd, "a VCD recording"},
                                                      {FileKind::Json, "JSON"},
                                                      {FileKind::Csv, "CSV"}};
    ScratchFolder folder;
    const auto file = folder / "out";
    for (const Case& each : contents) {
        EXPECT_EQ(files::KindOfContent(each.content), each.found) << each.what;
        for (const auto& [kind, kindName] : kinds) {
            SCOPED_TRACE(std::string(each.what) + " written as " + kindName);
            // Written again for each pair, because the pair before has left "new" or "forced" in
            // the file.
            PutFile(file, each.content);
            // An empty file may be written as any of the kinds, as there is nothing in it to lose.
            const bool same = each.content.empty() || each.found == kind;
            std::string message;
            const auto refusal =
                RefusalOf([&] { files::WriteWholeFile(file, "new", {.kind = kind}); }, message);
            if (same) {
                EXPECT_EQ(refusal, std::nullopt) << message;
                EXPECT_EQ(FileText(file), "new");
                continue;
            }
            EXPECT_EQ(refusal, Refusal::OtherKind);
            EXPECT_EQ(message, "Cannot write " + file.string() + ": it holds " +
                                   std::string(files::KindName(each.found)) + ", not " + kindName +
                                   "; it is kept");
            EXPECT_EQ(FileText(file), each.content);
            // A stream refuses when it is opened, and it must do so before emptying the file,
            // which the next check of the text shows.
            files::OutputStream stream(file, {.kind = kind});
            EXPECT_THROW(stream.open(), FileError);
            EXPECT_EQ(FileText(file), each.content);
            files::WriteWholeFile(file, "forced", {.kind = kind, .force = true});
            EXPECT_EQ(FileText(file), "forced");
        }
    }
}
