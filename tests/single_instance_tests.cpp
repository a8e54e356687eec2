#include "shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using shell::SingleInstanceLock;

namespace {
std::string uniqueName(const char* what) {
    return std::string("test/") + what + "/" + std::to_string(::getpid());
}
} // namespace

TEST(SingleInstanceLock, ASecondHolderSeesTheFirstUntilItIsReleased) {
    const std::string name = uniqueName("release");
    SingleInstanceLock first(name);
    ASSERT_FALSE(first.heldElsewhere());
    {
        SingleInstanceLock second(name);
        EXPECT_TRUE(second.heldElsewhere());
    }
    first.release();
    SingleInstanceLock third(name);
    EXPECT_FALSE(third.heldElsewhere());
}

TEST(SingleInstanceLock, VanishesWhenItsProcessIsKilled) {
    const std::string name = uniqueName("killed");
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
    EXPECT_TRUE(SingleInstanceLock(name).heldElsewhere());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(SingleInstanceLock(name).heldElsewhere());
    ::close(ready[0]);
    ::close(ready[1]);
}

// The program itself: while a copy holds the lock, a second start ends at once, silently.
TEST(Program, ASecondCopyEndsSilentlyWithExitCodeZero) {
    SingleInstanceLock running(shell::InstanceLockName);
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(SIMULATED_PROGRAM, {});
    ASSERT_TRUE(second.waitForStarted(10000));
    const bool ended = second.waitForFinished(20000);
    if (!ended)
        second.kill();
    ASSERT_TRUE(ended) << "the second copy kept running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    // Without the other copy the program starts and keeps running.
    if (running.heldElsewhere())
        return;
    running.release();
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(SIMULATED_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    EXPECT_FALSE(first.waitForFinished(1500));
    first.kill();
    first.waitForFinished(10000);
}
