// A save of the settings killed at any moment leaves the old settings or the new ones, never
// a broken store: a writer that saves two complete sets in turn is killed again and again.

#include "SettingsWriterSets.h"

#include "tools/SettingsStore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

// Stops the process, then tells whether it has a file open in the folder other than the store
// itself and its lock: the new file of a save not yet committed.
bool StoppedInsideASave(qint64 pid, const QString& folder, const QString& store,
                        const QString& lock) {
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    for (int wait = 0; wait < 1000; ++wait) {
        status.open(QIODevice::ReadOnly);
        const QByteArray line = status.readAll();
        status.close();
        const qsizetype state = line.lastIndexOf(')') + 2;
        if (state > 1 && state < line.size() && line[state] == 'T')
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& entry : descriptors.entryList(QDir::System | QDir::Files)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(entry));
        if (target.startsWith(folder + '/') && target != store && target != lock)
            return true;
    }
    return false;
}

} // namespace

TEST(InterruptedSave, AKilledSaveLeavesOneWholeSetOfSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.json");
    const tools::SettingsStore store({path});
    const config::SettingValues first = SettingsWriterSet(0), second = SettingsWriterSet(1);

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    // Kills go on until enough of them cut a save short: how many land inside a save depends
    // on how busy the machine is.
    constexpr int wantedInterruptions = 15, mostKills = 400;
    int interrupted = 0, kill = 0;
    for (; kill < mostKills && interrupted < wantedInterruptions; ++kill) {
        QProcess writer;
        writer.start(SETTINGS_WRITER, {path});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // The first save is whole; the kill lands in a later one, or between two.
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << "the writer saved nothing";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        if (StoppedInsideASave(writer.processId(), dir.path(), path, dir.filePath("settings.lock")))
            ++interrupted;
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer ended by itself";

        const std::optional<config::SettingValues> stored =
            store.read(config::GenericToolValueNames);
        ASSERT_TRUE(stored) << "kill " << kill << " left a store that cannot be read";
        ASSERT_TRUE(*stored == first || *stored == second)
            << "kill " << kill << " left a mix of two saves";
    }
    // Otherwise the kills missed the saves and proved nothing.
    EXPECT_GE(interrupted, wantedInterruptions)
        << "only " << interrupted << " of " << kill << " kills cut a save short";

    // The new files of the saves that were cut short go with the next save.
    ASSERT_TRUE(store.write(first));
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Name),
              QStringList({"settings.json", "settings.lock"}));
}
