/*
 * Checks the settings store inside the test process, against real files in a temporary folder. A
 * test puts raw bytes at the store's path or saves through write, then looks at the outcome
 * through read, as parsed JSON, or as directory entries and modes. State passes from one step to
 * the next through the file, since the fixture builds a new store object for each call. Refused
 * saves are judged by the false they return, and in several tests by the exact text on stderr or
 * by what the file still holds.
 */
#include "tools/SettingsFolder.h"
#include "tools/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using config::SettingValues;

namespace {

// Built from pointer and length, so no terminating null is needed. It holds single backslashes:
// tests that write JSON by hand must double them, while lookups in a parsed object use it as it
// is.
const QString keyPath = QString::fromLatin1(
    config::GenericToolKeyPath.data(), static_cast<qsizetype>(config::GenericToolKeyPath.size()));

// GoogleTest builds a new fixture for each test, so each starts with its own empty folder. A
// failed assertion in SetUp keeps the test body from running.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The folder is there, as the install makes it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(dir.filePath("etest"))); }

    QString path() const { return dir.filePath("etest/settings.json"); }
    tools::SettingsStore store() const { return tools::SettingsStore({path()}); }

    // Replaces whatever the file held. A failed ASSERT leaves just this helper: the test is marked
    // as failed but goes on.
    void writeFile(const QByteArray& content) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Content that is not a JSON object gives an empty object here, so the lookups that follow
    // find nothing.
    QJsonObject fileObject() const {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsStoreTest, NoFileIsNoStoreAndTheFirstSaveCreatesIt) {
    // No store is nullopt, which differs from a store that was read and holds no values.
    EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
    EXPECT_FALSE(QFile::exists(path())) << "reading creates nothing";

    ASSERT_TRUE(store().write({{"Request", 0x1A3u}, {"WriteData", std::string("01 02")}}));
    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (SettingValues{{"Request", 0x1A3u}, {"WriteData", std::string("01 02")}}));
}

TEST_F(SettingsStoreTest, FileHoldsTheKeyPathAndTypedValues) {
    ASSERT_TRUE(store().write({{"ReadLen", 0xFFFFFFFFu},
                               {"LastDir", std::string("I")},
                               {"WriteData", std::string("10")}}));
    // Parsed directly rather than through read, so that the file format itself is pinned down.
    const QJsonObject key = fileObject().value(keyPath).toObject();
    // Qt calls every JSON number a double. 0xFFFFFFFF is 4294967295, too large for a signed 32-bit
    // int, hence the 64-bit toInteger.
    EXPECT_TRUE(key.value("ReadLen").isDouble());
    EXPECT_EQ(key.value("ReadLen").toInteger(), 0xFFFFFFFFll);
    EXPECT_TRUE(key.value("WriteData").isString()) << "a string of digits stays a string";
    EXPECT_EQ(key.value("LastDir").toString(), "I");
}

TEST_F(SettingsStoreTest, ASaveKeepsTheKnownValuesAndWritesNothingElseCompactly) {
    // The key path goes into JSON text here, so each backslash in it is doubled first.
    writeFile(R"({"Other\\Key": {"Keep": 5}, ")" + keyPath.toUtf8().replace("\\", "\\\\") +
              R"(": {"Request": 1, "Index": 2, "VendorId": "1234", "Foreign": 3}})");
    ASSERT_TRUE(store().write({{"Request", 7u}, {"Autosave", 0u}}));

    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    // Request goes from 1 to 7, Index stays 2 and Autosave is new. VendorId is not among the names
    // read here, yet the comparison of bytes below shows that the save kept it.
    EXPECT_EQ(*stored, (SettingValues{{"Request", 7u}, {"Index", 2u}, {"Autosave", 0u}}))
        << "in the order asked for";
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes must match exactly: no spaces, no final newline, and the names sorted, as
    // QJsonObject keeps them.
    EXPECT_EQ(file.readAll(), "{\"" + keyPath.toUtf8().replace("\\", "\\\\") +
                                  R"(":{"Autosave":0,"Index":2,"Request":7,"VendorId":"1234"}})");
}

