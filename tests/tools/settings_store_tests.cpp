/*
 * Checks a settings store against a real JSON file in a temporary folder. Values go in through the
 * store and come back through the store, or the file is planted or inspected directly to pin down
 * its format. Each call of store() makes a new object on the same path, so what is read must have
 * come from the file. The etest folder does not exist at first: a save has to create it, and a
 * test that plants a file makes it beforehand.
 */
#include "tools/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using config::SettingValues;

namespace {

// Built from pointer and length, so the conversion does not depend on a terminating null.
const QString keyPath = QString::fromLatin1(
    config::GenericToolKeyPath.data(), static_cast<qsizetype>(config::GenericToolKeyPath.size()));

class SettingsStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("etest/settings.json"); }
    tools::SettingsStore store() const { return tools::SettingsStore({path()}); }

    // The folder must exist already, since opening a QFile for writing creates the file but not
    // its parent folder.
    void writeFile(const QByteArray& content) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Text that is not JSON gives an empty object here, so the checks on its values fail without a
    // crash.
    QJsonObject fileObject() const {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsStoreTest, NoFileIsNoStoreAndTheFirstSaveCreatesIt) {
    EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
    EXPECT_FALSE(QFile::exists(path())) << "reading creates nothing";

    ASSERT_TRUE(store().write({{"Request", 0x1A3u}, {"WriteData", std::string("01 02")}}));
    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    // Names with no stored value are left out of the result, so only the two saved ones come back.
    EXPECT_EQ(*stored, (SettingValues{{"Request", 0x1A3u}, {"WriteData", std::string("01 02")}}));
}

TEST_F(SettingsStoreTest, FileHoldsTheKeyPathAndTypedValues) {
    ASSERT_TRUE(store().write({{"ReadLen", 0xFFFFFFFFu},
                               {"LastDir", std::string("I")},
                               {"WriteData", std::string("10")}}));
    const QJsonObject key = fileObject().value(keyPath).toObject();
    EXPECT_TRUE(key.value("ReadLen").isDouble());
    // Read as a 64-bit integer because 4294967295 is beyond the range of toInt().
    EXPECT_EQ(key.value("ReadLen").toInteger(), 0xFFFFFFFFll);
    EXPECT_TRUE(key.value("WriteData").isString()) << "a string of digits stays a string";
    EXPECT_EQ(key.value("LastDir").toString(), "I");
}

TEST_F(SettingsStoreTest, WritingKeepsTheOtherValuesAndKeys) {
    QDir().mkpath(dir.filePath("etest"));
    // Backslashes are doubled because JSON escapes them: the file's Other\\Key is the key
    // Other\Key.
    writeFile(R"({"Other\\Key": {"Keep": 5}, ")" + keyPath.toUtf8().replace("\\", "\\\\") +
              R"(": {"Request": 1, "Index": 2}})");
    ASSERT_TRUE(store().write({{"Request", 7u}, {"Autosave", 0u}}));

    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    // Request is replaced, Index is kept from the file and Autosave is added.
    EXPECT_EQ(*stored, (SettingValues{{"Request", 7u}, {"Index", 2u}, {"Autosave", 0u}}))
        << "in the order asked for";
    EXPECT_EQ(fileObject().value("Other\\Key").toObject().value("Keep").toInt(), 5);
}

TEST_F(SettingsStoreTest, ValuesOfOtherTypesReadAsSuch) {
    QDir().mkpath(dir.filePath("etest"));
    // Only whole numbers from 0 to 4294967295 and strings count as settings here: 4294967296 is
    // one too many for Index, while Autosave holds the largest number allowed.
    writeFile(R"({")" + keyPath.toUtf8().replace("\\", "\\\\") +
              R"(": {"Request": -1, "Value": 1.5, "Index": 4294967296, "WriteData": true,
                    "ReadLen": [1], "LastDir": null, "Autosave": 4294967295}})");
    const auto stored = store().read(config::GenericToolValueNames);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 7u);
    // Values come back in the order of the names asked for, which puts Autosave last, after the
    // six of other types.
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE((*stored)[n].name);
        EXPECT_EQ((*stored)[n].value, config::SettingValue(config::OtherTypeValue{}));
    }
    EXPECT_EQ((*stored)[6].value, config::SettingValue(0xFFFFFFFFu));
}

TEST_F(SettingsStoreTest, AnInvalidFileIsNoStoreAndTheNextSaveReplacesIt) {
    QDir().mkpath(dir.filePath("etest"));
    // In turn: a text cut short, an array at the top level, an empty file, and valid JSON that has
    // a number where an object of settings belongs.
    for (const QByteArray& content :
         {QByteArray("{\"Software\\\\MIRVAK"), QByteArray("[1, 2]"), QByteArray(""),
          QByteArray("{\"Software\\\\MIRVAK\\\\USBTrevalon_ETest\\\\1.0\\\\\": 3}")}) {
        SCOPED_TRACE(content.toStdString());
        // Opening for writing truncates the file, so the good store saved by the round before is
        // gone.
        writeFile(content);
        EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
        ASSERT_TRUE(store().write({{"Request", 0x2Eu}}));
        EXPECT_EQ(store().read(config::GenericToolValueNames), (SettingValues{{"Request", 0x2Eu}}));
    }
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeWrittenSavesNothing) {
    // A file where the store's folder should be: no right, as root too, to make it.
    QFile blocker(dir.filePath("etest"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(store().write({{"Request", 1u}}));
    EXPECT_EQ(store().read(config::GenericToolValueNames), std::nullopt);
}

TEST_F(SettingsStoreTest, AFolderSharedWithAGroupGetsAFileTheGroupCanReplace) {
    // Without the group's right on the file, the next engineer of the group could not save.
    const QString folder = dir.filePath("etest");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup |
                                                  QFile::WriteGroup | QFile::ExeGroup));
    ASSERT_TRUE(store().write({{"Request", 1u}}));
    EXPECT_TRUE(QFile::permissions(path()) & QFile::WriteGroup);

    // The first save found no file and this one finds one, so both cases are checked for the
    // group's right.
    ASSERT_TRUE(store().write({{"Request", 2u}}));
    EXPECT_TRUE(QFile::permissions(path()) & QFile::WriteGroup) << "kept by the next save";
    EXPECT_EQ(store().read(config::GenericToolValueNames), (SettingValues{{"Request", 2u}}));
}
