#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "datafile/DataFile.h"
#include "datafile/Records.h"

namespace tessaran::datafile {
namespace {

// Every field of every record reads back bit for bit what valueAt gives.
void expectSameAsValueAt(const std::string& line) {
    const Records records(line);
    ASSERT_EQ(records.size(), recordCount(line));
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::size_t offsets[] = {kFlagOffset, kVoltsOffset, kAmpsC1Offset, kAmpsC2Offset};
        for (int f = 0; f < 4; ++f) {
            const double expected = valueAt(line, r * kRecordLength + offsets[f]);
            const double got = records.value(r, static_cast<Field>(f));
            ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                << "record " << r << " field " << f << ": " << expected << " read as " << got;
        }
    }
}

TEST(Records, HandEditedFieldsReadBackExactly) {
    // Fractions, signs, -0, values beyond what 32 bits hold, no number, and a last record
    // without its comma.
    ASSERT_NO_FATAL_FAILURE(expectSameAsValueAt(std::string("   1, 231, 435,  12,") +
                                                "   0,12.5,-100,  7x," + "  -0,    ,  99,9e99," +
                                                "   0,-3e9,4e9 ,1e-3," + "   0, 240, 250, 300"));
}

TEST(Records, BlocksOfEveryWidthAndKeptApartValuesReadBack) {
    // Steady runs (no bits a value), logger fields, full-range jumps, and a sprinkling of
    // values that must be kept apart, across many blocks and a short last one.
    std::mt19937 random(7);
    const char* odd[] = {" 1.5", "  -0", "9e99", "-1e9", "2e10", " abc", "  -7"};
    std::string line;
    for (std::size_t k = 0; k < 1000; ++k) {
        SampleRecord r{k % 300 == 0 ? 1 : 0, 230, 0, 0};
        if (k >= 200) {
            r.volts = 200 + static_cast<long long>(random() % 60);
            r.ampsC1 = static_cast<long long>(random() % 10000);
            r.ampsC2 = k % 2 == 0 ? 9999 : 0;
        }
        std::string text = recordText(r);
        if (k >= 600 && random() % 10 == 0) {
            text.replace(5 * (random() % 4), 4, odd[random() % 7]);
        }
        line += text;
    }
    line += "   0, 230, 1";  // a piece of a record: not a record
    ASSERT_NO_FATAL_FAILURE(expectSameAsValueAt(line));
    EXPECT_LT(Records(line).storageBytes(), line.size() / 2);
    ASSERT_NO_FATAL_FAILURE(expectSameAsValueAt(""));
}

// A range's extent and start flags, read from the pyramid, are what reading each record gives:
// ranges on and off the edges of its entries, across its levels, to the short last entry, over
// values it cannot keep (fractions, -0, values wider than 16 bits).
TEST(Records, TheExtentOfAnyRangeIsThatOfItsRecords) {
    std::mt19937 random(5);
    const char* odd[] = {"12.5", "  -0", "9e99", "-4e4", "  -7"};
    std::string line;
    const std::size_t count = 40'000 + 17;
    for (std::size_t k = 0; k < count; ++k) {
        std::string text =
            recordText({random() % 3000 == 0 ? 1 : 0, 200 + static_cast<long long>(random() % 60),
                        static_cast<long long>(random() % 10000), k / 500 % 2 == 0 ? 1250 : 0});
        if (random() % 700 == 0) {
            text.replace(5 * (1 + random() % 3), 4, odd[random() % 5]);
        }
        line += text;
    }
    // The highest volts alone just past whole entries, where a range's right end is one record.
    for (const std::size_t lone : {64, 576, 4096}) {
        line.replace(lone * kRecordLength + 5, 4, "9999");
    }
    const Records records(line);
    std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, 0},      {0, 63}, {64, 127},  {63, 64},  {0, 511},       {1, 4097},
        {512, 4095}, {0, 64}, {512, 576}, {0, 4096}, {0, count - 1}, {count - 70, count - 1}};
    for (int i = 0; i < 300; ++i) {
        const std::size_t first = random() % count;
        ranges.emplace_back(first,
                            std::min(count - 1, first + random() % (i < 150 ? 700 : 20'000)));
    }
    for (const auto& [first, last] : ranges) {
        bool flag = false;
        for (std::size_t r = first; r <= last; ++r) {
            flag = flag || records.startFlag(r) == 1.0;
        }
        EXPECT_EQ(records.anyFlagOfOne(first, last), flag) << first << ".." << last;
        for (Field field : {Field::Volts, Field::AmpsC1, Field::AmpsC2}) {
            Extent expected{records.value(first, field), records.value(first, field)};
            for (std::size_t r = first; r <= last; ++r) {
                expected.low = std::min(expected.low, records.value(r, field));
                expected.high = std::max(expected.high, records.value(r, field));
            }
            const Extent got = records.extent(first, last, field);
            EXPECT_EQ(got.low, expected.low)
                << first << ".." << last << " field " << static_cast<int>(field);
            EXPECT_EQ(got.high, expected.high)
                << first << ".." << last << " field " << static_cast<int>(field);
        }
    }
}

TEST(Records, RecordsGivenOneByOneAreThoseOfTheirDataLine) {
    // Every width of block, a start flag of 1 among others, the field's ends: what the archive
    // hands the loader must be what the loader would read from the same records as text.
    std::mt19937 random(3);
    std::vector<SampleRecord> given;
    for (std::size_t i = 0; i < 1000; ++i) {
        const long long most = i < 300 ? 1 : i < 600 ? 255 : kFieldMax;
        std::uniform_int_distribution<long long> field(0, most);
        given.push_back({i % 97 == 0 ? 1 : field(random) % 3, field(random), field(random),
                         i == 999 ? kFieldMax : field(random)});
    }
    std::string line;
    for (const SampleRecord& record : given) {
        line += recordText(record);
    }
    const Records fromText(line);
    const Records direct(given.size(), [&](std::size_t r) { return given[r]; });
    EXPECT_EQ(direct, fromText);
    EXPECT_EQ(direct.size(), given.size());
    EXPECT_EQ(direct.extent(0, 999, Field::AmpsC2).high, kFieldMax);
    EXPECT_TRUE(Records(0, [&](std::size_t r) { return given[r]; }).empty());
}

TEST(Records, ALoggerRecordTakesAFewBytes) {
    std::string line;
    for (std::size_t k = 0; k < 36855; ++k) {
        line += recordText({0, 230 + static_cast<long long>(k % 20),
                            static_cast<long long>(k * 7 % 1500), k / 45 % 3 == 0 ? 1250 : 0});
    }
    EXPECT_LT(Records(line).storageBytes(), line.size() / 5);
}

}  // namespace
}  // namespace tessaran::datafile