TEST_F(SettingsStoreTest, AStoreWithADeepForeignMemberDoesNotBlockLaterSaves) {
    // About 2 KB that an indenting save would blow up past the store's cap.
    writeFile("{\"Foreign\":" + QByteArray(1000, '[') + QByteArray(1000, ']') + ", \"" +
              keyPath.toUtf8().replace("\\", "\\\\") + "\": {\"Index\": 2}}");
    for (std::uint32_t save = 1; save <= 3; ++save)
        ASSERT_TRUE(store().write({{"Request", save}})) << "save " << save;
    // Request comes from the last save; Index was not in any of the three and has to be carried
    // through them all.
    EXPECT_EQ(store().read(config::GenericToolValueNames),
              (SettingValues{{"Request", 3u}, {"Index", 2u}}));
    EXPECT_FALSE(fileObject().contains("Foreign"));
}

TEST_F(SettingsStoreTest, ASaveNeverMakesTheFolderAndSaysItWasLost) {
    const QString missing = dir.filePath("never-installed/settings.json");
    // Capturing has to start before the save. The whole text is compared, so an extra line would
    // fail as well.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(tools::SettingsStore({missing}).write({{"Request", 1u}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The settings were not saved to " + missing.toStdString() + ": the folder " +
                  dir.filePath("never-installed").toStdString() +
                  " cannot be opened (No such file or directory).\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("never-installed")));
}

// Request is negative, Value is not whole and Index is 4294967296, one past the largest 32-bit
// number; the next three are a boolean, an array and null. Autosave is 4294967295, the largest
// that still fits.
TEST_F(SettingsStoreTest, ValuesOfOtherTypesReadAsSuch) {
    writeFile(R"({")" + keyPath.toUtf8().replace("\\", "\\\\") +
              R"(": {"Request": -1, "Value": 1.5, "Index": 4294967296, "WriteData": true,
                    "ReadLen": [1], "LastDir": null, "Autosave": 4294967295}})");
    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    // Values of an unfit type are returned and marked, not dropped, so all seven count.
    ASSERT_EQ(stored->size(), 7u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE((*stored)[n].name);
        EXPECT_EQ((*stored)[n].value, config::SettingValue(config::OtherTypeValue{}));
    }
    // Results come in the order of the names asked for, and this position relies on Autosave
    // following the six others there.
    EXPECT_EQ((*stored)[6].value, config::SettingValue(0xFFFFFFFFu));
}

// The contents are JSON cut off in a string, an array at the top, an empty file, and a number
// where the key path should hold an object.
TEST_F(SettingsStoreTest, AnInvalidFileIsNoStoreAndTheNextSaveReplacesIt) {
    for (const QByteArray& content :
         {QByteArray("{\"Software\\\\MIRVAK"), QByteArray("[1, 2]"), QByteArray(""),
          QByteArray("{\"Software\\\\MIRVAK\\\\USBTrevalon_ETest\\\\1.0\\\\\": 3}")}) {
        SCOPED_TRACE(content.toStdString());
        writeFile(content);
        EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
        ASSERT_TRUE(store().write({{"Request", 0x2Eu}}));
        // Request alone: nothing of the invalid file is merged into the new one.
        EXPECT_EQ(store().read(config::GenericToolValueNames), (SettingValues{{"Request", 0x2Eu}}));
    }
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenSavesNothing) {
    // A file where the store's folder should be: no right, as root too, to make it.
    QDir(dir.path()).rmdir("etest");
    QFile blocker(dir.filePath("etest"));
    // Opening for writing creates the file, which is all the test needs; it stays empty.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(store().write({{"Request", 1u}}));
    EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
}

