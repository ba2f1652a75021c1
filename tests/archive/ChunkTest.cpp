// A stored chunk is read only when every value in it is one the program can have written: a
// damaged or hostile blob is one line ("damaged chunk"), never a huge allocation, a Qt warning,
// a time the program cannot show or a field, price or count out of range.

#include <gtest/gtest.h>
#include <QtGlobal>
#include <cstring>
#include <functional>
#include <limits>

#include "archive/Archive.h"
#include "archive/Chunk.h"

namespace tessaran::testing {
namespace {

using archive::HistoryRecord;

// Two records of one dated run and one price run; the offsets of its packed form:
constexpr int kCountAt = 1;
constexpr int kFirstFieldAt = 3;
constexpr int kTimeAt = 3 + 16 + 2 + 4;
constexpr int kPriceAt = kTimeAt + 16 + 2 + 2;

std::vector<HistoryRecord> twoRecords() {
    std::vector<HistoryRecord> records(2);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].fields.values = {0, 240, static_cast<std::uint16_t>(100 + i), 0};
        records[i].dated = true;
        records[i].timeMs = 1'780'000'000'000 + static_cast<std::int64_t>(i) * archive::kMinuteMs;
        records[i].timeSource = 1'780'000'200'000;
        records[i].price = 750;
        records[i].priceSource = records[i].timeSource;
    }
    return records;
}

template <typename T>
void put(QByteArray& packed, int at, T value) {
    std::memcpy(packed.data() + at, &value, sizeof value);
}

int qtMessages = 0;
void countMessage(QtMsgType, const QMessageLogContext&, const QString&) {
    ++qtMessages;
}

struct Damage {
    const char* what;
    std::function<QByteArray(QByteArray packed)> stored;  // from the good packed form
};

TEST(StoredChunk, AGoodChunkReadsBackAndEveryDamagedOneIsOneLineAndAddsNothing) {
    const auto records = twoRecords();
    const QByteArray packed = archive::packChunk(records.data(), records.size());
    archive::Island island;
    EXPECT_EQ(archive::unpackChunk(archive::compressChunk(packed), island), packed);
    EXPECT_EQ(island, records);

    const auto edited = [](auto edit) {
        return [edit](QByteArray packed) {
            edit(packed);
            return qCompress(packed);
        };
    };
    const auto claimedLength = [](std::uint32_t length) {
        return [length](const QByteArray& packed) {
            QByteArray stored = qCompress(packed);
            for (int b = 0; b < 4; ++b) {
                stored[b] = static_cast<char>(length >> (24 - 8 * b));
            }
            return stored;
        };
    };
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    const Damage damages[] = {
        {"inflates to 1 GiB", claimedLength(1u << 30)},
        {"inflates to 4 GiB", claimedLength(0xFFFFFFFFu)},
        {"one byte longer than the longest chunk",
         claimedLength(static_cast<std::uint32_t>(archive::kLongestPackedChunk + 1))},
        {"no compressed stream",
         [](const QByteArray&) { return QByteArray("\0\0\0\x10garbage", 11); }},
        {"a stream cut short", [](const QByteArray& p) { return qCompress(p).chopped(3); }},
        {"shorter than its length", [](const QByteArray&) { return QByteArray("\0\0", 2); }},
        {"a time near the end of the 64-bit range",
         edited([](QByteArray& p) { put<std::int64_t>(p, kTimeAt, kMost - 1); })},
        {"a time in the year 3 million",
         edited([](QByteArray& p) { put<std::int64_t>(p, kTimeAt, 94'600'000'000'000'000); })},
        {"a time before 1970",
         edited([](QByteArray& p) { put<std::int64_t>(p, kTimeAt, -60'000); })},
        {"a run that ends in 2200", edited([](QByteArray& p) {
             put<std::int64_t>(p, kTimeAt, archive::kLatestTimeMs - archive::kMinuteMs);
         })},
        {"a field of 10000",
         edited([](QByteArray& p) { put<std::uint16_t>(p, kFirstFieldAt, 10000); })},
        {"a price of 2^63-1", edited([](QByteArray& p) { put<std::int64_t>(p, kPriceAt, kMost); })},
        {"a negative price", edited([](QByteArray& p) { put<std::int64_t>(p, kPriceAt, -1); })},
        {"no records", edited([](QByteArray& p) { put<std::uint16_t>(p, kCountAt, 0); })},
        {"more records than it holds",
         edited([](QByteArray& p) { put<std::uint16_t>(p, kCountAt, 3); })},
        {"a byte too many", edited([](QByteArray& p) { p.append('\0'); })},
    };
    const QtMessageHandler previous = qInstallMessageHandler(countMessage);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        archive::Island kept = records;
        try {
            archive::unpackChunk(damage.stored(packed), kept);
            ADD_FAILURE() << "read";
        } catch (const archive::ArchiveError& error) {
            EXPECT_STREQ(error.what(), "the archive holds a damaged chunk");
            EXPECT_EQ(error.kind(), archive::ArchiveError::Kind::Database);
        }
        EXPECT_EQ(kept, records);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(qtMessages, 0) << "Qt wrote a warning of its own";
}

}  // namespace
}  // namespace tessaran::testing
