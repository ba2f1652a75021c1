/*
 * Checks how the screen turns what was typed or picked into a real folder and lists what is in it.
 * folderTarget only works on text and gives a path with an optional fallback; resolveTarget and
 * resolveFolder then look on the disk, through the drive map, and give the folder's name as stored
 * there. Failures are told apart by run-time error number: 76 for a missing folder, 68 for an
 * unknown drive, 71 for a known drive whose root is gone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "browse/Folders.h"
#include "platform/RunTimeError.h"
#include "support/Errors.h"
#include "support/WorkFolder.h"

namespace tessaran::browse {
namespace {

using testing::errorNumberOf;

// The whole name has to match, not just its beginning. In "a.b.txt" the star must reach past the
// first dot, to "a.b", before ".TXT" fits.
TEST(Wildcard, MatchesOneWildcardIgnoringCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"Tessaran *.TXT", "Tessaran 21May04 10-20-30.txt", true},
        {"Tessaran *.TXT", "TESSARAN 21MAY04.Txt", true},
        {"Tessaran *.TXT", "Tessaran21May04.txt", false},  // the blank is part of the prefix
        {"Tessaran *.TXT", "Tessaran 21May04.txt.bak", false},
        {"Tessaran 21may04*.TXT", "Tessaran 21May04 10-20-30.txt", true},
        {"*.TXT", "a.b.txt", true},
        {"*.???", "data.csv", true},
        {"*.???", "data.xlsx", false},
        {"*.???", "data.c", false},  // "?" stands for exactly one character
        {"*", "anything", true},
        {"*.TXT", "txt", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYc d", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesWildcard(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)),
                  c.matches)
            << c.pattern << " / " << c.name;
    }
}

// The joined path comes out in upper case. A root already ends in a backslash and gets no second
// one; the root itself does not count as below the root.
TEST(FilePaths, ADriveRootTakesTheNameDirectly) {
    EXPECT_EQ(selectedFilePath("C:\\", "X.TXT"), "C:\\X.TXT");
    EXPECT_EQ(selectedFilePath("C:\\Data", "Tessaran 21May04.txt"),
              "C:\\DATA\\TESSARAN 21MAY04.TXT");
    EXPECT_TRUE(isBelowDriveRoot("C:\\DATA", "C:\\"));
    EXPECT_FALSE(isBelowDriveRoot("C:\\", "C:\\"));
    EXPECT_FALSE(isBelowDriveRoot("D:\\DATA", "C:\\"));
}

// Only the text of the path is worked out here, so ".." is appended and not yet resolved. A path
// that starts with a slash of either kind takes just the drive of the folder shown: "\Logs" from
// "D:\Old\Deep" gives "D:\Logs".
TEST(FolderTarget, ADriveAloneARelativePathAndARootedPathEachHaveTheirRule) {
    // Keyed by the upper-case letter, which "d:" has to find too.
    const std::map<char, std::string> lastShown = {{'D', "D:\\Logs\\2004"}};
    const struct {
        const char* folder;
        const char* shown;
        const char* path;
        const char* fallback;
    } cases[] = {
        {"d:", "C:\\Data", "D:\\Logs\\2004", "D:\\"},  // the folder last shown on the drive
        {"E:", "C:\\Data", "E:\\", ""},                // a drive never shown: its root
        {"D:\\", "C:\\Data", "D:\\", ""},              // a root is a path, not a drive alone
        {"C:\\Other", "D:\\Logs", "C:\\Other", ""},
        {"2004", "C:\\Data", "C:\\Data\\2004", ""},
        {"Data", "C:\\", "C:\\Data", ""},  // a root already ends in "\"
        {"..", "C:\\Data", "C:\\Data\\..", ""},
        {"", "C:\\Data", "C:\\Data", ""},
        {"\\Logs", "D:\\Old\\Deep", "D:\\Logs", ""},
        {"/Logs", "D:\\Old", "D:/Logs", ""},
        {"Data", "", "Data", ""},  // the list stands nowhere yet: nothing to start from
    };
    for (const auto& c : cases) {
        const FolderTarget target = folderTarget(c.folder, c.shown, lastShown);
        EXPECT_EQ(target.path, c.path) << c.folder << " from " << c.shown;
        EXPECT_EQ(target.fallback, c.fallback) << c.folder << " from " << c.shown;
    }
}

TEST(FolderTarget, AFolderThatHasGoneFallsBackWhereThereIsAFallback) {
    // Has to come before the map is used, since C: leads into this work folder.
    testing::WorkFolder work;
    QDir(work.driveRoot('C')).mkpath("Data");
    const DriveMap& map = DriveMap::current();
    EXPECT_EQ(resolveTarget(map, {"C:\\Gone", "C:\\"}).path, "C:\\");
    EXPECT_EQ(resolveTarget(map, {"c:\\data", "C:\\"}).path, "C:\\Data");
    EXPECT_EQ(errorNumberOf([&] { resolveTarget(map, {"C:\\Gone", ""}); }), 76);
    // The fallback is tried and fails as well, and its error is the one reported: 68 for the
    // drive, not 76 for the folder.
    EXPECT_EQ(errorNumberOf([&] { resolveTarget(map, {"C:\\Gone", "Q:\\"}); }), 68);
}

TEST(ResolveFolder, FindsFoldersIgnoringCaseAndGivesTheirNamesAsOnDisk) {
    testing::WorkFolder work;
    QDir(work.driveRoot('C')).mkpath("Data/Logs 2004");
    const QString missingRoot = work.addDrive('E');
    // The drive stays in the map while its folder is gone, which sets error 71 apart from the 68
    // of a drive never added.
    QDir(missingRoot).removeRecursively();

    const Folder folder = resolveFolder(DriveMap::current(), "c:\\DATA\\logs 2004");
    EXPECT_EQ(folder.path, "C:\\Data\\Logs 2004");
    EXPECT_EQ(folder.native, work.driveRoot('C') + "/Data/Logs 2004");
    EXPECT_EQ(resolveFolder(DriveMap::current(), "C:").path, "C:\\");
    // The first ".." leads from Data to the root, and the other two stay there.
    EXPECT_EQ(resolveFolder(DriveMap::current(), "C:\\Data\\..\\..\\..").path, "C:\\");

    EXPECT_EQ(errorNumberOf([] { resolveFolder(DriveMap::current(), "C:\\Gone"); }), 76);
    EXPECT_EQ(errorNumberOf([] { resolveFolder(DriveMap::current(), "Q:\\"); }), 68);
    EXPECT_EQ(errorNumberOf([] { resolveFolder(DriveMap::current(), "E:\\"); }), 71);
}

TEST(Listing, ShowsVisibleEntriesInOrderIgnoringCase) {
    testing::WorkFolder work;
    const QString root = work.driveRoot('C');
    // Made out of order, so the lists below cannot be right just by following the order of
    // creation.
    QDir(root).mkpath("beta");
    QDir(root).mkpath("Alpha");
    QDir(root).mkpath(".hidden");
    testing::writeNative(root + "/b.TXT", "");
    testing::writeNative(root + "/A.txt", "");
    testing::writeNative(root + "/c.csv", "");
    // Fits "*.txt" and is left out only because a name starting with a dot is hidden.
    testing::writeNative(root + "/.secret.txt", "");

    EXPECT_EQ(subfolders(root), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(matchingFiles(root, "*.txt"), (QStringList{"A.txt", "b.TXT"}));
    // A folder that has gone is an error and not an empty list.
    EXPECT_EQ(errorNumberOf([&] { matchingFiles(root + "/gone", "*"); }), 76);
}

}  // namespace
}  // namespace tessaran::browse