// In a folder of a group (set-group-id: new files get its group) the group may replace the
// file; elsewhere the group of a new file is only its saver's own, which gets no right to write.
TEST_F(SettingsStoreTest, TheFileIsTheGroupsToWriteInAGroupsFolderOnly) {
    const struct {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
    } rows[] = {{"the saver's own folder", 0700, 0644},
                {"writable by a group, not set-group-id", 0775, 0644},
                {"a group's set-group-id folder", 02775, 0664}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = dir.filePath(row.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), row.folderMode), 0);
        const tools::SettingsStore rowStore({folder + "/settings.json"});
        const QByteArray file = QFile::encodeName(folder + "/settings.json");
        // The first save creates the file, the second replaces one whose mode was changed to 0666
        // in between. Both must end with the row's mode.
        for (std::uint32_t save = 1; save <= 2; ++save) {
            ASSERT_TRUE(rowStore.write({{"Request", save}}));
            struct stat status {};
            ASSERT_EQ(::lstat(file.constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, row.fileMode) << "save " << save;
            // A mode set on the file by hand is not carried over to the next.
            ASSERT_EQ(::chmod(file.constData(), 0666), 0);
        }
        EXPECT_EQ(rowStore.read(config::GenericToolValueNames), (SettingValues{{"Request", 2u}}));
    }
}

TEST_F(SettingsStoreTest, ASaveTheNextLoadWouldRefuseAsTooLargeIsNotWritten) {
    ASSERT_TRUE(store().write({{"Request", 1u}, {"WriteData", std::string("01")}}));
    // The 70000 characters push the file past the size a load accepts, so write has to refuse it.
    EXPECT_FALSE(store().write({{"Request", 2u}, {"WriteData", std::string(70000, 'A')}}));
    // Request is still 1, not 2: the save is refused as a whole, not just its oversized value.
    EXPECT_EQ(store().read(config::GenericToolValueNames),
              (SettingValues{{"Request", 1u}, {"WriteData", std::string("01")}}))
        << "the settings saved before stay";
}

// Names starting with ".settings.json.saving-" must go, whatever follows. Two near misses must
// stay: ".settings.json.other" lacks "saving-", and "settings.json.saving-x" lacks the leading
// dot.
TEST_F(SettingsStoreTest, TheNewFilesOfKilledSavesGoAtTheNextSave) {
    // In a folder of its own, so that the target does not appear in the listing of the store's
    // folder.
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QString folder = dir.filePath("etest");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {".settings.json.saving-Ab3dE6fG9hJk", ".settings.json.saving-x"}) {
        QFile leftover(folder + "/" + name);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("{\"half\": ");
    }
    ASSERT_TRUE(QFile::link(target, folder + "/.settings.json.saving-link"));
    for (const char* name : {".settings.json.other", "settings.json.saving-x"}) {
        QFile other(folder + "/" + name);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }

    ASSERT_TRUE(store().write({{"Request", 1u}}));
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot);
    // Sorted by character code, which puts the name with a leading dot first, as the expected list
    // has it.
    left.sort();
    EXPECT_EQ(left, QStringList({".settings.json.other", "settings.json", "settings.json.saving-x",
                                 "settings.lock"}))
        << "only names of the store's own new files go";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept") << "a link is removed, not what it points at";
}

TEST_F(SettingsStoreTest, ASaveLostToItsLockIsSaidOnce) {
    const std::string folder = dir.filePath("etest").toStdString();
    const std::string lost = "The settings were not saved to " + path().toStdString() + ": ";
    {
        const auto settings = tools::SettingsFolder::open(folder);
        ASSERT_TRUE(settings);
        // Must stay alive across the save below: it is what makes that save wait its 2000 ms and
        // give up.
        const tools::FileLock held = settings->lock("settings.lock");
        ASSERT_TRUE(held.held());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store().write({{"Request", 1u}}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  lost + "another save held settings.lock for 2000 ms.\n");
    }
    ASSERT_TRUE(QFile::remove(dir.filePath("etest/settings.lock")));
    // A folder takes the lock file's name, so it cannot be opened as a file. The entry inside
    // keeps it from being removed as an empty folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("etest/settings.lock/inside")));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store().write({{"Request", 1u}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              lost + "the lock file " + folder +
                  "/settings.lock cannot be used (Is a directory).\n");
    // Neither of the two failed saves may have created a store.
    EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
}
