/*
 * Checks the text form of a data file in both directions: building its name, fixed-width records
 * and three lines, then reading fields, currents, the price and whole data lines back. The records
 * that recordText builds are also the input of the reading tests, so a change to the layout on one
 * side alone shows up as a mismatch. Only the write test touches the disk, in a work folder, where
 * a fault hook makes one write fail to show that the earlier file survives.
 */
#include <gtest/gtest.h>

#include "datafile/DataFile.h"
#include "datafile/Records.h"
#include "platform/Files.h"
#include "platform/RunTimeError.h"
#include "platform/Text.h"
#include "support/Errors.h"
#include "support/FaultHook.h"
#include "support/WorkFolder.h"

namespace tessaran::datafile {
namespace {

std::array<std::string, 13> months() {
    return monthNameTable();
}

TEST(DataFileName, DayAndTimeKeepTheirLeadingZeros) {
    EXPECT_EQ(fileName(QDateTime(QDate(2004, 6, 7), QTime(9, 5, 3)), months()),
              "Tessaran 07Jun04 09-05-03.txt");
    EXPECT_EQ(fileName(QDateTime(QDate(2004, 1, 1), QTime(0, 0, 0)), months()),
              "Tessaran 01Jan04 00-00-00.txt");
    EXPECT_EQ(fileName(QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59)), months()),
              "Tessaran 31Dec10 23-59-59.txt");
}

// Values are held to 0 to 9999 so that a field stays four characters and its comma; one character
// more would shift the fields after it, which are read by position.
TEST(DataFileRecord, FieldsAreRightJustifiedAndHeldTo9999) {
    const struct {
        long long value;
        const char* text;
    } cases[] = {{0, "   0,"},    {7, "   7,"},     {240, " 240,"},
                 {9999, "9999,"}, {10000, "9999,"}, {123456, "9999,"},
                 {-3, "   0,"},   {10, "  10,"},    {1000, "1000,"}};
    for (const auto& c : cases) {
        EXPECT_EQ(field(c.value), c.text) << c.value;
    }
    EXPECT_EQ(recordText({1, 231, 435, 12000}), "   1, 231, 435,9999,");
}

TEST(DataFileText, ThreeLinesEndedByCrLf) {
    const std::string data = recordText({1, 231, 435, 0}) + recordText({0, 232, 5, 10});
    EXPECT_EQ(fileText(2, 750, data),
              "Rate = 1m   Chips = 2\r\n 750 \r\n"
              "   1, 231, 435,   0,   0, 232,   5,  10,\r\n");
    // The first line is 21 characters and CR LF, so position 23 starts the price line. Without
    // records the third line is still there, empty.
    EXPECT_EQ(fileText(1, 0, "").substr(23), " 0 \r\n\r\n");
}

TEST(DataFileFields, ReadByPositionThroughTheNumericValue) {
    const std::string data = recordText({1, 231, 435, 0}) + recordText({0, 9999, 5, 10});
    const Records records(data);
    EXPECT_EQ(records.startFlag(1), 0);
    EXPECT_EQ(records.volts(1), 9999);
    EXPECT_EQ(records.ampsC1(1), 5);
    EXPECT_EQ(records.ampsC2(1), 10);
    EXPECT_EQ(valueAt(data, 2 * kRecordLength + kVoltsOffset), 0);  // wholly past the end
    EXPECT_EQ(recordCount(data), 2u);
    // Nineteen characters of a record are enough, so a lost last comma costs nothing; at eighteen
    // the last field may lack a digit and the record isn't counted.
    EXPECT_EQ(recordCount(data.substr(0, 39)), 2u);  // the last comma missing
    EXPECT_EQ(recordCount(data.substr(0, 38)), 1u);  // the last field cut short
    EXPECT_EQ(valueAt("  12", 1, 4), 12.0);          // a field cut short reads what it holds
    EXPECT_EQ(valueAt(" 1 2,", 1, 4), 1.0);          // the numeric prefix only
    EXPECT_EQ(valueAt("abcd", 1, 4), 0.0);
    // Any field, written by the writer or by hand, reads as the numeric-value rule reads it.
    for (const char* text : {"  12", " 1.5", "-3  ", "1e2 ", " +4 ", "\t 7,", "12. ", "9999",
                             "    ", "12ab", " 0 1", "007,", " .5 ", "1E+1"}) {
        // Each text is exactly four characters, so the field holds all of it. Positions count from
        // 1: counted from 0, "9999" would read as 999.
        EXPECT_EQ(valueAt(text, 1, 4), numericValue(text)) << '"' << text << '"';
    }
}

