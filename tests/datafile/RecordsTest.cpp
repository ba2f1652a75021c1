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
