// tessaran summary --tariff run as a user runs it: the tables, the comparison, the JSON and the
// refusal of a broken tariff file.

#include <gtest/gtest.h>

#include "Program.h"
#include "datafile/DataFile.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran {
namespace {

using testing::ProgramRun;

// Two hours downloaded at 01:00 on 11 March 2026 (GMT): 23:00 on 10 March to 00:59 on the 11th,
// 250 V with 4 A and 2 A, so an hour is 1000 Wh on channel 1 and 500 Wh on channel 2.
constexpr const char* kDataName = "Tessaran 11Mar26 01-00-00.txt";

// Prices are in hundredths of a penny, so 2703 is 27.03p per kWh. The two rates must fill the
// whole day between them, and the second does so by wrapping past midnight. The change at 00:30
// falls in the middle of the data's second hour, which splits 11 March into half an hour of each
// band. The 5 % tax leaves fractions, so the expected amounts also test the rounding.
constexpr const char* kNightAndDay = R"({ "name": "Night and day",
  "periods": [ { "from": "2026-01-01", "tax_percent": 5, "standing_charge_per_day": 0,
      "rates": [ { "name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1350 },
                 { "name": "day",   "from": "07:30", "to": "00:30", "per_kwh": 2703 } ] } ] })";
// One rate from 00:00 to 00:00 covers the full day. With no tax_percent the amounts come out
// untaxed: 1000 Wh at 1000 costs exactly 1000. The standing charge of 6000 counts once for each
// day with data, even though each day here holds a single hour.
constexpr const char* kFlat = R"({"name": "Flat", "periods": [{"from": "2026-01-01",
    "standing_charge_per_day": 6000,
    "rates": [{"name": "all day", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})";

// GoogleTest builds a new fixture for each test, so the data file and both tariffs are written
// afresh and a test can add files of its own without another test relying on them.
class TariffSummary : public ::testing::Test {
  protected:
    TariffSummary() {
        std::string line;
        // 120 one-minute records make the two hours that end at the download time in the file's
        // name. Only the first record has 1 in its first field. The currents are in hundredths of
        // an ampere: 400 is 4 A, and 250 V x 4 A for 60 minutes gives 1000 Wh.
        for (int k = 0; k < 120; ++k) {
            line += datafile::recordText({k == 0 ? 1 : 0, 250, 400, 200});
        }
        work.write(kDataName, "Rate = 1m   Chips = 1\r\n 1500 \r\n" + line + "\r\n");
        work.write("nd.json", kNightAndDay);
        work.write("flat.json", kFlat);
    }
    // Runs the summary on the fixture's data file with the options placed after it. Bare file
    // names work because the program is given the work folder's path. The time zone is set
    // explicitly since the split into days, and the band a minute falls in, depend on local clock
    // time; another zone could move midnight and change every expected amount.
    ProgramRun summary(const QStringList& options) {
        QProcessEnvironment environment = testing::noDisplayEnvironment();
        environment.insert("TZ", testing::kLondon);
        return testing::runProgram(QStringList{"summary", kDataName} + options, work.path(),
                                   environment);
    }
    // Has to live as long as the test, since every run of the program reads its files from this
    // folder.
    testing::WorkFolder work;
};

