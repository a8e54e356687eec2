/*
 * Checks the lock that lets one copy of the program run, first as a SingleInstanceLock object and
 * then through started programs. A later holder must see an earlier one until it releases the lock
 * or its process dies, even by SIGKILL. Programs of one test share a lock name and must hold it
 * before the next step begins, or the order of the copies would be left to chance.
 */
#include "ProgramProcess.h"

#include "shell/SingleInstance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using shell::SingleInstanceLock;

TEST(SingleInstanceLock, ASecondHolderSeesTheFirstUntilItIsReleased) {
    const std::string name = TestLockName("release");
    SingleInstanceLock first(name);
    ASSERT_FALSE(first.heldElsewhere());
    {
        // Ends with its block, so the third lock below depends on the first one's release alone.
        SingleInstanceLock second(name);
        EXPECT_TRUE(second.heldElsewhere());
    }
    first.release();
    SingleInstanceLock third(name);
    EXPECT_FALSE(third.heldElsewhere());
}

// The child takes the lock, reports through the pipe and then sleeps, so the parent never checks
// before the lock is held.
TEST(SingleInstanceLock, VanishesWhenItsProcessIsKilled) {
    const std::string name = TestLockName("killed");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceLock held(name);
        const char ok = held.heldElsewhere() ? 'n' : 'y';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // This temporary lock is gone at the end of the statement and cannot disturb the check after
    // the kill.
    EXPECT_TRUE(SingleInstanceLock(name).heldElsewhere());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned by now, so the kernel has already closed what the child held, though no
    // destructor ran in it.
    EXPECT_FALSE(SingleInstanceLock(name).heldElsewhere());
    ::close(ready[0]);
    ::close(ready[1]);
}

// The program itself, always on a lock name and settings location of the test's own.
class Program : public ::testing::Test {
protected:
    QString settingsPath() const { return settingsDir.filePath("settings.json"); }

    // One name per test object: two programs started in the same test compete for it.
    const std::string lockName = TestLockName("program");
    QTemporaryDir settingsDir;
};

TEST_F(Program, HoldsTheLockItIsGivenAndNotTheMachinesOne) {
    ProgramProcess program(1, lockName, settingsPath());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.waitUntilHoldingItsLock());
    // Holding the machine's name would make the test collide with a copy of the program in
    // ordinary use.
    EXPECT_EQ(AbstractSocketsHeldBy(program.pid()).count(shell::InstanceLockName), 0u);
}

// While a copy holds the lock, a second start ends at once, silently; the first goes on.
TEST_F(Program, ASecondCopyEndsSilentlyWithExitCodeZeroWhileTheFirstGoesOn) {
    ProgramProcess first(1, lockName, settingsPath());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntilHoldingItsLock());

    ProgramProcess second(1, lockName, settingsPath());
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(second.ended()) << "the second copy kept running";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(second.process().readAllStandardOutput().isEmpty());
    EXPECT_TRUE(second.process().readAllStandardError().isEmpty());

    // Gives the first copy time to end, should the second start have disturbed it.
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
    // QProcess reports death by a signal as CrashExit, which confirms that no orderly exit gave
    // the lock back.
    EXPECT_EQ(killed.process().exitStatus(), QProcess::CrashExit);

    ProgramProcess next(1, lockName, settingsPath());
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitUntilHoldingItsLock());
    QTest::qWait(500);
    EXPECT_TRUE(next.running());
}
