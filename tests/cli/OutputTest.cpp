// The table and JSON pieces the summary is written with.

#include <gtest/gtest.h>

#include "cli/SummaryOutput.h"

namespace tessaran::cli {
namespace {

TEST(AlignedTable, PadsByCharactersSoAPoundSignKeepsTheColumnsStraight) {
    EXPECT_EQ(alignedTable({{"Cost", "Day"}, {"£1.00:00", "1"}, {"$12.00:00", "2"}}, {true}),
              "     Cost  Day\n"
              " £1.00:00  1\n"
              "$12.00:00  2\n");
    // No trailing blanks after a short last cell.
    EXPECT_EQ(alignedTable({{"a", "long cell"}, {"bb", ""}}, {}), "a   long cell\nbb\n");
}

TEST(JsonString, EscapesQuotesBackslashesAndControlsAndKeepsUtf8) {
    EXPECT_EQ(jsonString("C:\\DATA\\\"x\".txt"), "\"C:\\\\DATA\\\\\\\"x\\\".txt\"");
    EXPECT_EQ(jsonString("a\tb\nc\x01"), "\"a\\u0009b\\u000ac\\u0001\"");
    EXPECT_EQ(jsonString("£"), "\"£\"");
}

}  // namespace
}  // namespace tessaran::cli
