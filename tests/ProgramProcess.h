#pragma once

// The program started by a test, in a process of its own: program_host on a simulated bus,
// with the settings location and fallback lock name the test gives.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A lock name no other test and no real copy of the program uses.
inline std::string TestLockName(const char* what) {
    return std::string("test/") + what + "/" + std::to_string(::getpid());
}

// The names of the abstract sockets that the process holds: the single-instance lock is one.
inline std::set<std::string> AbstractSocketsHeldBy(qint64 pid) {
    std::set<QByteArray> inodes;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& entry : descriptors.entryList(QDir::System | QDir::Files)) {
        char link[64] = {};
        const QByteArray path = QFile::encodeName(descriptors.filePath(entry));
        const ssize_t length = ::readlink(path.constData(), link, sizeof link - 1);
        const QByteArray target(link, length > 0 ? int(length) : 0);
        if (target.startsWith("socket:["))
            inodes.insert(target.mid(8).chopped(1));
    }
    std::set<std::string> names;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return names;
    // Columns: Num RefCount Protocol Flags Type St Inode Path; abstract paths start with '@'.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() >= 8 && columns[7].startsWith('@') && inodes.count(columns[6]))
            names.insert(columns[7].mid(1).toStdString());
    }
    return names;
}

// The processes that hold a flock on the file, from the kernel's table of locks.
inline std::set<qint64> FlockHoldersOf(const QString& path) {
    std::set<qint64> holders;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return holders;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return holders;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; waiters have a "->" after the number.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() < 6 || columns[1] != "FLOCK")
            continue;
        const QList<QByteArray> file = columns[5].split(':');
        if (file.size() == 3 && file[0].toUInt(nullptr, 16) == major(status.st_dev) &&
            file[1].toUInt(nullptr, 16) == minor(status.st_dev) &&
            file[2].toULongLong() == status.st_ino)
            holders.insert(columns[4].toLongLong());
    }
    return holders;
}

class ProgramProcess {
public:
    // With a boardState file the first board keeps its state there between runs; inChild runs
    // in the new process before the program starts (to become another user, say); with a
    // tracePath the run's transfers are streamed into it; more arguments follow (--replay).
    ProgramProcess(int boards, std::string lockName, QString settingsPath,
                   QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                   const QString& boardState = {}, const std::function<void()>& inChild = {},
                   const QString& tracePath = {}, const QStringList& moreArguments = {})
        : lockName_(std::move(lockName)),
          lockFile_(QFileInfo(settingsPath).absolutePath() + QStringLiteral("/instance.lock")) {
        if (!environment.contains("QT_QPA_PLATFORM"))
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        if (inChild)
            process_.setChildProcessModifier(inChild);
        QStringList arguments{QString::number(boards), QString::fromStdString(lockName_),
                              settingsPath};
        if (!boardState.isEmpty())
            arguments << boardState;
        if (!tracePath.isEmpty())
            arguments << "--trace" << tracePath;
        arguments << moreArguments;
        process_.start(PROGRAM_HOST, arguments);
    }
    ~ProgramProcess() { kill(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() { return process_.waitForStarted(10000); }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

    // True once the program holds its lock, false if it ended or the time ran out first.
    bool waitUntilHoldingItsLock(int milliseconds = 30000) {
        return QTest::qWaitFor([&] { return !running() || holdsItsLock(); }, milliseconds) &&
               running() && holdsItsLock();
    }
    // The lock file in its settings folder, or where that folder is missing, the fallback name.
    bool holdsItsLock() const { return holdsLockFile() || holdsFallbackLock(); }
    bool holdsLockFile() const { return FlockHoldersOf(lockFile_).count(pid()) == 1; }
    bool holdsFallbackLock() const { return AbstractSocketsHeldBy(pid()).count(lockName_) == 1; }

    bool ended(int milliseconds = 20000) { return process_.waitForFinished(milliseconds); }

    void kill() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    std::string lockName_;
    QString lockFile_;
    QProcess process_;
};