// Night and day, by hand: 10 Mar, an hour of day: 1000 Wh x 27.03 = 2703, + 5 % = 2838.15;
// 500 Wh 1351.5 is 1352, 1419.6. 11 Mar, half an hour each: 1352 + 675 = 2027, 2128.35;
// 676 + 338 = 1014, 1064.7. So 4966 + 2485 = 7451. Flat: 1000 + 500 and 60p a day, 15000.
TEST_F(TariffSummary, TextHasATableForEachTariffAndTheComparison) {
    const ProgramRun got = summary({"--tariff", "nd.json", "--tariff", "flat.json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    // The tariff part is compared from here to the end of the output, so anything printed after
    // the comparison would fail the test. The position is asserted first because substr throws
    // when given npos.
    const std::size_t at = got.out.find("\nTariff  Night and day");
    ASSERT_NE(at, std::string::npos) << got.out;
    // Every amount without the blank of the logger's figures, every kWh with three decimals.
    EXPECT_EQ(got.out.substr(at),
              "\nTariff  Night and day (prices of 2026-01-01 used for every later day)\n"
              "Day          night C1   night C2     day C1     day C2   C1 cost   C2 cost  "
              "Standing charge     Total\n"
              "2026-03-10  0.000 kWh  0.000 kWh  1.000 kWh  0.500 kWh  £0.28:38  £0.14:20  "
              "       £0.00:00  £0.42:58\n"
              "2026-03-11  0.500 kWh  0.250 kWh  0.500 kWh  0.250 kWh  £0.21:28  £0.10:65  "
              "       £0.00:00  £0.31:93\n"
              "Total       0.500 kWh  0.250 kWh  1.500 kWh  0.750 kWh  £0.49:66  £0.24:85  "
              "       £0.00:00  £0.74:51\n"
              "\nTariff  Flat (prices of 2026-01-01 used for every later day)\n"
              "Day         all day C1  all day C2   C1 cost   C2 cost  Standing charge     Total\n"
              "2026-03-10   1.000 kWh   0.500 kWh  £0.10:00  £0.05:00         £0.60:00  £0.75:00\n"
              "2026-03-11   1.000 kWh   0.500 kWh  £0.10:00  £0.05:00         £0.60:00  £0.75:00\n"
              "Total        2.000 kWh   1.000 kWh  £0.20:00  £0.10:00         £1.20:00  £1.50:00\n"
              "\nNight and day would have cost £0.74:51, Flat £1.50:00: Night and day is £0.75:49 "
              "cheaper over these 2 days\n");
}

// The tariffs are given in the opposite order to the text test, so a fixed or sorted order would
// show. Each amount is rounded by itself, so bands need not add up to their day: on 11 March
// channel 1 has 709 + 1420 = 2129, while the day, rounded once from 2128.35, is 2128. The tariff's
// total does add the rounded days: 2838 + 2128 = 4966.
TEST_F(TariffSummary, JsonGivesTheTariffsInTheOrderGivenWithTaxIncluded) {
    // The bands of 11 Mar with their own tax: day 1352 is 1419.6 and 676 is 709.8; night 675 is
    // 708.75 and 338 is 354.9.
    const ProgramRun got = summary({"--json", "--tariff", "flat.json", "--tariff", "nd.json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    // Starts at the bracket closing the array before it, which pins where "tariffs" stands;
    // comparing to the end of the output also makes it the last member.
    const std::size_t at = got.out.find("  ],\n  \"tariffs\": [");
    ASSERT_NE(at, std::string::npos) << got.out;
    EXPECT_EQ(
        got.out.substr(at),
        "  ],\n"
        "  \"tariffs\": [\n"
        "    {\"name\": \"Flat\", \"cost_c1\": 2000, \"cost_c2\": 1000, \"standing_charge\": "
        "12000, "
        "\"undated_minutes\": 0, \"unpriced_minutes\": 0, \"days\": [\n"
        "      {\"day\": \"2026-03-10\", \"cost_c1\": 1000, \"cost_c2\": 500, \"standing_charge\": "
        "6000, \"unpriced_minutes\": 0, \"bands\": [{\"name\": \"all day\", \"energy_wh_c1\": "
        "1000, \"energy_wh_c2\": 500, "
        "\"cost_c1\": 1000, \"cost_c2\": 500}]},\n"
        "      {\"day\": \"2026-03-11\", \"cost_c1\": 1000, \"cost_c2\": 500, \"standing_charge\": "
        "6000, \"unpriced_minutes\": 0, \"bands\": [{\"name\": \"all day\", \"energy_wh_c1\": "
        "1000, \"energy_wh_c2\": 500, "
        "\"cost_c1\": 1000, \"cost_c2\": 500}]}\n"
        "    ]},\n"
        "    {\"name\": \"Night and day\", \"cost_c1\": 4966, \"cost_c2\": 2485, "
        "\"standing_charge\": 0, \"undated_minutes\": 0, \"unpriced_minutes\": 0, \"days\": [\n"
        "      {\"day\": \"2026-03-10\", \"cost_c1\": 2838, \"cost_c2\": 1420, "
        "\"standing_charge\": "
        "0, \"unpriced_minutes\": 0, \"bands\": [{\"name\": \"night\", \"energy_wh_c1\": 0, "
        "\"energy_wh_c2\": 0, "
        "\"cost_c1\": 0, \"cost_c2\": 0}, {\"name\": \"day\", \"energy_wh_c1\": 1000, "
        "\"energy_wh_c2\": 500, \"cost_c1\": 2838, \"cost_c2\": 1420}]},\n"
        "      {\"day\": \"2026-03-11\", \"cost_c1\": 2128, \"cost_c2\": 1065, "
        "\"standing_charge\": "
        "0, \"unpriced_minutes\": 0, \"bands\": [{\"name\": \"night\", \"energy_wh_c1\": 500, "
        "\"energy_wh_c2\": 250, "
        "\"cost_c1\": 709, \"cost_c2\": 355}, {\"name\": \"day\", \"energy_wh_c1\": 500, "
        "\"energy_wh_c2\": 250, \"cost_c1\": 1420, \"cost_c2\": 710}]}\n"
        "    ]}\n"
        "  ]\n"
        "}\n");
}

// Channel 2 on a meter of its own under Flat: each tariff prices channel 1, Flat channel 2
// (500 Wh a day, 500), and both meters' standing charges count. Night and day's channel 1 is
// 4966 as above, Flat's 2000 and its own 12000; each total gains 1000 + 12000 for channel 2's
// meter: 17966 and 27000.
TEST_F(TariffSummary, ChannelTwoOnItsOwnTariff) {
    const ProgramRun got =
        summary({"--tariff", "nd.json", "--tariff", "flat.json", "--tariff-c2", "flat.json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    EXPECT_NE(got.out.find("\nTariff  Night and day + Flat (C2) (prices of"), std::string::npos)
        << got.out;
    // The difference is 27000 - 17966 = 9034, printed as £0.90:34: pounds, pence, then hundredths
    // of a penny.
    EXPECT_NE(got.out.find("\nNight and day + Flat (C2) would have cost £1.79:66, Flat + Flat "
                           "(C2) £2.70:00: Night and day + Flat (C2) is £0.90:34 cheaper over "
                           "these 2 days\n"),
              std::string::npos)
        << got.out;

    // Without a --tariff there is nothing to price channel 1, so the option alone is refused with
    // status 2.
    const ProgramRun alone = summary({"--tariff-c2", "flat.json"});
    EXPECT_EQ(alone.exitStatus, 2);
    EXPECT_NE(alone.err.find("--tariff-c2 prices channel 2 beside a --tariff for channel 1"),
              std::string::npos)
        << alone.err;
}

// The minutes the tariff gives no cost: 00:30-00:59 on 11 Mar, which no slot holds. Those
// without clock time are counted apart, at the logger's price.
TEST_F(TariffSummary, JsonCountsTheMinutesNoSlotHolds) {
    // The period takes its prices from a CSV file, named relative to the same work folder, in
    // place of a list of rates.
    work.write("slots.json", R"({"name": "Slots", "periods": [{"from": "2026-01-01",
        "slots": "march.csv"}]})");
    // The single slot covers the first 90 of the 120 minutes. Its end is exclusive: the minute at
    // 00:30 is already unpriced, which gives 30 and not 29. 10 March costs 2703 and 1351.5,
    // rounded to 1352; the priced half hour of 11 March costs 1351.5 and 675.75, rounded to 1352
    // and 676. The totals are 4055 and 2028.
    work.write("march.csv", "start,end,per_kwh\n2026-03-10T23:00Z,2026-03-11T00:30Z,2703\n");
    const ProgramRun got = summary({"--json", "--tariff", "slots.json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    // Only the start of each object is matched, up to its counts of minutes; the bands that follow
    // are left open.
    for (const char* expected :
         {"{\"name\": \"Slots\", \"cost_c1\": 4055, \"cost_c2\": 2028, \"standing_charge\": 0, "
          "\"undated_minutes\": 0, \"unpriced_minutes\": 30, \"days\": [\n",
          "{\"day\": \"2026-03-10\", \"cost_c1\": 2703, \"cost_c2\": 1352, \"standing_charge\": "
          "0, \"unpriced_minutes\": 0, ",
          "{\"day\": \"2026-03-11\", \"cost_c1\": 1352, \"cost_c2\": 676, \"standing_charge\": 0, "
          "\"unpriced_minutes\": 30, "}) {
        EXPECT_NE(got.out.find(expected), std::string::npos) << expected << "\n" << got.out;
    }

    // The same records under a name that holds no download time, so no minute can be placed on a
    // day or in a slot.
    work.write("load.txt", work.read(kDataName));
    const ProgramRun undated =
        testing::runProgram({"summary", "load.txt", "--json", "--tariff", "slots.json"},
                            work.path(), testing::noDisplayEnvironment());
    // All 120 minutes count as undated and none as unpriced, so no minute is counted twice, and
    // the list of days stays empty.
    EXPECT_NE(undated.out.find("\"undated_minutes\": 120, \"unpriced_minutes\": 0, \"days\": []"),
              std::string::npos)
        << undated.out;
}

TEST_F(TariffSummary, ABrokenTariffFileStopsWithStatus2BeforeAnythingIsComputed) {
    // The only rate ends at 12:00, so half of each day has no price. The error names the period
    // and the point where the first gap begins.
    work.write("broken.json", R"({"name": "B", "periods": [{"from": "2026-01-01", "rates": [
        {"name": "a", "from": "00:00", "to": "12:00", "per_kwh": 1}]}]})");
    // The sound tariff comes first, so an empty standard output shows that its table is not
    // printed before the second file is refused.
    const ProgramRun got = summary({"--tariff", "nd.json", "--tariff", "broken.json"});
    EXPECT_EQ(got.exitStatus, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              "tessaran: broken.json: periods[0] (from 2026-01-01): no rate covers Mon "
              "at 12:00\n");
    // Even before the data file is read.
    QProcessEnvironment environment = testing::noDisplayEnvironment();
    // Neither the data file nor the tariff exists. The error naming absent.json, and not none.txt,
    // is what proves the order of reading.
    const ProgramRun missing = testing::runProgram(
        {"summary", "none.txt", "--tariff", "absent.json"}, work.path(), environment);
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_EQ(missing.err, "tessaran: absent.json: cannot be read (No such file or directory)\n");
}

TEST_F(TariffSummary, TheArchivesSummaryTakesTariffsToo) {
    QProcessEnvironment environment = testing::noDisplayEnvironment();
    environment.insert("TZ", testing::kLondon);
    const QString archive = work.pathOf("a.sqlite");
    // The archive has to be filled before it can be summarised. Adding and summarising share one
    // environment, so both work in the same time zone.
    const ProgramRun added = testing::runProgram(
        {"archive", "add", "--archive", archive, kDataName}, work.path(), environment);
    ASSERT_EQ(added.exitStatus, 0) << added.err;

    const ProgramRun got = testing::runProgram({"archive", "summary", "--archive", archive,
                                                "--tariff", "nd.json", "--tariff", "flat.json"},
                                               work.path(), environment);
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    // The amounts must equal those of the summary made straight from the data file, so going
    // through the archive changes neither the minutes nor their days.
    EXPECT_NE(got.out.find("\nTariff  Flat (prices of 2026-01-01 used for every later day)\n"),
              std::string::npos)
        << got.out;
    EXPECT_NE(got.out.find("\nNight and day would have cost £0.74:51, Flat £1.50:00: Night and day "
                           "is £0.75:49 cheaper over these 2 days\n"),
              std::string::npos)
        << got.out;

    const ProgramRun json = testing::runProgram(
        {"archive", "summary", "--archive", archive, "--json", "--tariff", "flat.json"},
        work.path(), environment);
    EXPECT_NE(json.out.find("\"tariffs\": [\n    {\"name\": \"Flat\", \"cost_c1\": 2000, "
                            "\"cost_c2\": 1000, \"standing_charge\": 12000"),
              std::string::npos)
        << json.out;

    // The archive holds good data here, so the refusal can only come from the tariff file, with
    // the same status and wording as for a data file.
    const ProgramRun refused =
        testing::runProgram({"archive", "summary", "--archive", archive, "--tariff", "none.json"},
                            work.path(), environment);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.err, "tessaran: none.json: cannot be read (No such file or directory)\n");
}

}  // namespace
}  // namespace tessaran
