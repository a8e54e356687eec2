/*
 * Checks that PrivateRuntimeDirectory returns the folder "runtime-" plus the user name below a
 * base only when it can be the user's own with mode 0700, and an empty string otherwise. Each row
 * prepares the place in a new temporary folder, then makes the call and looks at the result.
 */
#include "shell/RuntimeDirectory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using shell::PrivateRuntimeDirectory;

namespace {
// lstat does not follow a link, so a link is never taken for the folder it points to. A missing
// path gives 0, which is no folder either.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}
} // namespace

TEST(PrivateRuntimeDirectory, IsTheUsersOwnFolderWithModeOwnerOnlyOrNothing) {
    struct Row {
        const char* name;
        // Prepares what lies at the place beforehand; false when this machine cannot.
        std::function<bool(const std::string& place, const std::string& base)> before;
        bool taken;
    };
    const Row rows[] = {
        {"nothing there yet: made", [](auto&, auto&) { return true; }, true},
        {"the user's own folder, open to others: closed",
         [](const std::string& place, auto&) {
             // The umask can cut the mode given to mkdir: with 077 the folder would start at 0700
             // and there would be nothing to close. chmod is not subject to it.
             return ::mkdir(place.c_str(), 0755) == 0 && ::chmod(place.c_str(), 0755) == 0;
         },
         true},
        {"a link to a folder: refused",
         [](const std::string& place, const std::string& base) {
             const std::string target = base + "/elsewhere";
             return ::mkdir(target.c_str(), 0700) == 0 &&
                    ::symlink(target.c_str(), place.c_str()) == 0;
         },
         false},
        {"a file: refused",
         [](const std::string& place, auto&) {
             FILE* file = std::fopen(place.c_str(), "w");
             return file && std::fclose(file) == 0;
         },
         false},
        {"another user's folder: refused",
         [](const std::string& place, auto&) {
             // Giving a folder away needs root; without it the row fails as unprepared rather than
             // passing unseen.
             return ::mkdir(place.c_str(), 0700) == 0 && ::chown(place.c_str(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temporary;
        const std::string base = temporary.path().toStdString();
        const std::string place = base + "/runtime-someone";
        if (!row.before(place, base)) {
            ADD_FAILURE() << "could not prepare the place (another user's folder needs root)";
            continue;
        }
        const std::string given = PrivateRuntimeDirectory(base, "someone");
        if (row.taken) {
            EXPECT_EQ(given, place);
            EXPECT_TRUE(S_ISDIR(ModeOf(place)));
            // The mask 07777 drops the file type and keeps the set-id and sticky bits, so those
            // must be clear too.
            EXPECT_EQ(ModeOf(place) & 07777, 0700u);
        } else {
            EXPECT_EQ(given, "");
        }
    }
    EXPECT_EQ(PrivateRuntimeDirectory("/nonexistent/base", "someone"), "");
}
