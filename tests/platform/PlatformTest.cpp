#include <gtest/gtest.h>

#include <cerrno>

#include "platform/DriveMap.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "support/Errors.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::errorNumberOf;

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

TEST(Text, Cp1252RoundTripsThePoundSign) {
    const std::string pound = "\xA3";
    EXPECT_EQ(toQString(pound), QString(QChar(0x00A3)));
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xC2\xA3"
                                         "5")),
              "\xA3"
              "5");
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xE2\x82\xAC")), "\x80");  // the euro sign
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xE4\xB8\xAD")), "?");     // outside the code page
}

TEST(Text, BoxTextShowsEachBreakOnce) {
    EXPECT_EQ(boxText("a\n\r\rb\n\rc"), "a\n\nb\nc");  // the notes' separators
    EXPECT_EQ(boxText("a\r\rb"), "a\n\nb");            // parts one empty line apart
    EXPECT_EQ(boxText("Finished creating\r\r\nX"), "Finished creating\n\nX");
    EXPECT_EQ(boxText("Drive not ready for\rC:\\"), "Drive not ready for\nC:\\");
}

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
    EXPECT_EQ(files::splitLines("a\r\r\nb\r"), (V{"a", "", "b"}));
    EXPECT_EQ(files::splitLines(""), V{});
    EXPECT_EQ(files::splitLines("\r\n"), V{""});
}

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
    EXPECT_EQ(map.toNative("C:\\"), c);
    EXPECT_EQ(map.toNative("c:\\Missing\\X.TXT"), c + "/Missing/X.TXT");
    EXPECT_EQ(map.toWindows(c + "/Tessaran"), "C:\\Tessaran");
    EXPECT_EQ(map.toWindows(c), "C:\\");
    EXPECT_EQ(errorNumberOf([&] { map.toNative("Q:\\X.TXT"); }), 68);

    // The program's own files are bare names in the working folder, matched the same way.
    work.write("TessaranHistory.txt", "C:\\\r\n");
    EXPECT_EQ(map.toNative("tessaranHistory.txt"), work.pathOf("TessaranHistory.txt"));
}

TEST(DriveMap, ParsesTheEnvironmentForm) {
    const DriveMap map = DriveMap::parse("c=/home/ann,D=/media/usb,bad,E=");
    ASSERT_EQ(map.drives().size(), 2u);
    EXPECT_EQ(map.drives()[0].letter, 'C');
    EXPECT_EQ(*map.root('d'), "/media/usb");
}

TEST(Files, ReadErrorsCarryTheirNumbers) {
    testing::WorkFolder work;
    EXPECT_EQ(errorNumberOf([] { files::probe("nothing.txt"); }), 53);
    EXPECT_EQ(errorNumberOf([] { files::probe("C:\\NOFOLDER\\X.TXT"); }), 76);
    work.write("two.txt", "one\r\ntwo\r\n");
    files::LineReader reader("TWO.TXT");
    EXPECT_EQ(reader.readLine(), "one");
    EXPECT_EQ(reader.readLine(), "two");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(errorNumberOf([&] { reader.readLine(); }), 62);
}

// The reader cuts a file into the lines splitLines gives, also where a line is longer than
// what it reads at a time and a CR LF straddles that edge.
TEST(Files, TheLineReaderCutsLinesAsSplitLinesDoes) {
    testing::WorkFolder work;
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
        files::setFaultHook([failing](files::Operation op, const QString&) {
            return op == failing ? err::DiskFull : 0;
        });
        EXPECT_EQ(errorNumberOf([] { files::writeAtomically("TessaranSettings.txt", "new\r\n"); }),
                  61);
        files::setFaultHook({});
        EXPECT_EQ(work.read("TessaranSettings.txt"), "old\r\n");
    }
    files::writeAtomically("tessaransettings.txt", "new\r\n");
    EXPECT_EQ(work.read("TessaranSettings.txt"), "new\r\n");
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace tessaran
