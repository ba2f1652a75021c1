#include <gtest/gtest.h>

#include "export/SpreadsheetExport.h"

namespace tessaran {
namespace {

// Three records, the last with currents below a tenth of an ampere and of the maximum.
const std::string kDataLine = "   1, 231, 987,   5,   0, 229,  56, 120,   0, 240,9999,   0,";
const std::string kCopy =
    "Start Flag,Volts AC,Amps C1,Amps C2\r\n"
    "   1, 231, 9.87, 0.05\r\n"
    "   0, 229, 0.56, 1.20\r\n"
    "   0, 240,99.99, 0.00\r\n";

TEST(ExportPath, PutsXclIntoTheFileNameAndKeepsTheFolders) {
    const struct {
        const char* dataPath;
        const char* copyPath;
    } cases[] = {
        {"C:\\DATA\\TESSARAN 21MAY04 10-20-30.TXT", "C:\\DATA\\TESSARANXCL 21MAY04 10-20-30.TXT"},
        {"Tessaran 21May04 10-20-30.txt", "TessaranXCL 21May04 10-20-30.txt"},
        {"C:\\TESSARAN 21MAY04 10-20-30.TXT", "C:\\TESSARANXCL 21MAY04 10-20-30.TXT"},
        // A folder path of any length is left alone.
        {"C:\\LOGGER\\OLD\\TESSARAN 21MAY04 10-20-30.TXT",
         "C:\\LOGGER\\OLD\\TESSARANXCL 21MAY04 10-20-30.TXT"},
        {"C:\\DATA\\LOG.TXT", "C:\\DATA\\LOG.TXTXCL"},
        {"C:\\DATA\\ABCDEFGH", "C:\\DATA\\ABCDEFGHXCL"},
        {"A.TXT", "A.TXTXCL"},
        {"C:TESSARAN.TXT", "C:TESSARANXCL.TXT"},
        {"/home/ann/Tessaran 21May04 10-20-30.txt", "/home/ann/TessaranXCL 21May04 10-20-30.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportPath(c.dataPath), c.copyPath) << c.dataPath;
    }
}

TEST(ExportLine, WritesCurrentsAsAmperesAndKeepsTheOtherFields) {
    const struct {
        const char* piece;
        const char* line;
    } cases[] = {
        {"   1, 231, 987,   5", "   1, 231, 9.87, 0.05"},
        {"   0, 229,  56, 120", "   0, 229, 0.56, 1.20"},
        {"   0,   0,   0,   0", "   0,   0, 0.00, 0.00"},
        {"   7, 240,9999,  10", "   7, 240,99.99, 0.10"},
        // Damaged fields never give a broken or over-wide number.
        {"   0, 230,    ,  ab", "   0, 230, 0.00, 0.00"},
        {"   0, 230, -12,9e99", "   0, 230,-0.12,99.99"},
        // A short last piece gives only the fields it holds whole.
        {"   0, 230", "   0, 230"},
        {"   0, 230,", "   0, 230"},
        {"   0, 230,  9", "   0, 230"},
        {"   0, 230, 987", "   0, 230, 9.87"},
        {"   0, 230, 987,  1", "   0, 230, 9.87"},
        {"   1, 23", "   1"},
        {"   1", "   1"},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportLine(c.piece), c.line) << '"' << c.piece << '"';
    }
}

TEST(ExportText, CutsTheDataLineIntoRecords) {
    const std::string header = "Start Flag,Volts AC,Amps C1,Amps C2\r\n";
    EXPECT_EQ(exportText(kDataLine), kCopy);
    EXPECT_EQ(exportText(""), header);
    // 40 characters: exactly two records, the last comma of each left out.
    EXPECT_EQ(exportText("   1, 231, 987,   5,   0, 229,  56, 120,"),
              header + "   1, 231, 9.87, 0.05\r\n   0, 229, 0.56, 1.20\r\n");
    // A last piece holding only a start flag and volts; one ending in its fourth field.
    EXPECT_EQ(exportText("   1, 231, 987,   5,   0, 230"),
              header + "   1, 231, 9.87, 0.05\r\n   0, 230\r\n");
    EXPECT_EQ(exportText("   1, 231, 987,   5,  "), header + "   1, 231, 9.87, 0.05\r\n");
    EXPECT_EQ(exportText("   1, 231, 987,   5,   0, 230,  56, 120"),
              header + "   1, 231, 9.87, 0.05\r\n   0, 230, 0.56, 1.20\r\n");
}

}  // namespace
}  // namespace tessaran
