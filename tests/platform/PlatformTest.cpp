/*
 * Checks the layer between the program's Windows-style text and paths and the Linux file system:
 * numbers and code-page text, drive letters mapped to native folders, and files read and written.
 * File cases set up a WorkFolder, call the code with bare names, drive paths or a LocalPath, and
 * then look at what is on disk. Failures are compared by number through errorNumberOf, or by
 * number and text through errorOf. The current folder, the environment, the locale and the fault
 * hook outlive a single call, so cases that change them restore them by hand or hold a guard.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <stdexcept>

#include "datafile/DataFile.h"
#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/LocalPath.h"
#include "platform/ProgramData.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "support/Errors.h"
#include "support/FaultHook.h"
#include "support/FifoReader.h"
#include "support/Locale.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::errorNumberOf;

// Reading stops at the first character that cannot extend the number, and text without a number
// gives 0 instead of an error. In "7e" no digit follows the e, so the exponent is dropped and 7
// remains; in "4 2" the blank ends the number at 4.
TEST(NumericValue, TakesTheLongestNumericPrefixAfterBlanks) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 0 ", 0},         {"2 OCX port value", 2},
        {"  231,", 231},    {"", 0},
        {"abc", 0},         {"   ", 0},
        {"-5x", -5},        {"12.5kg", 12.5},
        {".5", 0.5},        {"1e3", 1000},
        {"7e", 7},          {"+", 0},
        {" 65535 ", 65535}, {"\t42", 42},
        {"4 2", 4},         {".", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumericValue, NumbersReadAndWriteTheSameInEveryLocale) {
    for (const char* locale : testing::kCommaLocales) {
        SCOPED_TRACE(locale);
        const testing::LocaleGuard guard(locale);
        // Without this stop a locale that is not installed would let the checks below pass while
        // testing nothing but the locale already in force.
        ASSERT_TRUE(guard.set()) << "install locales-all";
        EXPECT_EQ(numericValue(" 99.5"), 99.5);
        EXPECT_EQ(numericValue("99,5"), 99.0);  // a comma ends a number, as in the C locale
        EXPECT_EQ(numericValue("+2.5e3x"), 2500.0);
        EXPECT_EQ(numericValue("-.25"), -0.25);
        EXPECT_EQ(numberText(9.68), "9.68");
        EXPECT_EQ(numberText(-0.125), "-0.125");
        // Large values change to an exponent with a capital E and a signed power.
        EXPECT_EQ(numberText(1e20), "1E+20");
        // The argument counts hundredths: 968 / 100 is shown as 9.68, with two decimals.
        EXPECT_EQ(datafile::amperesText(968), "9.68");
        // Beyond what a double holds whole: the fixed notation, with a point.
        EXPECT_EQ(datafile::amperesText(1e17), "1000000000000000.00");
    }
}

TEST(Text, Cp1252RoundTripsThePoundSign) {
    const std::string pound = "\xA3";
    EXPECT_EQ(toQString(pound), QString(QChar(0x00A3)));
    // The literals are split before the 5 because a hex escape takes in each hex digit that
    // follows, and the 5 would become part of it.
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xC2\xA3"
                                         "5")),
              "\xA3"
              "5");
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xE2\x82\xAC")), "\x80");  // the euro sign
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xE4\xB8\xAD")), "?");     // outside the code page
}

TEST(Text, BoxTextShowsEachBreakOnce) {
    // LF CR counts as one break, just as CR LF does. After the a come the pair LF CR and a lone
    // CR, which make two breaks; between b and c there is one pair, so one break.
    EXPECT_EQ(boxText("a\n\r\rb\n\rc"), "a\n\nb\nc");  // the notes' separators
    EXPECT_EQ(boxText("a\r\rb"), "a\n\nb");            // parts one empty line apart
    // The first CR stands alone and the second pairs with the LF, so three characters give two
    // breaks.
    EXPECT_EQ(boxText("Finished creating\r\r\nX"), "Finished creating\n\nX");
    EXPECT_EQ(boxText("Drive not ready for\rC:\\"), "Drive not ready for\nC:\\");
    // A CR LF and then a lone CR are two breaks: the LF is not paired again with that CR.
    EXPECT_EQ(boxText("a\r\n\rb"), "a\n\nb");
}

// Decimals come out as they would be typed, with a zero before the point and no binary remainder:
// 60.029 is not exact in a double, yet no further digits appear.
TEST(Text, NumberTextIsPlainDecimal) {
    EXPECT_EQ(numberText(231), "231");
    EXPECT_EQ(numberText(1.23), "1.23");
    EXPECT_EQ(numberText(0.05), "0.05");
    EXPECT_EQ(numberText(0), "0");
    EXPECT_EQ(numberText(60.029), "60.029");
    EXPECT_EQ(upperCase("c:\\data\\tessaran 21may04.txt"), "C:\\DATA\\TESSARAN 21MAY04.TXT");
}

TEST(Files, SplitLinesAcceptsEveryLineEnd) {
    using V = std::vector<std::string>;
    EXPECT_EQ(files::splitLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(files::splitLines("a\nb"), (V{"a", "b"}));
    // The first CR ends "a", the CR LF after it ends an empty line, and the closing CR ends "b"
    // without starting another line.
    EXPECT_EQ(files::splitLines("a\r\r\nb\r"), (V{"a", "", "b"}));
    EXPECT_EQ(files::splitLines(""), V{});
    // A break alone is one empty line, whereas empty text is no line at all.
    EXPECT_EQ(files::splitLines("\r\n"), V{""});
}

// The kernel reports ENOENT both for a missing file and for a missing folder, so the caller's flag
// has to tell them apart: true gives 53 for the file, false gives 76 for the folder.
TEST(Files, ErrnoTableSplitsMissingFileFromMissingFolder) {
    EXPECT_EQ(errorNumberForErrno(ENOENT, true), 53);
    EXPECT_EQ(errorNumberForErrno(ENOENT, false), 76);
    EXPECT_EQ(errorNumberForErrno(EACCES, true), 70);
    EXPECT_EQ(errorNumberForErrno(ENOSPC, true), 61);
    EXPECT_EQ(errorNumberForErrno(EIO, true), 57);
}

TEST(DriveMap, ResolvesWindowsPathsIgnoringCase) {
    testing::WorkFolder work;
    const QString c = work.driveRoot('C');
    QDir(c).mkpath("Tessaran");
    testing::writeNative(c + "/Tessaran/Tessaran 21May04 10-20-30.txt", "x");
    const DriveMap& map = DriveMap::current();

    EXPECT_EQ(map.toNative("C:\\TESSARAN\\TESSARAN 21MAY04 10-20-30.TXT"),
              c + "/Tessaran/Tessaran 21May04 10-20-30.txt");
    // A drive's root has no closing slash in its native form but keeps its backslash in the
    // Windows form, so the two directions are not mirror images in text.
    EXPECT_EQ(map.toNative("C:\\"), c);
    // Parts that match nothing on disk keep the spelling they came with, which lets a path to a
    // file not yet made be mapped too.
    EXPECT_EQ(map.toNative("c:\\Missing\\X.TXT"), c + "/Missing/X.TXT");
    EXPECT_EQ(map.toWindows(c + "/Tessaran"), "C:\\Tessaran");
    EXPECT_EQ(map.toWindows(c), "C:\\");
    // A letter without a drive in the map is an error, 68, not an empty result.
    EXPECT_EQ(errorNumberOf([&] { map.toNative("Q:\\X.TXT"); }), 68);

    // The program's own files are bare names in the working folder, matched the same way.
    work.write("TessaranHistory.txt", "C:\\\r\n");
    EXPECT_EQ(map.toNative("tessaranHistory.txt"), work.pathOf("TessaranHistory.txt"));
}

// The mount table's fifth field, with the escapes the kernel writes for a blank, a tab, a line
// break and a backslash: a stick labelled "MY STICK" is mounted at /media/ann/MY STICK.
TEST(DriveMap, ReadsTheMountPointsOfTheMountTable) {
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/ann/MY\\040STICK rw,nosuid shared:2 - vfat /dev/sdb1 rw\n"
        "41 22 8:33 / /mnt/a\\011b\\134c rw shared:3 - ext4 /dev/sdc1 rw\n"
        "42 22 8:49 / /media/ann/\\04 rw shared:4 - ext4 /dev/sdd1 rw\n"
        "\n";
    // An escape is a backslash and three octal digits: \040 is 32, a blank, \011 is 9, a tab, and
    // \134 is 92, a backslash. The last entry has only two digits after its backslash, so it stays
    // as written. The empty line at the end of the table yields no mount point.
    EXPECT_EQ(mountPointsOf(table),
              QStringList({"/", "/media/ann/MY STICK", "/mnt/a\tb\\c", "/media/ann/\\04"}));
}

TEST(DriveMap, DotDotAtADrivesRootStaysAtTheRoot) {
    testing::WorkFolder work;
    const QString c = work.driveRoot('C');
    QDir(c).mkpath("Tessaran");
    const DriveMap& map = DriveMap::current();
    // A ".." at the root is dropped instead of leaving the drive. C:\TESSARAN\..\..\..\X.TXT goes
    // down one folder and up three, and still ends as X.TXT directly in the root. C: without a
    // backslash is taken from the root as well.
    const struct {
        const char* windowsPath;
        QString native;
    } cases[] = {
        {"C:\\..\\outside\\TESSARAN 21MAY04 10-20-30.TXT",
         c + "/outside/TESSARAN 21MAY04 10-20-30.TXT"},
        {"C:\\TESSARAN\\..\\..\\..\\X.TXT", c + "/X.TXT"},
        {"C:..\\X.TXT", c + "/X.TXT"},
        // A name past a missing folder and back is matched on disk again.
        {"C:\\MISSING\\..\\TESSARAN\\.\\X.TXT", c + "/Tessaran/X.TXT"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(map.toNative(row.windowsPath), row.native) << row.windowsPath;
    }

    // A relative path climbs no higher than the root of the drive that holds the working folder.
    const DriveMap working({{'W', work.path(), {}}});
    work.makeFolder("Sub");
    QDir::setCurrent(work.pathOf("Sub"));
    // Sub lies one level below the root of W:, so the first ".." reaches the root and the other
    // two have no effect.
    EXPECT_EQ(working.toNative("..\\..\\..\\X.TXT"), work.pathOf("X.TXT"));
    // The current folder belongs to the whole process, so the step into Sub is undone before the
    // test ends.
    QDir::setCurrent(work.path());
}

TEST(DriveMap, AFolderBesideADrivesRootWhoseNameBeginsWithItIsNotOnThatDrive) {
    // C: is .../ann; .../ann2 lies beside it, on the drive of their parent.
    testing::WorkFolder work;
    const QString parent = work.pathOf("home");
    const QString ann = parent + "/ann";
    const QString ann2 = parent + "/ann2";
    QDir().mkpath(ann);
    QDir().mkpath(ann2 + "/Sub");
    // Roots may lie inside one another: ann/data is under both C: and Z:, and the deeper root, C:,
    // is chosen. For ann2 the match with ann has to end at a slash; a plain comparison of leading
    // characters would put it on C: as well.
    const DriveMap map({{'C', ann, {}}, {'Z', parent, {}}});
    EXPECT_EQ(map.toWindows(ann + "/data"), "C:\\data");
    EXPECT_EQ(map.toWindows(ann2), "Z:\\ann2");
    EXPECT_EQ(map.toWindows(ann2 + "/data"), "Z:\\ann2\\data");
    // A folder that no drive holds gives empty text here, not an error.
    EXPECT_EQ(DriveMap({{'C', ann, {}}}).toWindows(ann2), "");

    // A relative path from inside it climbs to the root of its own drive, not to C:'s.
    QDir::setCurrent(ann2 + "/Sub");
    // From ann2/Sub the first ".." gives ann2, the second gives the parent folder, which is the
    // root of Z:, and the third stays there.
    EXPECT_EQ(map.toNative("..\\..\\..\\X.TXT"), parent + "/X.TXT");
    QDir::setCurrent(work.path());
}

TEST(DriveMap, NamesTheCodePageCannotHoldAreReachedThroughQuestionMarks) {
    testing::WorkFolder work;
    const QString c = work.driveRoot('C');
    // Six letters of two bytes each. The Windows name has one question mark for each letter, so
    // six and not twelve.
    const QString cyrillic =
        QString::fromUtf8("utf8-\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    // The last two names differ only in a letter the code page lacks, so both become "Twin-?" and
    // neither can be told from the other.
    for (const QString& folder :
         {cyrillic, QStringLiteral("back\\slash"), QString::fromUtf8("Twin-\xD0\x96"),
          QString::fromUtf8("Twin-\xD0\xA9")}) {
        QDir(c).mkpath(folder);
        testing::writeNative(c + '/' + folder + "/x.txt", "x");
    }
    const DriveMap& map = DriveMap::current();

    EXPECT_EQ(windowsName(cyrillic), "utf8-??????");
    // Linux allows a backslash within a name, but in a Windows path it would split the name in
    // two, so it is replaced like a letter the code page lacks.
    EXPECT_EQ(windowsName("back\\slash"), "back?slash");
    EXPECT_EQ(windowsName(QString::fromUtf8("line\nbreak \xC2\xA3")), "line?break \xA3");
    EXPECT_EQ(map.toWindows(c + '/' + cyrillic + "/x.txt"), "C:\\utf8-??????\\x.txt");
    EXPECT_EQ(map.toWindows(c + "/back\\slash"), "C:\\back?slash");

    // Upper case, as the program stores paths; a "?" that fits two names stays unresolved.
    EXPECT_EQ(map.toNative("C:\\UTF8-??????\\X.TXT"), c + '/' + cyrillic + "/x.txt");
    EXPECT_EQ(map.toNative("C:\\BACK?SLASH\\X.TXT"), c + "/back\\slash/x.txt");
    EXPECT_EQ(map.toNative("C:\\TWIN-?\\X.TXT"), c + "/TWIN-?/X.TXT");
    // Since "TWIN-?" is left as typed and no folder has that name, the ambiguity shows up as a
    // missing folder and never as the wrong file.
    EXPECT_EQ(errorNumberOf([] { files::probe("C:\\TWIN-?\\X.TXT"); }), 76);

    const QDir root(c);
    EXPECT_TRUE(reachableByWindowsName(root, cyrillic));
    EXPECT_TRUE(reachableByWindowsName(root, "back\\slash"));
    // A name counts as reachable when its Windows form leads back to that same entry. Here the
    // form fits the twin as well, so the answer is no, though the folder exists.
    EXPECT_FALSE(reachableByWindowsName(root, QString::fromUtf8("Twin-\xD0\x96")));
}

TEST(DriveMap, ParsesTheEnvironmentForm) {
    // Lower-case letters are taken and stored in upper case, and the empty entry between the two
    // commas is skipped.
    const DriveMap map = DriveMap::parse("c=/home/ann,,D=/media/usb");
    ASSERT_EQ(map.drives().size(), 2u);
    EXPECT_EQ(map.drives()[0].letter, 'C');
    EXPECT_EQ(*map.root('d'), "/media/usb");

    for (const char* refused :
         {"C=/home/ann,\xCE\xA9=/media/usb", "1=/media/usb", "CD=/x", "D", "D=", "C=/a,c=/b",
          // Letters whose upper case is a letter A to Z are still none of them: dotless i, long s.
          "C=/a,\xC4\xB1=/media/usb", "\xC5\xBF=/x"}) {
        try {
            DriveMap::parse(refused);
            ADD_FAILURE() << refused << " was accepted";
        } catch (const std::invalid_argument& problem) {
            const std::string text(refused);
            // The faulty entry is the last one in each text; in "C=/a,c=/b" it is the second,
            // because it repeats the letter. Where there is no comma, find_last_of gives npos, and
            // npos + 1 wraps to 0, so the whole text is taken.
            const std::string badEntry = text.substr(text.find_last_of(',') + 1);
            EXPECT_NE(std::string(problem.what()).find('"' + badEntry + '"'), std::string::npos)
                << problem.what();
        }
    }
}

TEST(DriveMap, RefusedEnvironmentIsNamedAndTheDefaultMapUsed) {
    // Whether the variable was set is kept apart from its value, because a variable set to nothing
    // and one that is not set both read as empty, and each has to be put back as it was.
    const bool wasSet = qEnvironmentVariableIsSet("TESSARAN_DRIVES");
    const QByteArray before = qgetenv("TESSARAN_DRIVES");
    qputenv("TESSARAN_DRIVES", "C=/tmp,\xCE\xA9=/media/usb");
    ::testing::internal::CaptureStderr();
    // Unlike parse, fromEnvironment does not throw on a bad entry: it reports to stderr and drops
    // the whole value. The valid C=/tmp goes too, so C: is the home folder below.
    const DriveMap map = DriveMap::fromEnvironment();
    const std::string message = ::testing::internal::GetCapturedStderr();
    wasSet ? qputenv("TESSARAN_DRIVES", before) : qunsetenv("TESSARAN_DRIVES");

    EXPECT_NE(message.find("TESSARAN_DRIVES"), std::string::npos) << message;
    EXPECT_NE(message.find("\"\xCE\xA9=/media/usb\""), std::string::npos) << message;
    EXPECT_EQ(map.root('C'), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(map.root('Z'), QStringLiteral("/"));
    for (const DriveMap::Drive& drive : map.drives()) {
        EXPECT_TRUE(drive.letter >= 'C' && drive.letter <= 'Z') << int(drive.letter);
    }
}

TEST(Files, ReadErrorsCarryTheirNumbers) {
    testing::WorkFolder work;
    EXPECT_EQ(errorNumberOf([] { files::probe("nothing.txt"); }), 53);
    EXPECT_EQ(errorNumberOf([] { files::probe("C:\\NOFOLDER\\X.TXT"); }), 76);
    work.write("two.txt", "one\r\ntwo\r\n");
    // The file was made as two.txt; names in the working folder are matched without regard to
    // case.
    files::LineReader reader("TWO.TXT");
    EXPECT_EQ(reader.readLine(), "one");
    EXPECT_EQ(reader.readLine(), "two");
    // The CR LF after "two" ends that line and starts no third one. Reading on regardless is error
    // 62, so callers ask atEnd first.
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(errorNumberOf([&] { reader.readLine(); }), 62);
}

// The reader cuts a file into the lines splitLines gives, also where a line is longer than
// what it reads at a time and a CR LF straddles that edge.
TEST(Files, TheLineReaderCutsLinesAsSplitLinesDoes) {
    testing::WorkFolder work;
    // With 16383 letters the CR is byte 16384 and the LF byte 16385, so a read of 16384 bytes
    // would part the pair. In the last text the CR at that edge also ends the file, and no LF
    // follows.
    const std::string longLine(16383, 'x');
    const std::string texts[] = {
        "",
        "a",
        "a\r\n",
        "a\n\n",
        "a\r\rb",
        "\r\n\r\n",
        "a\n\rb\r",
        longLine + "\r\n" + longLine + "y\r\nlast",
        longLine + "\r",
    };
    for (const std::string& text : texts) {
        work.write("lines.txt", text);
        files::LineReader reader("lines.txt");
        std::vector<std::string> lines;
        while (!reader.atEnd()) {
            lines.push_back(reader.readLine());
        }
        EXPECT_EQ(lines, files::splitLines(text)) << text.size();
    }
}

TEST(Files, FailedAtomicWriteLeavesThePreviousFileWhole) {
    testing::WorkFolder work;
    work.write("TessaranSettings.txt", "old\r\n");
    for (auto failing :
         {files::Operation::Create, files::Operation::Write, files::Operation::Commit}) {
        {
            // The hook fails one step with DiskFull and lets the others pass with 0. The guard
            // lives only in this inner scope, so the old file is read back, and the write after
            // the loop is made, without a fault.
            const testing::FaultHookGuard faults([failing](files::Operation op, const QString&) {
                return op == failing ? err::DiskFull : 0;
            });
            EXPECT_EQ(
                errorNumberOf([] { files::writeAtomically("TessaranSettings.txt", "new\r\n"); }),
                61);
        }
        EXPECT_EQ(work.read("TessaranSettings.txt"), "old\r\n");
    }
    files::writeAtomically("tessaransettings.txt", "new\r\n");
    EXPECT_EQ(work.read("TessaranSettings.txt"), "new\r\n");
    // A single file means that the lower-case name replaced TessaranSettings.txt instead of making
    // a second file beside it.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 1);
}

constexpr const char* kLinkRefused =
    " is a symbolic link; the program does not write through links";
constexpr const char* kNotPlain = " is not a plain file; the program writes only plain files";

// Runs the action and returns the RunTimeError it throws, so that its number and its text can both
// be checked. Number 0 means nothing was thrown, which fails the comparisons below; an exception
// of another type passes through to the test.
RunTimeError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunTimeError& error) {
        return error;
    }
    return RunTimeError(0, "none");
}

TEST(Files, WorkingFileNeverFollowsALinkAtItsName) {
    testing::WorkFolder work;
    work.write("victim.txt", "keep\r\n");
    const QString victim = work.pathOf("victim.txt");
    // The target of this link does not exist. Opening the link to create a file would make the
    // target, so a check that only looked for an existing file would miss the link.
    const QString missing = work.pathOf("created-through-link.txt");
    ASSERT_TRUE(QFile::link(victim, work.pathOf("store.txt")));
    ASSERT_TRUE(QFile::link(missing, work.pathOf("store1.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.pathOf("store2.txt")).constData(), 0600), 0);

    const struct {
        const char* name;
        QString file;
        const char* says;
    } refused[] = {
        {"store.txt", "store.txt", kLinkRefused},
        {"STORE1.TXT", "store1.txt", kLinkRefused},
        {"store2.txt", "store2.txt", kNotPlain},
    };
    for (const auto& r : refused) {
        // The constructor itself refuses, before a byte is written. For a FIFO this matters
        // doubly, since a plain open for writing would wait for a reader.
        const RunTimeError error = errorOf([&] { files::Writer writer(r.name); });
        EXPECT_EQ(error.number(), 75) << r.name;
        // The message gives the name as it is on disk: STORE1.TXT is reported as store1.txt.
        EXPECT_EQ(error.description(), (work.pathOf(r.file) + r.says).toStdString());
    }
    EXPECT_EQ(work.read("victim.txt"), "keep\r\n");
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A plain file at the name is written afresh.
    work.write("TessaranOrigData.txt", "an older and longer download\r\n");
    // The earlier text is longer than the new one, so any of it left behind would show after
    // "new".
    files::Writer orig("TessaranOrigData.txt");
    orig.write("new\r\n");
    orig.close();
    EXPECT_EQ(work.read("TessaranOrigData.txt"), "new\r\n");
}

TEST(Files, TheProgramsOwnFilesAreNeverReplacedThroughALinkOrOverASpecialFile) {
    testing::WorkFolder work;
    work.write("victim.txt", "keep\r\n");
    const QString victim = work.pathOf("victim.txt");
    const QString missing = work.pathOf("created-through-link.txt");
    ASSERT_TRUE(QFile::link(victim, work.pathOf("TessaranSettings.txt")));
    ASSERT_TRUE(QFile::link(missing, work.pathOf("TessaranHistory.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.pathOf("Tessaran 21May04 10-20-30.txt")), 0600), 0);
    // A name that is no UTF-8 goes its own way to the disk; it is refused the same.
    const QString latin1 = decodeLocalPath("caf\xE9.csv");
    // The link is made with symlink and encodeLocalPath because the byte E9 is not valid UTF-8
    // here, and Qt's own encoding of the name might not give it back.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        encodeLocalPath(work.pathOf(latin1)).constData()),
              0);

    // Each write is kept as a function so that the loop can run it inside errorOf. The
    // AtomicWriter entry neither writes nor commits: creating it is enough to be refused.
    const struct {
        std::function<void()> write;
        QString file;
        const char* says;
    } refused[] = {
        {[] { files::writeAtomically("TessaranSettings.txt", "new\r\n"); }, "TessaranSettings.txt",
         kLinkRefused},
        {[] { files::writeAtomically("tessaranHistory.txt", "new\r\n"); }, "TessaranHistory.txt",
         kLinkRefused},
        {[] { files::AtomicWriter writer("Tessaran 21May04 10-20-30.txt"); },
         "Tessaran 21May04 10-20-30.txt", kNotPlain},
        {[&] { files::writeAtomically(LocalPath{work.pathOf(latin1)}, "new\r\n"); }, latin1,
         kLinkRefused},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file.toStdString());
        const RunTimeError error = errorOf(r.write);
        EXPECT_EQ(error.number(), 75);
        EXPECT_EQ(error.description(), (work.pathOf(r.file) + r.says).toStdString());
    }
    EXPECT_EQ(work.read("victim.txt"), "keep\r\n");
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Replacing a file by renaming another over it would spare the link's target but destroy the
    // link, so the link itself is checked too.
    EXPECT_TRUE(QFileInfo(work.pathOf("TessaranSettings.txt")).isSymLink());
    // Nothing is left beside them: no temporary file.
    ASSERT_EQ(::unlink(encodeLocalPath(work.pathOf(latin1)).constData()), 0);
    // QDir::System is needed for the FIFO and for the link whose target is missing; QDir::Files
    // alone leaves both out.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::System),
              QStringList({"Tessaran 21May04 10-20-30.txt", "TessaranHistory.txt",
                           "TessaranSettings.txt", "victim.txt"}));
}

TEST(Files, OnlyAPlainFileIsReadAndAFifoOrADeviceAtTheNameNeverWaits) {
    // Opened the usual way, a FIFO waits for a writer that never comes.
    testing::WorkFolder work;
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.pathOf("TessaranSettings.txt")).constData(), 0600),
              0);
    // Reading, unlike writing, may go through a link; what is refused here is the device at its
    // end. The message still names the link and not /dev/null.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), work.pathOf("TessaranHistory.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.pathOf("fifo.txt")).constData(), 0600), 0);
    constexpr const char* kNotRead = " is not a plain file; the program reads only plain files";

    const struct {
        const char* how;
        QString file;
        std::function<void()> read;
    } refused[] = {
        {"probe", "TessaranSettings.txt", [] { files::probe("TessaranSettings.txt"); }},
        {"line by line", "TessaranSettings.txt",
         [] { files::LineReader reader("tessaransettings.txt"); }},
        {"whole, a device behind a link", "TessaranHistory.txt",
         [] { files::readAll("TessaranHistory.txt"); }},
        {"its length", "TessaranHistory.txt", [] { files::length("TessaranHistory.txt"); }},
        {"a path the command line names", "fifo.txt",
         [&] { files::LineReader reader(LocalPath{work.pathOf("fifo.txt")}); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.how);
        const RunTimeError error = errorOf(r.read);
        EXPECT_EQ(error.number(), 75);
        EXPECT_EQ(error.description(), (work.pathOf(r.file) + kNotRead).toStdString());
    }
    // canRead turns the refusal into false, so callers can ask about a name without handling an
    // error.
    EXPECT_FALSE(files::canRead("TessaranSettings.txt"));
    work.write("ClearTessaran.txt", "Tessaran first loaded \r\n");
    EXPECT_TRUE(files::canRead("ClearTessaran.txt"));
}

TEST(Files, AnOutputTheUserNamesThatIsADeviceOrAFifoIsWrittenInPlace) {
    testing::WorkFolder work;
    const auto userNamed = files::AtomicWriter::Target::UserNamed;
    // Opening, writing and committing run as one action, so an error is caught whichever of the
    // three steps reports it.
    auto writeTo = [&](const QString& path, std::string_view bytes) {
        files::AtomicWriter writer(LocalPath{path}, userNamed);
        writer.write(bytes);
        writer.commit();
    };

    // Devices of its own, so that a fault here could never replace the system's nodes: a
    // null device takes it and stays the device it was.
    const QString null = work.pathOf("null");
    const QString full = work.pathOf("full");
    // Character devices 1,3 and 1,7 are Linux's null and full devices. Making them takes
    // privileges; if either call fails, the device checks are passed over and the rest of the test
    // still runs.
    const bool devices =
        ::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
        ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    struct stat status {};
    if (devices) {
        writeTo(null, "rows\r\n");
        // lstat looks at the name itself, so a link put in the device's place would not pass for
        // the device.
        ASSERT_EQ(::lstat(QFile::encodeName(null).constData(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        // A full device says so, and stays a device.
        const RunTimeError error = errorOf([&] { writeTo(full, std::string(8192, 'x')); });
        // A full device answers a write with ENOSPC, which the errno table checked above turns
        // into 61.
        EXPECT_EQ(error.number(), 61);
        ASSERT_EQ(::lstat(QFile::encodeName(full).constData(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }

    // A FIFO is written for its reader, not replaced.
    const QString fifo = work.pathOf("rows.fifo");
    // The reader is set up before the write, because opening a FIFO for writing normally waits
    // until someone has it open for reading.
    testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.made());
    writeTo(fifo, "rows\r\n");
    EXPECT_EQ(reader.finish(), "rows\r\n");
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // A plain file is replaced as ever, and a link the user names is followed to its file.
    work.write("out.csv", "earlier\r\n");
    // The same kind of link is refused for the program's own files; the UserNamed target is what
    // allows it here.
    ASSERT_TRUE(QFile::link(work.pathOf("out.csv"), work.pathOf("link.csv")));
    writeTo(work.pathOf("link.csv"), "new\r\n");
    EXPECT_EQ(work.read("out.csv"), "new\r\n");
    EXPECT_TRUE(QFileInfo(work.pathOf("link.csv")).isSymLink());
    // GTEST_SKIP leaves the test at once, so it comes last, after the FIFO and link checks that
    // need no privileges.
    if (!devices) {
        GTEST_SKIP() << "no device nodes can be made here (mknod needs root)";
    }
}

// The program's own files: beside a program in a build tree, in share/tessaran beside bin/ once
// installed; the build tree's copy wins where both exist.
TEST(ProgramData, FoundBesideTheProgramOrInTheInstalledDataFolder) {
    const struct {
        bool beside;
        bool installed;
        const char* expected;  // relative to the prefix; empty for none
    } cases[] = {
        {true, false, "bin/notes.txt"},
        {false, true, "share/tessaran/notes.txt"},
        {true, true, "bin/notes.txt"},
        {false, false, ""},
    };
    for (const auto& c : cases) {
        // Each case gets a new WorkFolder, so a notes.txt made for one row cannot be found by the
        // next.
        testing::WorkFolder work;
        work.makeFolder("prefix/bin");
        work.makeFolder("prefix/share/tessaran");
        if (c.beside) {
            work.write("prefix/bin/notes.txt", "x");
        }
        if (c.installed) {
            work.write("prefix/share/tessaran/notes.txt", "x");
        }
        // A folder bearing the wanted name sits right where the search looks first, and the result
        // must still be empty.
        work.makeFolder("prefix/bin/other.txt");  // a folder is no file
        // Looking at the first character tells an empty text, whose first character is the closing
        // zero, from a path.
        const QString expected =
            *c.expected ? work.pathOf(QStringLiteral("prefix/") + c.expected) : QString();
        EXPECT_EQ(files::programDataFile("notes.txt", work.pathOf("prefix/bin")), expected)
            << c.beside << c.installed;
        EXPECT_EQ(files::programDataFile("other.txt", work.pathOf("prefix/bin")), QString());
    }
}

}  // namespace
}  // namespace tessaran
