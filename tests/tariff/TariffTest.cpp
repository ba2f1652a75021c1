/*
 * Tests how tariff JSON and slot CSV become priced periods, and how broken input is turned down.
 * Most tests hand text to parseTariff or parseSlots and read back the bands, dates and prices; the
 * others write files into a temporary folder and go through readTariffFile, which puts the path in
 * front of the same refusals. Broken input must throw a Refusal whose text begins with an expected
 * phrase, and a shared helper wraps a single rate in an otherwise valid tariff. The rounding of
 * money is tested directly on numbers, without a tariff.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <fstream>

#include "tariff/Tariff.h"
#include "tariff/TariffFixtures.h"

namespace tessaran::tariff {
namespace {

// Bands are numbered in the order their rates appear, so night is 0 and day is 1. A rate holds its
// first minute but not its last: night runs from minute 30 (00:30) up to 449, and 450 (07:30) is
// already day. Tax is kept in hundredths of a percent, so 5 becomes 500.
TEST(TariffFile, ReadsPeriodsBandsAndPrices) {
    const Tariff t = parseTariff(testing::kNightAndDay);
    EXPECT_EQ(t.name, "Night and day");
    ASSERT_EQ(t.periods.size(), 2u);
    const Period& first = t.periods[0];
    EXPECT_EQ(first.from, QDate(2026, 1, 1));
    EXPECT_EQ(first.taxBasisPoints, 500);
    ASSERT_EQ(first.bands.size(), 2u);
    EXPECT_EQ(first.bands[0].name, "night");
    // The band of a minute, either side of each edge and across midnight.
    const std::vector<std::pair<int, int>> minuteBand{{0, 1},   {29, 1},  {30, 0},
                                                      {449, 0}, {450, 1}, {1439, 1}};
    // The day rate ends at an earlier clock time than it starts, so it wraps: minutes 1439, 0 and
    // 29 must give band 1 on the same weekday.
    for (const auto& [minute, band] : minuteBand) {
        EXPECT_EQ(first.bandAt(3, minute), band) << "minute " << minute;
    }
    // A date before the first period is priced by that first period instead of failing. Otherwise
    // a period holds from its own `from` date, that day included, until the next one begins.
    EXPECT_EQ(t.periodOn(QDate(2025, 6, 1)).from, QDate(2026, 1, 1));  // before the first
    EXPECT_EQ(t.periodOn(QDate(2026, 10, 22)).from, QDate(2026, 1, 1));
    EXPECT_EQ(t.periodOn(QDate(2026, 10, 23)).from, QDate(2026, 10, 23));
}

// Covers the forms a rate may take: "24:00" as an end, equal start and end for a whole day, day
// names in either case ("wed"), a tax with a decimal (17.5 becomes 1750) and a standing charge
// left out, which reads as 0.
TEST(TariffFile, WeekendRatesAllDayBandsAndTheEndOfTheDay) {
    const Tariff t = parseTariff(R"({"name": "Weekend", "periods": [{"from": "2026-01-01",
        "tax_percent": 17.5, "rates": [
        {"name": "week", "from": "07:00", "to": "24:00", "per_kwh": 2000,
         "days": ["Mon", "Tue", "wed", "Thu", "Fri"]},
        {"name": "early", "from": "00:00", "to": "07:00", "per_kwh": 1000,
         "days": ["Mon", "Tue", "Wed", "Thu", "Fri"]},
        {"name": "weekend", "from": "00:00", "to": "00:00", "per_kwh": 900, "days": ["Sat", "Sun"]}]}]})");
    const Period& p = t.periods[0];
    EXPECT_EQ(p.taxBasisPoints, 1750);
    EXPECT_EQ(p.standingChargePerDay, 0);
    // Weekdays count from Monday as 1 to Sunday as 7. Minute 419 is 06:59, the last one before
    // "week" takes over at 07:00, so Monday still has "early", band 1. Friday's minute 1439 is
    // 23:59, which an end of 24:00 must include.
    EXPECT_EQ(p.bandAt(1, 419), 1);
    EXPECT_EQ(p.bandAt(5, 1439), 0);
    EXPECT_EQ(p.bandAt(6, 0), 2);
    EXPECT_EQ(p.bandAt(7, 1439), 2);
}

// Energy is counted in thousandths of a kWh and the price is per kWh, so the product is divided by
// 1000: 500 * 2703 / 1000 = 1351.5, which goes up to 1352. Cost and tax are each rounded to a
// whole number, a half going up.
TEST(TariffFile, MoneyIsRoundedToWholeHundredthsHalfUp) {
    EXPECT_EQ(energyCost(500, 2703), 1352);  // 1351.5
    EXPECT_EQ(energyCost(250, 2703), 676);   // 675.75
    EXPECT_EQ(energyCost(1, 1350), 1);       // 1.35
    EXPECT_EQ(energyCost(0, 1350), 0);
    // The product before the division is about 1e20, beyond what a 64-bit integer holds, while the
    // result fits. Multiplying in plain 64-bit arithmetic would break this line.
    EXPECT_EQ(energyCost(100'000'000'000, kMoneyMax), 99'999'999'900'000'000);  // no overflow
    Period p;
    p.taxBasisPoints = 500;
    // Tax is added to the amount and the sum rounded: 10 * 1.05 = 10.5 gives 11, and 5406 * 1.05 =
    // 5676.3 gives 5676.
    EXPECT_EQ(p.withTax(10), 11);  // 10.5
    EXPECT_EQ(p.withTax(9), 9);    // 9.45
    EXPECT_EQ(p.withTax(5406), 5676);
    p.taxBasisPoints = 0;
    EXPECT_EQ(p.withTax(5406), 5406);
}

// A one-period tariff around the given rates, for the refusals of a broken rate.
std::string withRates(const std::string& rates, const std::string& extra = "") {
    // `extra` is pasted in front of "rates", so a caller must end it with its own comma, as in
    // "tax_percent": 5 followed by a comma.
    return R"({"name": "T", "periods": [{"from": "2026-01-01", )" + extra + R"("rates": [)" +
           rates + "]}]}";
}
// Equal `from` and `to` mean the whole day, and with no "days" the rate holds on each weekday.
// Alone it therefore covers a period fully, so a case built on it can fail only by what is added.
const std::string kAllDay = R"({"name": "all", "from": "00:00", "to": "00:00", "per_kwh": 1000})";

TEST(TariffFile, RefusesEveryBrokenRuleWithOneLine) {
    struct Case {
        std::string json;
        // The start of the expected message, not the whole of it. A case may stop early where the
        // rest is the JSON parser's own wording or is already spelled out by another case.
        std::string rule;
    };
    const std::vector<Case> cases{
        {"{\"name\": \"T\",", "is not JSON ("},
        {"[1, 2]", "must be one JSON object, the tariff"},
        {R"({"periods": []})", "name is missing"},
        {R"({"name": " ", "periods": []})", "name must be a text of visible characters"},
        {R"({"name": "A\nB", "periods": []})", "name must be a text of visible characters"},
        {R"({"name": "T"})", "periods is missing"},
        {R"({"name": "T", "periods": []})", "periods must be a list of 1 to 1000 entries"},
        {R"({"name": "T", "periods": [], "tax": 5})", "the tariff has an unknown field \"tax\""},
        {R"({"name": "T", "periods": [1]})", "periods[0] must be an object"},
        {"{\"name\": \"T\", \"periods\": [], \"pe\nriods\": 1}",
         "the tariff has an unknown field \"pe?riods\""},
        {R"({"name": "T", "periods": [{"from": "2026-1-1", "rates": [1]}]})",
         "periods[0].from must be a date as YYYY-MM-DD"},
        {R"({"name": "T", "periods": [{"from": "2026-02-30", "rates": [1]}]})",
         "periods[0].from must be a date as YYYY-MM-DD"},
        {R"({"name": "T", "periods": [{"from": "2026-01-01", "rates": [ALL]},
                                     {"from": "2026-01-01", "rates": [ALL]}]})",
         "periods[1].from must come after periods[0].from"},
        {withRates(kAllDay, R"("tax_percent": -1, )"),
         "periods[0].tax_percent must be a number from 0 to 100 with at most two decimals"},
        {withRates(kAllDay, R"("tax_percent": 5.125, )"), "periods[0].tax_percent must be"},
        {withRates(kAllDay, R"("tax_percent": "5", )"), "periods[0].tax_percent must be"},
        {withRates(kAllDay, R"("standing_charge_per_day": 60.5, )"),
         "periods[0].standing_charge_per_day must be a whole number from 0 to 999999999 "
         "(hundredths of the minor unit)"},
        {withRates(""), "periods[0].rates must be a list of 1 to 1000 entries"},
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00", "per_KWH": 1})"),
         "periods[0].rates[0] has an unknown field \"per_KWH\""},
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00"})"),
         "periods[0].rates[0].per_kwh is missing"},
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": -1e9})"),
         "periods[0].rates[0].per_kwh must be a whole number from -999999999 to 999999999"},
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": 1e10})"),
         "periods[0].rates[0].per_kwh must be a whole number"},
        {withRates(R"({"name": "x", "from": "7:30", "to": "00:00", "per_kwh": 1})"),
         "periods[0].rates[0].from must be a clock time as HH:MM, from 00:00 to 23:59"},
        {withRates(R"({"name": "x", "from": "24:00", "to": "00:00", "per_kwh": 1})"),
         "periods[0].rates[0].from must be a clock time"},
        {withRates(R"({"name": "x", "from": "00:00", "to": "12:60", "per_kwh": 1})"),
         "periods[0].rates[0].to must be a clock time as HH:MM, from 00:00 to 24:00"},
        // A field given twice is refused, not the first of them lost.
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": 1, "per_kwh": 2})"),
         "gives the field \"per_kwh\" twice in one object"},
        {R"({"name": "T", "n\u0061me": "U", "periods": []})",
         "gives the field \"name\" twice in one object"},
        {withRates(kAllDay, R"("clock": "GMT", )"),
         "periods[0].clock must be \"local\" or \"standard\""},
        {withRates(kAllDay, R"("holidays": ["2026-12-25", "2026-12-25"], )"),
         "periods[0].holidays lists 2026-12-25 twice"},
        {withRates(kAllDay, R"("holidays": ["25/12/2026"], )"),
         "periods[0].holidays[0] must be a date as YYYY-MM-DD"},
        {withRates(R"({"name": "a", "from": "00:00", "to": "00:00", "per_kwh": 1,
                       "days": ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]})",
                   R"("holidays": ["2026-12-25"], )"),
         "periods[0] (from 2026-01-01): no rate covers Hol at 00:00"},
        {withRates(kAllDay, R"("slots": "prices.csv", )"),
         "periods[0] must give either \"rates\" or \"slots\""},
        {R"({"name": "T", "periods": [{"from": "2026-01-01", "slots": "prices.csv"}]})",
         "periods[0].slots: the slot file \"prices.csv\" cannot be read here"},
        {withRates(
             R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": 1, "days": ["Sat", "sat"]})"),
         "periods[0].rates[0].days must be a list of days, each one of Mon Tue Wed Thu Fri Sat "
         "Sun Hol, none twice"},
        {withRates(
             R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": 1, "days": ["Sa"]})"),
         "periods[0].rates[0].days must be a list of days"},
        {withRates(R"({"name": "x", "from": "00:00", "to": "00:00", "per_kwh": 1, "days": []})"),
         "periods[0].rates[0].days must be a list of days"},
        // Coverage: a gap, an overlap, a weekday left without rates, one name with two prices.
        {withRates(R"({"name": "a", "from": "00:30", "to": "07:30", "per_kwh": 1},
                      {"name": "b", "from": "07:30", "to": "00:00", "per_kwh": 2})"),
         "periods[0] (from 2026-01-01): no rate covers Mon at 00:00"},
        {withRates(R"({"name": "a", "from": "00:30", "to": "07:31", "per_kwh": 1},
                      {"name": "b", "from": "07:30", "to": "00:30", "per_kwh": 2})"),
         "periods[0] (from 2026-01-01): the rates \"a\" and \"b\" overlap on Mon at 07:30"},
        {withRates(R"({"name": "a", "from": "00:00", "to": "00:00", "per_kwh": 1,
                       "days": ["Mon", "Tue", "Wed", "Thu", "Fri", "Sun"]})"),
         "periods[0] (from 2026-01-01): no rate covers Sat at 00:00"},
        {withRates(kAllDay + "," + kAllDay),
         "periods[0] (from 2026-01-01): the rates \"all\" and \"all\" overlap on Mon at 00:00"},
        {withRates(R"({"name": "peak", "from": "00:00", "to": "12:00", "per_kwh": 1},
                      {"name": "peak", "from": "12:00", "to": "00:00", "per_kwh": 2})"),
         "periods[0] (from 2026-01-01): the rates named \"peak\" must have one per_kwh"},
    };
    // Taken by value because the placeholder is replaced in the copy; the table itself is const.
    for (Case c : cases) {
        // Puts the full rate in place of each ALL. The loop ends because the inserted text has
        // only a lower-case "all", which the case-sensitive find does not match.
        for (std::size_t at; (at = c.json.find("ALL")) != std::string::npos;) {
            c.json.replace(at, 3, kAllDay);
        }
        try {
            parseTariff(QByteArray::fromStdString(c.json));
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const Refusal& refusal) {
            const std::string message = refusal.what();
            EXPECT_EQ(message.substr(0, c.rule.size()), c.rule) << c.json;
            // A message must stay on one line even when it quotes the input; that is why the line
            // break inside "pe\nriods" is expected back as a question mark.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The good text mixes what the reader must accept: CRLF and LF line ends, an empty line, times
// with and without seconds, Z or a numeric offset, and a negative price. Slot times come out as
// milliseconds since the epoch in UTC, whatever offset they were written with.
TEST(TariffFile, SlotsReadAsSuppliersPublishThemAndBrokenOnesNameTheirLine) {
    const std::vector<Slot> read = parseSlots(
        "start,end,per_kwh\r\n2026-10-30T00:00:00Z,2026-10-30T00:30:00Z,-125\r\n\r\n"
        "2026-10-30T01:30+01:00,2026-10-30T01:00Z,1999\n");
    ASSERT_EQ(read.size(), 2u);
    const qint64 midnight =
        QDateTime(QDate(2026, 10, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(read[0].start, midnight);
    EXPECT_EQ(read[0].perKwh, -125);
    // 01:30 at +01:00 is 00:30 UTC, exactly where the first slot ends. Slots may touch; the last
    // broken case below starts at 00:30 while its predecessor runs to 01:00, and is refused.
    EXPECT_EQ(read[1].start, midnight + 30 * 60'000);  // 01:30 at +01:00
    EXPECT_EQ(read[1].end, midnight + 60 * 60'000);

    const std::string header = "start,end,per_kwh\n";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "holds no slot"},
        {"begin,end,price\n", "line 1: must begin with the header start,end,per_kwh"},
        {header + "2026-10-30T00:00:00,2026-10-30T00:30:00Z,1", "line 2: the start must be a time"},
        {header + "2026-10-30T00:00:30Z,2026-10-30T00:30:00Z,1",
         "line 2: the start must be on a whole minute"},
        {header + "2026-10-30T00:30Z,2026-10-30T00:30Z,1",
         "line 2: the end must come after the start"},
        {header + "2026-10-30T00:00Z,2026-10-30T00:30Z,1.5",
         "line 2: per_kwh must be a whole number from -999999999 to 999999999"},
        {header + "2026-10-30T00:00Z,2026-10-30T00:30Z", "line 2: must hold start,end,per_kwh"},
        {header + "2026-10-30T00:00Z,2026-10-30T01:00Z,1\n2026-10-30T00:30Z,2026-10-30T02:00Z,1",
         "line 3: the slot must start at or after the end of the slot before it"},
    };
    for (const auto& [csv, rule] : cases) {
        try {
            parseSlots(QByteArray::fromStdString(csv));
            ADD_FAILURE() << "accepted: " << csv;
        } catch (const Refusal& refusal) {
            EXPECT_EQ(std::string(refusal.what()).substr(0, rule.size()), rule) << csv;
        }
    }
}

// The slot path is relative and is looked up from the folder of the tariff, not the working
// directory. In a refusal it appears as the tariff wrote it, after the tariff's own path and the
// field that named it.
TEST(TariffFile, ASlotFileIsReadBesideTheTariffAndNamedInItsRefusal) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("prices");
    const QString tariffPath = folder.filePath("agile.json");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the tariff is read. A named stream would have to be closed first.
    std::ofstream(tariffPath.toStdString())
        << R"({"name": "Agile", "periods": [{"from": "2026-01-01", "slots": "prices/oct.csv"}]})";
    const QString csv = folder.filePath("prices/oct.csv");
    std::ofstream(csv.toStdString()) << "start,end,per_kwh\n2026-10-30T00:00Z,2026-10-30T00:30Z,"
                                        "1500\n";
    const Tariff t = readTariffFile(tariffPath);
    ASSERT_TRUE(t.periods[0].bySlots());
    EXPECT_EQ(t.periods[0].timeSlots.at(0).perKwh, 1500);
    // Opening the stream again empties the file, so the same tariff now meets slots whose start is
    // a date without a time.
    std::ofstream(csv.toStdString()) << "start,end,per_kwh\n2026-10-30,2026-10-31,1\n";
    try {
        readTariffFile(tariffPath);
        ADD_FAILURE() << "accepted";
    } catch (const Refusal& refusal) {
        // The expected text stops in mid-sentence, so both sides are cut to the same length. The
        // path of the temporary folder counts towards those 80 characters.
        EXPECT_EQ(std::string(refusal.what()).substr(0, 80),
                  (tariffPath + ": periods[0].slots: prices/oct.csv line 2: the start must be a ")
                      .toStdString()
                      .substr(0, 80));
    }
    // With the slot file gone the tariff still parses, and the refusal carries the system's reason
    // in place of a line number.
    QFile::remove(csv);
    try {
        readTariffFile(tariffPath);
        ADD_FAILURE() << "accepted";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(std::string(refusal.what()),
                  tariffPath.toStdString() +
                      ": periods[0].slots: prices/oct.csv cannot be read (No such file or "
                      "directory)");
    }
}

TEST(TariffFile, ARateSplitInTwoUnderOneNameIsOneBand) {
    const Tariff t = parseTariff(withRates(R"(
        {"name": "peak", "from": "16:00", "to": "19:00", "per_kwh": 3000},
        {"name": "off", "from": "19:00", "to": "08:00", "per_kwh": 1000},
        {"name": "peak", "from": "08:00", "to": "11:00", "per_kwh": 3000},
        {"name": "off", "from": "11:00", "to": "16:00", "per_kwh": 1000})")
                                     .c_str());
    // Four rates give two bands, numbered by the first appearance of each name: "peak" is 0 and
    // "off" is 1. Minute 540 (09:00) lies in the later "peak" entry yet still gives band 0.
    // Sharing a band needs one price; differing prices under one name are refused.
    ASSERT_EQ(t.periods[0].bands.size(), 2u);
    EXPECT_EQ(t.periods[0].bandAt(2, 9 * 60), 0);
    EXPECT_EQ(t.periods[0].bandAt(2, 12 * 60), 1);
}

TEST(TariffFile, AFileNamesItselfInItsRefusal) {
    QTemporaryDir folder;
    const QString broken = folder.filePath("broken.json");
    std::ofstream(broken.toStdString()) << withRates(kAllDay, R"("tax_percent": 101, )");
    // Turns the outcome into text: the refusal's message, or "read" when nothing was thrown, so
    // success and failure can be compared in the same way.
    const auto refusalOf = [](const QString& path) {
        try {
            readTariffFile(path);
        } catch (const Refusal& refusal) {
            return std::string(refusal.what());
        }
        return std::string("read");
    };
    const std::string named = broken.toStdString();
    EXPECT_EQ(refusalOf(broken), named +
                                     ": periods[0].tax_percent must be a number from 0 to 100 "
                                     "with at most two decimals");
    EXPECT_EQ(refusalOf(folder.filePath("none.json")),
              folder.filePath("none.json").toStdString() +
                  ": cannot be read (No such file or directory)");
    // A folder exists but is no file, so it gets its own message instead of the system's reason
    // for a failed read.
    EXPECT_EQ(refusalOf(folder.path()), folder.path().toStdString() + ": is not a plain file");
    const QString good = folder.filePath("good.json");
    std::ofstream(good.toStdString()) << testing::kNightAndDay;
    EXPECT_EQ(refusalOf(good), "read");
}

}  // namespace
}  // namespace tessaran::tariff

namespace tessaran::tariff {
namespace {

TEST(TariffFile, TheExampleFilesRead) {
    for (const char* name :
         {"night-and-day.json", "flat.json", "weekend.json", "economy-7.json", "agile.json"}) {
        // TESSARAN_DOCS has to be a string literal set by the build, as it is joined to "/" at
        // compile time. Only the absence of an exception is checked, not the prices in the
        // examples.
        EXPECT_NO_THROW(readTariffFile(QStringLiteral(TESSARAN_DOCS "/") + QLatin1String(name)))
            << name;
    }
}

}  // namespace
}  // namespace tessaran::tariff
