// A start without a session runtime folder (root without a login session) prints nothing.

#include "OnXServer.h"

#include <pwd.h>
#include <sys/stat.h>

TEST_F(OnXServer, AStartWithoutASessionRuntimeFolderIsQuiet) {
    QTemporaryDir temporary;
    QProcessEnvironment environment = programEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", temporary.path());
    ProgramProcess program(1, TestLockName("quiet"), settingsPath(), environment);
    ASSERT_TRUE(program.started());
    ASSERT_FALSE(waitForWindows(program, "USB Trevalon").empty());
    QTest::qWait(500);
    program.kill();
    EXPECT_EQ(program.process().readAllStandardError().toStdString(), "");

    // The program made the user's private folder where Qt would have fallen back to.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const QByteArray folder =
        QFile::encodeName(temporary.filePath(QStringLiteral("runtime-") + user->pw_name));
    struct stat status {};
    ASSERT_EQ(::lstat(folder.constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}
