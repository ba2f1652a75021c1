#include <gtest/gtest.h>

#include <limits>

#include "display/Fixtures.h"
#include "energy/Energy.h"
#include "energy/OwnPrices.h"

namespace tessaran::energy {
namespace {

using testing::kPound;
using testing::steadyLine;

TEST(Energy, TheFigureIsTheEnergyOfTheRecordsSummed) {
    // 1000.5 W for 68.25 hours is 68.284 kWh; at 7.50p a kWh it costs 512.13p.
    const std::string line = steadyLine(4095);
    const ChannelTotals whole = ChannelSums(datafile::Records(line), 0, 4094);
    EXPECT_DOUBLE_EQ(whole.S1, 4097047.5);
    EXPECT_EQ(whole.S2, 0.0);
    EXPECT_EQ(EnergyFigure(whole.S1), 68284);
    EXPECT_EQ(ChannelCaption(whole.S1, 750, kPound), "68.284kWh = " + kPound + "5.12:13");
    EXPECT_EQ(ChannelCaption(whole.S2, 750, kPound), "0kWh = " + kPound + " 00.00:00");

    // The first hour is 1 kWh, and reads the same in any length of file.
    for (std::size_t records : {60u, 4095u, 36855u}) {
        const ChannelTotals hour = ChannelSums(datafile::Records(steadyLine(records)), 0, 59);
        EXPECT_DOUBLE_EQ(hour.S1, 60030);
        EXPECT_EQ(ChannelCaption(hour.S1, 750, kPound), "1kWh = " + kPound + "0.07:50");
    }
}

TEST(Energy, SumsVisitTheRecordsFromTheFirstToTheLast) {
    const datafile::Records records(testing::dataLine(3, [](std::size_t k) {
        return datafile::SampleRecord{0, 200, static_cast<long long>(k + 1) * 100, 50};
    }));
    // 2 A, 4 A and 6 A at 200 V; channel 2 0.5 A throughout.
    EXPECT_DOUBLE_EQ(ChannelSums(records, 0, 2).S1, 200 + 400 + 600);
    EXPECT_DOUBLE_EQ(ChannelSums(records, 0, 1).S1, 200 + 400);
    EXPECT_DOUBLE_EQ(ChannelSums(records, 1, 1).S2, 100);
    EXPECT_DOUBLE_EQ(ChannelSums(records, 1, 7).S1, 400 + 600);  // past the end adds nothing
    EXPECT_EQ(ChannelSums(records, 3, 9).S1, 0.0);
    EXPECT_DOUBLE_EQ(RecordHours(81900), 68.25);
}

TEST(Energy, HandEditedFieldsSumByTheirNumericValue) {
    // Hand-edited fields (blanks, a fraction, a sign, no number) and a last record without its
    // comma: every field reads by its numeric value.
    const std::string line = std::string("   1, 231, 435,  12,") + "   0,12.5,-100,  7x," +
                             "   0,    ,  99,   1," + "   0, 240, 250, 300";
    const datafile::Records records(line);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.volts(1), 12.5);
    EXPECT_EQ(records.ampsC1(1), -100);
    EXPECT_EQ(records.ampsC2(1), 7);
    EXPECT_EQ(records.volts(2), 0);
    EXPECT_EQ(records.ampsC2(3), 300);
    // Watts: 231 x 4.35 + 12.5 x -1 + 0 x 0.99 + 240 x 2.5 on channel 1,
    // 231 x 0.12 + 12.5 x 0.07 + 0 x 0.01 + 240 x 3 on channel 2.
    const struct {
        std::size_t r0, r1;
        double S1, S2;
    } cases[] = {{0, 3, 1592.35, 748.595}, {1, 2, -12.5, 0.875}, {2, 9, 600, 720}};
    for (const auto& c : cases) {
        const ChannelTotals sums = ChannelSums(records, c.r0, c.r1);
        EXPECT_DOUBLE_EQ(sums.S1, c.S1) << c.r0 << ".." << c.r1;
        EXPECT_DOUBLE_EQ(sums.S2, c.S2) << c.r0 << ".." << c.r1;
    }
}

TEST(Energy, WholeWattHoursAndTheirCost) {
    const struct {
        double S;
        long long wattHours;
    } energy[] = {{0, 0},
                  {59.99, 0},
                  {60, 1},
                  {59999.99, 999},
                  {60000, 1000},
                  {-500, 0},
                  {1e300, 100'000'000'000}};
    for (const auto& c : energy) {
        EXPECT_EQ(EnergyFigure(c.S), c.wattHours) << c.S;
    }
    const struct {
        long long wattHours;
        long long price;
        long long cost;
    } cost[] = {
        {68284, 750, 51213}, {4100, 100, 410},  // 4.1 x 100 in doubles is 409.99999999999994
        {1, 999, 0},         {999, 1000, 999},
        {5000, 0, 0},        {100'000'000'000, 999'999'999, 99'999'999'900'000'000},
    };
    for (const auto& c : cost) {
        EXPECT_EQ(ChannelCost(c.wattHours, c.price), c.cost) << c.wattHours << " x " << c.price;
    }
}

// A stretch of the archive: each run of one price is cut and costed as a file of that price.
TEST(Energy, RecordsAtTheirOwnPricesAreCutOnceForEachRunOfOnePrice) {
    // 1000 W and 500 W: an hour is 1000 Wh and 500 Wh, a minute 16.67 Wh and 8.33 Wh.
    const datafile::Records records(testing::dataLine(150, [](std::size_t k) {
        return datafile::SampleRecord{k == 0 ? 1 : 0, 250, 400, 200};
    }));
    PriceRuns prices;
    for (std::size_t k = 0; k < 150; ++k) {
        AddPrice(prices, k, k < 90 ? 900 : 1350);
    }
    ASSERT_EQ(prices, (PriceRuns{{0, 900}, {90, 1350}}));
    EXPECT_EQ(PriceRange(prices), (std::array<long long, 2>{900, 1350}));
    EXPECT_TRUE(SeveralPrices(prices));
    // 1500 Wh at 9.00p and 1000 Wh at 13.50p; 750 Wh and 500 Wh. At one price, one cut.
    EXPECT_EQ(CostAtOwnPrices(records, 0, 149, prices), (std::array<long long, 2>{2700, 1350}));
    EXPECT_EQ(CostAtOwnPrices(records, 0, 500, prices), (std::array<long long, 2>{2700, 1350}));
    EXPECT_EQ(CostAtOwnPrices(records, 0, 149, OnePrice(1350)),
              (std::array<long long, 2>{ChannelCost(2500, 1350), ChannelCost(1250, 1350)}));
    EXPECT_EQ(CostAtOwnPrices(records, 150, 160, prices), (std::array<long long, 2>{0, 0}));
    EXPECT_EQ(CostAtOwnPrices(records, 0, 149, {}), (std::array<long long, 2>{0, 0}));

    // Two single minutes at one price are 33 Wh cut once (16 + 16 cut apart); across a change
    // of price each is cut on its own: 16 Wh at 9.00p and 16 Wh at 13.50p.
    OwnPriceCost samePrice(OnePrice(1000));
    samePrice.add(records, 0, 0);
    samePrice.add(records, 5, 5);
    EXPECT_EQ(samePrice.cost()[0], 33);
    OwnPriceCost twoPrices(prices);
    twoPrices.add(records, 89, 89);
    twoPrices.add(records, 90, 90);
    EXPECT_EQ(twoPrices.cost()[0], 14 + 21);
    EXPECT_EQ(twoPrices.wattHours(), (std::array<long long, 2>{33, 16}));
}

TEST(Money, SevenDigitsWithLeadingZerosCutAndLongerAmountsWhole) {
    const struct {
        long long amount;
        const char* text;
    } cases[] = {
        {0, " 00.00:00"},         {5, " 00.00:05"},         {9, " 00.00:09"},
        {10, "0.00:10"},          {45, "0.00:45"},          {750, "0.07:50"},
        {1234, "0.12:34"},        {12345, "1.23:45"},       {65535, "6.55:35"},
        {123456, "12.34:56"},     {1234567, "123.45:67"},   {9999999, "999.99:99"},
        {10000000, "1000.00:00"}, {12345678, "1234.56:78"}, {-5, "-0.00:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoneyText(c.amount), c.text) << c.amount;
    }
}

// A tariff's figures may go below zero and read without the blank of the logger's figures.
TEST(Money, AmountsOfEitherSign) {
    const struct {
        long long amount;
        const char* text;
    } cases[] = {
        {0, "0.00:00"},
        {5, "0.00:05"},
        {750, "0.07:50"},
        {12345678, "1234.56:78"},
        {-26300, "-2.63:00"},
        {-5, "-0.00:05"},
        {std::numeric_limits<long long>::min(), "-922337203685477.58:08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AmountText(c.amount), c.text) << c.amount;
    }
}

TEST(Money, PlainDecimalsAndFixedKilowattHoursForColumns) {
    const struct {
        long long amount;
        const char* money;   // major units, four decimals
        const char* energy;  // the amount read as watt-hours, in kWh
    } cases[] = {
        {0, "0.0000", "0.000"},
        {5, "0.0005", "0.005"},
        {8364, "0.8364", "8.364"},
        {11040, "1.1040", "11.040"},
        {12345678, "1234.5678", "12345.678"},
        {-5, "-0.0005", "0.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalMoneyText(c.amount), c.money) << c.amount;
        EXPECT_EQ(EnergyColumnText(c.amount), c.energy) << c.amount;
    }
}

TEST(Money, CaptionsWithAnyCurrencySymbol) {
    EXPECT_EQ(UnitCostCaption(750, kPound), "Cost per kWh " + kPound + "0.07:50");
    EXPECT_EQ(UnitCostCaption(0, "$"), "Cost per kWh $ 00.00:00");
    EXPECT_EQ(UnitCostCaption(750, ""), "Cost per kWh 0.07:50");
    EXPECT_EQ(ChannelCaption(60 * 879, 750, ""), "0.879kWh = 0.06:59");
    EXPECT_EQ(ChannelCaption(60 * 50, 0, "EUR"), "0.05kWh = EUR 00.00:00");
}

TEST(Money, TimeTexts) {
    const struct {
        long long minutes;
        const char* text;
    } cases[] = {{0, "0h 0m"}, {59, "0h 59m"}, {60, "1h 0m"}, {119, "1h 59m"}, {4095, "68h 15m"}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimeText(c.minutes), c.text);
    }
    EXPECT_EQ(DurationText(1500), "25h 0m (1500 minutes)");
    EXPECT_EQ(DurationText(1), "0h 1m (1 minute)");
}

}  // namespace
}  // namespace tessaran::energy
