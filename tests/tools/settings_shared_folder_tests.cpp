// The settings folder is shared by a group: any engineer of it can put anything at the store's
// name, and root saves there too (the tests run as root, which is what makes a link
// dangerous). Loads and saves run in a process of their own (settings_writer), so that a hang
// is bounded and a crash is seen.

#include "SettingsWriterSets.h"

#include "tools/SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the path as the bytes the POSIX calls below take. The result is a temporary, so its
// constData() may be used only inside the expression that calls this.
QByteArray Name(const QString& path) {
    return QFile::encodeName(path);
}

// True once the whole content was accepted and the mode was set. The mode goes on with chmod
// because the umask trims the mode of a newly created file but not a chmod: 0666 really becomes
// 0666.
bool WriteFile(const QString& path, const QByteArray& content, mode_t mode = 0644) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return ::chmod(Name(path).constData(), mode) == 0;
}

// Every entry under a folder, with its type, mode, owner and content: what a save must leave
// alone.
std::map<QString, std::string> Snapshot(const QString& folder) {
    std::map<QString, std::string> entries;
    // System is needed to list FIFOs and dangling links, Hidden for dot files. The walk does not
    // descend through links, so it stays inside the folder.
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // lstat describes a link itself, so a file replaced by a link to an equal file still shows
        // up as a change.
        struct stat status {};
        if (::lstat(Name(path).constData(), &status) != 0)
            continue;
        std::string facts = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) +
                            ":" + std::to_string(status.st_gid) + " " +
                            std::to_string(status.st_size);
        // Content is read from regular files alone: opening a FIFO here would block the test.
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                facts += " " + file.readAll().toStdString();
        }
        entries[path] = facts;
    }
    return entries;
}

// The defaults describe a writer that did not start, so finished has to be checked before the
// other fields mean anything.
struct WriterRun {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

// settings_writer with these arguments, given at most the time limit.
WriterRun RunWriter(const QStringList& arguments, int milliseconds = 20000) {
    QProcess writer;
    writer.start(SETTINGS_WRITER, arguments);
    WriterRun run;
    if (!writer.waitForStarted(10000))
        return run;
    run.finished = writer.waitForFinished(milliseconds);
    // A writer over its limit is killed and waited for, and finished stays false, which is how a
    // hang reaches the caller.
    if (!run.finished) {
        writer.kill();
        writer.waitForFinished(10000);
    }
    run.status = writer.exitStatus();
    run.exitCode = writer.exitCode();
    run.output = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    return run;
}

} // namespace

