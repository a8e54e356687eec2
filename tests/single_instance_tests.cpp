/*
 * Checks that only one holder at a time gets the single-instance lock, first with
 * SingleInstanceLock objects and then with started copies of the program. The lock is a file in
 * the settings folder, or a fallback name when that folder is missing. Where a test needs another
 * process, user or network namespace, LockInChild forks a child that takes the lock and reports
 * one letter through a pipe. The Program tests wait until the first copy holds its lock before
 * they start a second. Tests that give a folder to a group need root and are skipped without it.
 */
#include "ProgramProcess.h"

#include "shell/SingleInstance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using shell::SingleInstanceLock;

namespace {

// A group no account of the machine belongs to, for a settings folder of a group of the test's
// own; and the account that stands for an engineer: nobody.
constexpr gid_t engineersGroup = 54321;
constexpr uid_t engineer = 65534;
// The outsider and the member both run with this as their primary group, so the supplementary list
// alone tells them apart.
constexpr gid_t engineersOwnGroup = 65534;

// The lock taken in a forked child, which keeps it until killed. The child can first become
// another user with the given groups (needs root).
class LockInChild {
public:
    // The groups replace the supplementary list inherited from the test process; an empty list
    // drops root's groups too.
    struct Account {
        uid_t user;
        gid_t group;
        std::vector<gid_t> groups;
    };

    // Returns only once the child has reported or died, so a test can rely on the lock's state
    // right after construction. The preparation runs after the change of account, with that
    // account's rights.
    LockInChild(const std::string& folder, const std::string& fallbackName,
                std::optional<Account> account = std::nullopt, std::function<bool()> prepare = {}) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            char outcome = 'x';
            // The order matters: setuid gives up the privilege that setgroups and setgid need, so
            // it comes last.
            if ((!account || (::setgroups(account->groups.size(), account->groups.data()) == 0 &&
                              ::setgid(account->group) == 0 && ::setuid(account->user) == 0)) &&
                (!prepare || prepare())) {
                // Lives until SIGKILL ends the pause below. Its destructor never runs then, so the
                // kernel alone gives the lock back.
                SingleInstanceLock lock(folder, fallbackName);
                outcome = lock.heldElsewhere() ? 'e' : !lock.problem().empty() ? 'p' : 't';
                (void)!::write(ready[1], &outcome, 1);
                ::pause();
            }
            (void)!::write(ready[1], &outcome, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent's write end is closed by now, so a child that dies without reporting gives
        // end of file here instead of a read that never returns.
        if (pid_ > 0 && ::read(ready[0], &outcome_, 1) != 1)
            outcome_ = 'x';
        ::close(ready[0]);
    }
    // The child would otherwise pause on after the test and keep the lock.
    ~LockInChild() { kill(); }

    // 't' taken, 'e' held elsewhere, 'p' could not be taken for the reason it gave, 'x' the
    // child could not be prepared.
    char outcome() const { return outcome_; }

    // Waits for the child's end, so its files are closed and its lock is gone on return. May be
    // called again, as the destructor does after a test's own call.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            // Keeps a second call from signalling a process that has since been given the same
            // number.
            pid_ = -1;
        }
    }

private:
    // Also -1 when the pipe or the fork failed; kill() then does nothing and the outcome stays
    // 'x'.
    pid_t pid_ = -1;
    char outcome_ = 'x';
};

class InstanceLock : public ::testing::Test {
protected:
    std::string folderPath() const { return folder.path().toStdString(); }
    std::string lockFile() const { return folderPath() + "/" + shell::InstanceLockFile; }

    const std::string fallbackName = TestLockName("instance");
    QTemporaryDir folder;
};

} // namespace

