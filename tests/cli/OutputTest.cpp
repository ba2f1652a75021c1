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

TEST(SummaryJson, AnArchivesUndatedDayIsAStringAsItsDatedOnesAre) {
    display::Summary summary;
    display::DayFigures dated;
    dated.number = 5;
    dated.date = QDate(2026, 10, 24);
    display::DayFigures undated;
    undated.number = 6;
    summary.days = {dated, undated};
    const struct {
        const char* undatedDay;
        const char* undatedJson;
    } cases[] = {
        {"undated", "{\"day\": \"undated 6\","},  // the archive's summary
        {"", "{\"day\": 6,"},                     // a file's summary, as it always was
    };
    for (const auto& c : cases) {
        const std::string json = summaryJson(summary, {"f", "\xC2\xA3", c.undatedDay});
        EXPECT_NE(json.find("{\"day\": \"2026-10-24\","), std::string::npos) << json;
        EXPECT_NE(json.find(c.undatedJson), std::string::npos) << json;
    }
}

}  // namespace
}  // namespace tessaran::cli