// Each row plants something at the store's name, lets the writer load and save once, then checks
// what it printed, that the outside folder is unchanged, and what now stands at the name.
TEST(SharedSettingsFolder, WhatStandsAtTheStoresNameIsNeverFollowedNorWaitedOn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can be made to write where it should not";
    // In the raw string each doubled backslash is JSON's escape for one. The store holds one
    // value, hence "store of 1 values" in the last row.
    const QByteArray validStore =
        QByteArray(R"({"Software\\MIRVAK\\USBTrevalon_ETest\\1.0\\": {"Request": 7}})");
    struct Row {
        const char* name;
        // Puts it at the store's place; outside is a folder away from the store's.
        std::function<bool(const QString& place, const QString& outside)> plant;
        // The first line the writer must print, about its load; saved picks the second, "saved" or
        // "not saved".
        const char* loaded;
        bool saved;
    };
    const Row rows[] = {
        {"a link to another user's file",
         [](const QString& place, const QString& outside) {
             // A save that wrote through the link would alter this file, and the snapshot of the
             // outside folder would differ.
             return WriteFile(outside + "/authorized_keys", "ssh-ed25519 AAAA engineer\n", 0600) &&
                    ::symlink(Name(outside + "/authorized_keys").constData(),
                              Name(place).constData()) == 0;
         },
         "no store", true},
        {"a link to another user's store",
         [&](const QString& place, const QString& outside) {
             // The target is a valid store, so a load that followed the link would print "store of
             // 1 values" instead of "no store".
             return WriteFile(outside + "/settings.json", validStore, 0600) &&
                    ::symlink(Name(outside + "/settings.json").constData(),
                              Name(place).constData()) == 0;
         },
         "no store", true},
        {"a dangling link",
         [](const QString& place, const QString& outside) {
             // The target is not created: a save through the link would make it, and the snapshot
             // would gain an entry.
             return ::symlink(Name(outside + "/made-by-root").constData(),
                              Name(place).constData()) == 0;
         },
         "no store", true},
        {"a FIFO",
         [](const QString& place, const QString&) {
             // A plain open of a FIFO for reading waits for a writer that does not come;
             // RunWriter's time limit turns that into a failure.
             return ::mkfifo(Name(place).constData(), 0666) == 0;
         },
         "no store", true},
        {"a folder", [](const QString& place, const QString&) { return QDir().mkdir(place); },
         "no store", false},
        {"a sparse file of 100 MB",
         [](const QString& place, const QString&) {
             QFile file(place);
             // Resizing an empty file sets its length to 100,000,000 bytes without writing them,
             // so the row costs little disk.
             return file.open(QIODevice::WriteOnly) && file.resize(100 * 1000 * 1000);
         },
         "no store", true},
        {"a link to /dev/zero",
         [](const QString& place, const QString&) {
             // Reading this device to its end would not finish. It lies outside the snapshot, so
             // the time limit and the output are what catch a followed link.
             return ::symlink("/dev/zero", Name(place).constData()) == 0;
         },
         "no store", true},
        {"a valid store of mode 0666",
         [&](const QString& place, const QString&) { return WriteFile(place, validStore, 0666); },
         "store of 1 values", true},
    };
    for (const bool ofAGroup : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (ofAGroup ? ", in a group's folder" : ""));
            QTemporaryDir scratch;
            const QString folder = scratch.filePath("trevalon-etest");
            const QString outside = scratch.filePath("home");
            ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(outside));
            // Set with chmod after mkpath, so that the umask cannot change it. The leading 2 in
            // 02775 is the set-group-id bit that marks a group's folder.
            ASSERT_EQ(::chmod(Name(folder).constData(), ofAGroup ? 02775 : 0755), 0);
            const QString place = folder + "/settings.json";
            ASSERT_TRUE(row.plant(place, outside));
            // Taken after planting, because some rows put files of their own in the outside
            // folder.
            const auto outsideBefore = Snapshot(outside);

            const WriterRun run = RunWriter({place, "once"});
            ASSERT_TRUE(run.finished) << "the load and save hung";
            ASSERT_EQ(run.status, QProcess::NormalExit) << "the load and save crashed";
            EXPECT_EQ(run.output, QString(row.loaded) + (row.saved ? "\nsaved" : "\nnot saved"));
            EXPECT_EQ(Snapshot(outside), outsideBefore) << "something outside the folder changed";

            // Beside the store's name and the lock nothing may remain, so a temporary file left by
            // the save fails here.
            QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot);
            left.sort();
            EXPECT_EQ(left, QStringList({"settings.json", "settings.lock"}));
            struct stat status {};
            ASSERT_EQ(::lstat(Name(place).constData(), &status), 0);
            // For the folder row the save is refused and the folder must survive; the checks below
            // apply to a regular file.
            if (!row.saved) {
                EXPECT_TRUE(S_ISDIR(status.st_mode)) << "the folder stays, empty";
                EXPECT_TRUE(QDir(place).isEmpty());
                continue;
            }
            EXPECT_TRUE(S_ISREG(status.st_mode));
            // The mask keeps the permission, set-id and sticky bits. The row planted with 0666
            // must also end at 0644 or 0664, so the old file's mode does not carry over.
            EXPECT_EQ(status.st_mode & 07777, ofAGroup ? 0664u : 0644u);
            const auto stored = tools::SettingsStore({place}).read(config::GenericToolValueNames);
            EXPECT_EQ(stored, SettingsWriterSet(0));
        }
    }
}

// Each saver adds values of its own, one per save: a save that read the store before the
// other's save and wrote after it would drop the other's value for good.
TEST(SharedSettingsFolder, TwoSaversAtOnceLoseNoUpdate) {
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    constexpr int saves = 100;
    QProcess first, second;
    // Both writers are started before either is waited for, so that their saves can overlap.
    first.start(SETTINGS_WRITER, {path, "values", "Request", QString::number(saves)});
    second.start(SETTINGS_WRITER, {path, "values", "Index", QString::number(saves)});
    ASSERT_TRUE(first.waitForFinished(120000) && second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << "1: a save of the first failed, 3: the second undid one";
    EXPECT_EQ(second.exitCode(), 0) << "1: a save of the second failed, 3: the first undid one";
    // With 100 saves the last value of each is 99. Both must be there at the end, whichever writer
    // finished last.
    EXPECT_EQ(tools::SettingsStore({path}).read(config::GenericToolValueNames),
              (config::SettingValues{{"Request", std::uint32_t{saves - 1}},
                                     {"Index", std::uint32_t{saves - 1}}}));
}