TEST_F(InstanceLock, ASecondHolderSeesTheFirstUntilItIsReleasedInAFolderAndWithoutOne) {
    // The first place exists and gets a lock file; the second is never created, so it exercises
    // the fallback name.
    for (const std::string& place : {folderPath(), folderPath() + "/never-installed"}) {
        SCOPED_TRACE(place);
        SingleInstanceLock first(place, fallbackName);
        ASSERT_FALSE(first.heldElsewhere());
        EXPECT_EQ(first.problem(), "") << "a missing folder falls back silently";
        {
            // A lock owned by the whole process, as fcntl's are, would let this second object
            // through; the lock has to belong to each opening.
            SingleInstanceLock second(place, fallbackName);
            EXPECT_TRUE(second.heldElsewhere()) << "the same process opens the file again";
        }
        // The first object is still alive when the third tries, so release() itself has to give up
        // the lock, not the destructor.
        first.release();
        SingleInstanceLock third(place, fallbackName);
        EXPECT_FALSE(third.heldElsewhere());
    }
    // No lock object is left here, yet the file must still exist: releasing does not remove it.
    struct stat status {};
    ASSERT_EQ(::lstat(lockFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "in a folder of no group, the owner's alone";
}

TEST_F(InstanceLock, VanishesWhenItsHolderIsKilled) {
    LockInChild holder(folderPath(), fallbackName);
    ASSERT_EQ(holder.outcome(), 't');
    // The temporary ends with the statement, so a probe that did get the lock would not keep it.
    EXPECT_TRUE(SingleInstanceLock(folderPath(), fallbackName).heldElsewhere());

    holder.kill();
    EXPECT_FALSE(SingleInstanceLock(folderPath(), fallbackName).heldElsewhere());
}

// An abstract socket name is one per network namespace; a file lock is one per machine.
TEST_F(InstanceLock, HoldsForAProcessInAnotherNetworkNamespace) {
    SingleInstanceLock held(folderPath(), fallbackName);
    ASSERT_FALSE(held.heldElsewhere());
    // The unshare happens in the child only. Had the lock been a socket name, the child would find
    // it free in its new namespace and report 't'.
    LockInChild other(folderPath(), fallbackName, std::nullopt,
                      [] { return ::unshare(CLONE_NEWNET) == 0; });
    if (other.outcome() == 'x')
        GTEST_SKIP() << "no network namespace of its own for the child (needs CAP_SYS_ADMIN)";
    EXPECT_EQ(other.outcome(), 'e');
}

TEST_F(InstanceLock, OnlyTheSettingsFoldersGroupCanTakeIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the folder to a group and to become other users";
    // The installed folder: set-group-id, of the engineers' group, which may write it.
    const std::string shared = folderPath() + "/shared";
    // QTemporaryDir makes its folder for the owner alone; other users need search permission here
    // to reach the shared folder.
    ASSERT_EQ(::chmod(folderPath().c_str(), 0755), 0);
    // Mode 0 keeps the folder closed until it has its group. The chmod then sets the exact mode,
    // which mkdir would cut by the umask.
    ASSERT_EQ(::mkdir(shared.c_str(), 0), 0);
    ASSERT_EQ(::chown(shared.c_str(), 0, engineersGroup), 0);
    // The set-group-id bit gives new files the folder's group, which is why a file made by root is
    // expected to belong to the engineers.
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    // Root's first start makes the lock file: the group's, and only the group's.
    SingleInstanceLock(shared, fallbackName).release();
    struct stat status {};
    ASSERT_EQ(::lstat((shared + "/" + shell::InstanceLockFile).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0660u);
    EXPECT_EQ(status.st_gid, engineersGroup);

    {
        // The block ends this child before the member tries; the probe inside it runs while the
        // outsider is still alive.
        LockInChild outsider(shared, fallbackName,
                             LockInChild::Account{engineer, engineersOwnGroup, {}});
        EXPECT_EQ(outsider.outcome(), 'p') << "a user outside the group may not open the file";
        EXPECT_FALSE(SingleInstanceLock(shared, fallbackName).heldElsewhere())
            << "the outsider holds nothing that stops the engineers";
    }
    LockInChild member(shared, fallbackName,
                       LockInChild::Account{engineer, engineersOwnGroup, {engineersGroup}});
    EXPECT_EQ(member.outcome(), 't');
    EXPECT_TRUE(SingleInstanceLock(shared, fallbackName).heldElsewhere());
}

// A group member can put anything at the lock file's name: a link or a FIFO is replaced by a
// lock file of the program's own, never followed or waited on; a folder stays and is said.
TEST_F(InstanceLock, WhatStandsAtTheLockFilesNameIsReplacedNeverFollowedNorWaitedOn) {
    // Each row plants something at the lock file's path. An empty problem means it must be
    // replaced; otherwise the lock's problem must contain the text.
    const struct {
        const char* name;
        std::function<bool(const std::string& place, const std::string& outside)> plant;
        std::string problem;
    } rows[] = {
        {"a dangling link",
         [](const std::string& place, const std::string& outside) {
             // Creating a file through this link would make its target, and the listing of the
             // outside folder would change.
             return ::symlink((outside + "/made-through-the-link").c_str(), place.c_str()) == 0;
         },
         ""},
        {"a link to a file",
         [](const std::string& place, const std::string& outside) {
             // The target exists already, so following this link would not change the listing; the
             // lstat for a regular file catches that case.
             const std::string target = outside + "/file";
             const int file = ::open(target.c_str(), O_CREAT | O_WRONLY, 0600);
             return file >= 0 && ::close(file) == 0 &&
                    ::symlink(target.c_str(), place.c_str()) == 0;
         },
         ""},
        {"a FIFO",
         [](const std::string& place, const std::string&) {
             // Opening a FIFO for reading or writing alone normally waits for the other end, so a
             // plain open could hang the test.
             return ::mkfifo(place.c_str(), 0666) == 0;
         },
         ""},
        {"a folder",
         [](const std::string& place, const std::string&) {
             return ::mkdir(place.c_str(), 0755) == 0;
         },
         "instance.lock (Is a directory)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir scratch;
        const std::string settings = scratch.filePath("settings").toStdString();
        const std::string outside = scratch.filePath("outside").toStdString();
        ASSERT_EQ(::mkdir(settings.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
        const std::string place = settings + "/" + shell::InstanceLockFile;
        ASSERT_TRUE(row.plant(place, outside));
        const QStringList outsideBefore = QDir(scratch.filePath("outside")).entryList();

        SingleInstanceLock lock(settings, fallbackName);
        EXPECT_FALSE(lock.heldElsewhere());
        EXPECT_EQ(QDir(scratch.filePath("outside")).entryList(), outsideBefore);
        // The folder is still at the name, so the checks for a regular lock file below do not
        // apply.
        if (!row.problem.empty()) {
            EXPECT_NE(lock.problem().find(row.problem), std::string::npos) << lock.problem();
            continue;
        }
        EXPECT_EQ(lock.problem(), "");
        struct stat status {};
        // lstat looks at the name itself; stat would follow a surviving link and find a regular
        // file.
        ASSERT_EQ(::lstat(place.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_TRUE(SingleInstanceLock(settings, fallbackName).heldElsewhere())
            << "the file now at the name is the one locked";
        // Hidden and System make the listing include dot files, FIFOs and dangling links, so
        // leftovers of the replacement would show.
        EXPECT_EQ(
            QDir(QString::fromStdString(settings))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList({"instance.lock"}));
    }
}

// A member's lock file that anyone can open lets an outsider hold it: it is replaced by one of
// the group's, and the outsider's hold stops no one.
TEST_F(InstanceLock, ALockFileOthersCanOpenIsReplacedByOneOfTheGroups) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the folder to a group and to become other users";
    const std::string shared = folderPath() + "/shared";
    const std::string lockPath = shared + "/" + shell::InstanceLockFile;
    ASSERT_EQ(::chmod(folderPath().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0), 0);
    ASSERT_EQ(::chown(shared.c_str(), 0, engineersGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    const int made = ::open(lockPath.c_str(), O_CREAT | O_WRONLY, 0666);
    ASSERT_GE(made, 0);
    ::close(made);
    ASSERT_EQ(::chown(lockPath.c_str(), engineer, engineersGroup), 0);
    // Set apart from the open, whose 0666 is cut by the umask: with 022 it would give 0644.
    ASSERT_EQ(::chmod(lockPath.c_str(), 0666), 0);
    struct stat planted {};
    ASSERT_EQ(::stat(lockPath.c_str(), &planted), 0);

    // The outsider opens the member's file and holds it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Forked by hand because this child must lock the planted file as it stands, while
    // SingleInstanceLock would go through the program's own checks.
    const pid_t outsider = ::fork();
    if (outsider == 0) {
        char outcome = 'x';
        if (::setgroups(0, nullptr) == 0 && ::setgid(engineersOwnGroup) == 0 &&
            ::setuid(engineer) == 0) {
            // flock needs no write access, so being able to read the file is enough to hold it.
            const int held = ::open(lockPath.c_str(), O_RDONLY);
            if (held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0)
                outcome = 't';
        }
        (void)!::write(ready[1], &outcome, 1);
        ::pause();
        ::_exit(0);
    }
    char outcome = 0;
    // Waits for the report, so the outsider's hold is in place before root tries.
    ASSERT_EQ(::read(ready[0], &outcome, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(outcome, 't');

    {
        SingleInstanceLock root(shared, fallbackName);
        EXPECT_FALSE(root.heldElsewhere());
        EXPECT_EQ(root.problem(), "");
        struct stat replaced {};
        ASSERT_EQ(::stat(lockPath.c_str(), &replaced), 0);
        // The outsider still has the old file open, so its inode number cannot have been reused
        // for the new one.
        EXPECT_NE(replaced.st_ino, planted.st_ino);
        EXPECT_EQ(replaced.st_mode & 07777, 0660u);
        EXPECT_EQ(replaced.st_gid, engineersGroup);
        LockInChild member(shared, fallbackName,
                           LockInChild::Account{engineer, engineersOwnGroup, {engineersGroup}});
        EXPECT_EQ(member.outcome(), 'e') << "root holds the lock the members take";
    }
    ::kill(outsider, SIGKILL);
    ::waitpid(outsider, nullptr, 0);
}

// The program itself, always on a lock name and settings location of the test's own.
class Program : public ::testing::Test {
protected:
    QString settingsPath() const { return settingsDir.filePath("settings.json"); }

    const std::string lockName = TestLockName("program");
    QTemporaryDir settingsDir;
};

TEST_F(Program, HoldsTheLockFileOfItsSettingsFolderAndNoSocketName) {
    ProgramProcess program(1, lockName, settingsPath());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitUntilHoldingItsLock());
    EXPECT_TRUE(program.holdsLockFile());
    EXPECT_FALSE(program.holdsFallbackLock());
    // Looks only at this process's sockets, so a copy running elsewhere on the machine does not
    // disturb the check.
    EXPECT_EQ(AbstractSocketsHeldBy(program.pid()).count(shell::InstanceLockName), 0u);
}

TEST_F(Program, WithoutASettingsFolderHoldsTheFallbackNameSilently) {
    ProgramProcess first(1, lockName, settingsDir.filePath("never-installed/settings.json"));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntilHoldingItsLock());
    EXPECT_TRUE(first.holdsFallbackLock());

    ProgramProcess second(1, lockName, settingsDir.filePath("never-installed/settings.json"));
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended()) << "the second copy kept running";
    EXPECT_EQ(second.process().exitCode(), 0);
    first.kill();
    // Read after the kill, so this covers all that the first copy wrote while it ran.
    EXPECT_TRUE(first.process().readAllStandardError().isEmpty());
}

// While a copy holds the lock, a second start ends at once, silently; the first goes on.
TEST_F(Program, ASecondCopyEndsSilentlyWithExitCodeZeroWhileTheFirstGoesOn) {
    ProgramProcess first(1, lockName, settingsPath());
    ASSERT_TRUE(first.started());
    // Without this wait the second copy could take the lock first, and the first would be the one
    // to end.
    ASSERT_TRUE(first.waitUntilHoldingItsLock());

    ProgramProcess second(1, lockName, settingsPath());
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended()) << "the second copy kept running";
    // An exit code means something only after a normal exit, so the status is checked first.
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(second.process().readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.process().readAllStandardError().isEmpty());

    QTest::qWait(500);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(first.holdsItsLock());
}

TEST_F(Program, StartsNormallyAfterTheCopyHoldingTheLockWasKilled) {
    ProgramProcess killed(1, lockName, settingsPath());
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(killed.waitUntilHoldingItsLock());
    ::kill(static_cast<pid_t>(killed.pid()), SIGKILL);
    ASSERT_TRUE(killed.ended());
    EXPECT_EQ(killed.process().exitStatus(), QProcess::CrashExit);

    ProgramProcess next(1, lockName, settingsPath());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitUntilHoldingItsLock());
    // A copy that gave up shortly after taking the lock would be gone by the end of this wait.
    QTest::qWait(500);
    EXPECT_TRUE(next.running());
}

// A user outside the folder's group still gets the window, told once why there is no lock.
TEST_F(Program, AUserWhoMayNotOpenTheLockFileIsToldOnceAndRuns) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the folder to a group and to become another user";
    const QString shared = settingsDir.filePath("shared");
    const QByteArray sharedName = QFile::encodeName(shared);
    ASSERT_EQ(::chmod(QFile::encodeName(settingsDir.path()).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(sharedName.constData(), 0), 0);
    ASSERT_EQ(::chown(sharedName.constData(), 0, engineersGroup), 0);
    ASSERT_EQ(::chmod(sharedName.constData(), 02775), 0);
    // Root makes the lock file beforehand with the group's mode, so the outsider meets a file it
    // may not open.
    SingleInstanceLock(sharedName.toStdString(), lockName).release();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR"); // the test's own is root's
    QTemporaryDir temporary;
    // Open to every user with the sticky bit, as a system temporary folder is, since the program
    // runs as another user than the folder's owner.
    ASSERT_EQ(::chmod(QFile::encodeName(temporary.path()).constData(), 01777), 0);
    environment.insert("TMPDIR", temporary.path());
    // If the account cannot be changed, the child exits with 99, which the message of the check
    // below then shows.
    ProgramProcess outsider(1, lockName, shared + "/settings.json", environment, {}, [] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(engineersOwnGroup) != 0 ||
            ::setuid(engineer) != 0)
            ::_exit(99);
    });
    ASSERT_TRUE(outsider.started());
    // Still running after three seconds is the success here: lacking the lock must not end the
    // program.
    ASSERT_FALSE(outsider.ended(3000))
        << "the program did not run: exit code " << outsider.process().exitCode();
    EXPECT_FALSE(outsider.holdsItsLock());
    outsider.kill();
    const QByteArray said = outsider.process().readAllStandardError();
    EXPECT_EQ(said.count("running without the single-instance lock"), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("instance.lock (Permission denied)")) << said.toStdString();
}