TEST(DataFileFields, CurrentsReadAsAmperesWithTwoDecimals) {
    const struct {
        double hundredths;
        const char* amperes;
    } cases[] = {{435, "4.35"},   {5, "0.05"},     {0, "0.00"},
                 {9999, "99.99"}, {-435, "-4.35"}, {-5, "-0.05"},
                 {37.7, "0.38"},  {-0.4, "0.00"},  {1e20, "1000000000000000000.00"}};
    for (const auto& c : cases) {
        // The value is rounded to a whole hundredth: 37.7 gives 0.38, and -0.4 gives 0.00 without
        // a minus sign. 1e20 is more than a 64-bit integer holds, yet must print in full.
        EXPECT_EQ(amperesText(c.hundredths), c.amperes) << c.hundredths;
    }
}

TEST(DataFilePrice, ReadByItsNumericValueWithinThePriceRange) {
    const struct {
        const char* line;
        long long price;
    } good[] = {
        {" 0 ", 0},       {" 65535 ", 65535},        {"750", 750}, {" 750.9 ", 750}, {"", 0},
        {"Rate = 1m", 0}, {" 999999999 ", kPriceMax}};
    for (const auto& c : good) {
        EXPECT_EQ(priceValue(c.line), c.price) << c.line;
    }
    // -0.5 is refused although dropping its fraction, as with 750.9, would leave an allowed 0: the
    // range applies to the value before it is cut.
    for (const char* bad : {" -5 ", " -0.5 ", " 1000000000 ", " 1e30 "}) {
        EXPECT_EQ(testing::errorNumberOf([&] { priceValue(bad); }), err::Overflow) << bad;
    }
    // Whatever the writer writes reads back.
    for (long long price : {0LL, 1LL, 750LL, 65535LL}) {
        EXPECT_EQ(priceValue(priceLine(price)), price);
    }
}

TEST(DataFileWrite, ReplacesTheFileWholeOrNotAtAll) {
    testing::WorkFolder work;
    const std::string data = recordText({1, 230, 100, 0});
    write("C:\\Tessaran 21May04 10-20-30.txt", 1, 750, data);
    // The path on drive C lands in drives/C beside the work folder.
    const QString name = "../drives/C/Tessaran 21May04 10-20-30.txt";
    EXPECT_EQ(work.read(name), fileText(1, 750, data));

    {
        // Only the commit fails; 0 lets the other operations go ahead. The second write has
        // another price and record, so any part of it that reached the file would show in the
        // comparison after the block.
        const testing::FaultHookGuard faults([](files::Operation operation, const QString&) {
            return operation == files::Operation::Commit ? err::DiskFull : 0;
        });
        EXPECT_THROW(write("C:\\Tessaran 21May04 10-20-30.txt", 1, 9, recordText({})),
                     RunTimeError);
    }
    EXPECT_EQ(work.read(name), fileText(1, 750, data));
}

TEST(DataFileLine, OnlyWholeFixedWidthRecordsAreADataLineAndAnEditedOneReadsToo) {
    const std::string two = recordText({1, 240, 435, 0}) + recordText({0, 239, 9999, 5});
    const struct {
        const char* what;
        std::string line;
        bool written;  // the archive takes it
        bool edited;   // a reader of one file takes it
    } cases[] = {
        {"two records as a download writes them", two, true, true},
        {"nothing", "", false, false},
        {"the last comma missing", two.substr(0, 39), false, true},
        {"a fraction and a sign in fields", "   0,99.5, 968,-435,", false, true},
        {"a field of blanks", "   0,    ,   1,   2,", false, true},
        {"a record cut short", two.substr(0, 30), false, false},
        {"a spreadsheet copy's row", "   1, 240, 4.35, 0.00", false, false},
        {"its header", "Start Flag,Volts AC,Amps C1,Amps C2", false, false},
        {"a CSV row", "2026-10-24T10:00:00+01:00,Logger 1,1,231,0.38,0.00", false, false},
        {"a text", "the fridge is on channel 2 since May", false, false},
    };
    // The edited form is free about what a field holds, not about its width. In the spreadsheet
    // row " 4.35" takes five characters, which puts its comma at 16 instead of 15, so neither form
    // accepts the line.
    for (const auto& c : cases) {
        EXPECT_EQ(isDataLine(c.line), c.written) << c.what;
        EXPECT_EQ(isDataLine(c.line, LineForm::Edited), c.edited) << c.what;
    }
}

}  // namespace
}  // namespace tessaran::datafile
