// The history a logger's kept downloads make is one and the same however it is reached: merged a
// download at a time as each comes last in the order, or re-derived from all of them. Compared
// as stored, byte for byte: chunks, and each download's dating and place.

#include <gtest/gtest.h>

#include <algorithm>

#include "ArchiveFixture.h"
#include "ArchiveTruth.h"
#include "StoredForm.h"
#include "support/RingLogger.h"
#include "support/TimeZone.h"

namespace tessaran::testing {
namespace {

using archive::Archive;

constexpr std::size_t kDay = 1440;

class Rebuild : public ArchiveFixture {
  protected:
    LocalTimeZone zone_{kLondon};

    // The stored form of an archive the downloads are imported into in this order.
    std::vector<std::string> storedAfter(const std::vector<RingDownload>& downloads,
                                         const std::vector<std::size_t>& order) {
        const QString location = freshLocation();
        {
            Archive archive(location);
            for (const std::size_t i : order) {
                archive.import("L", contentOf(downloads[i]));
            }
        }
        return storedForm(location);
    }
};

// Dated daily downloads with files named otherwise among them: the one after the last download,
// a later one, and one of another logger's records that meets nothing (an undated island).
std::vector<RingDownload> datedAndUndated(const QString& folder) {
    RingLogger ring(1, 21, QDateTime(QDate(2026, 3, 20), QTime(8, 0)));
    std::vector<RingDownload> downloads;
    for (int day = 0; day < 3; ++day) {
        if (day == 2) {
            ring.restart();
        }
        ring.run(kDay);
        downloads.push_back(ring.download(folder, 20 + day));
    }
    ring.run(kDay);
    downloads.push_back(ring.download(folder, 5, QStringLiteral("copy.txt")));
    ring.run(300);
    downloads.push_back(ring.download(folder, 5, QStringLiteral("later.txt")));
    RingLogger other(1, 22, QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    downloads.push_back(other.download(folder, 5, QStringLiteral("apart.txt")));
    return downloads;
}

TEST_F(Rebuild, FilesWithoutADownloadNameGiveOneStoredArchiveInEveryOrder) {
    const auto downloads = datedAndUndated(folder());
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4, 5},  // each file without a name merged after the dated ones
        {0, 1, 2, 5, 4, 3},  // their other order: some re-derive, some merge last
        {3, 4, 5, 0, 1, 2},  // every dated one re-derives
        {4, 0, 3, 1, 5, 2},
    };
    const auto first = storedAfter(downloads, orders.front());
    ASSERT_FALSE(first.empty());
    for (std::size_t o = 1; o < orders.size(); ++o) {
        EXPECT_EQ(storedAfter(downloads, orders[o]), first) << "order " << o;
    }
}

// A logger's first file is stored a chunk at a time as it is made: the same chunks and entry as
// the history the merge makes of it alone, here reached by taking out the download it came with.
TEST_F(Rebuild, ALoggersFirstFileIsStoredAsTheMergeMakesItAlone) {
    RingLogger ring(1, 23, QDateTime(QDate(2026, 10, 20), QTime(8, 0)));
    ring.switchOff(30);
    ring.run(3000);  // the ring now holds two sessions, the later one dated
    const RingDownload first = ring.download(folder(), 40);
    RingLogger other(1, 24, QDateTime(QDate(2025, 1, 1), QTime(8, 0)));
    const RingDownload apart = other.download(folder(), 5, QStringLiteral("apart.txt"));

    const QString alone = freshLocation();
    Archive(alone).import("L", contentOf(first));
    const QString rederived = freshLocation();
    {
        Archive archive(rederived);
        archive.import("L", contentOf(apart));
        archive.import("L", contentOf(first));
        archive.removeDownloads({apart.name}, std::string("L"));
    }
    const auto stored = storedForm(alone);
    EXPECT_GT(stored.size(), 3u + 1u) << "three chunks, one download and its days";
    EXPECT_EQ(stored, storedForm(rederived));
}

TEST(MergeAlone, PiecesOfADownloadAloneAreTheIslandTheMergeMakes) {
    archive::Download download;
    for (std::uint16_t i = 0; i < 1000; ++i) {
        const std::uint16_t starts = i == 0 || i == 400 || i == 401 ? 1 : 0;
        download.records.push_back({{starts, static_cast<std::uint16_t>(200 + i % 50), i, 7}});
    }
    download.price = 1234;
    for (const auto& moment :
         {std::optional<std::int64_t>(1'790'000'000'000), std::optional<std::int64_t>()}) {
        download.momentMs = moment;
        download.kind = moment ? archive::Dating::Name : archive::Dating::None;
        archive::LoggerHistory merged;
        ASSERT_FALSE(archive::merge(merged, download).refused());
        ASSERT_EQ(merged.islands.size(), 1u);
        archive::Island pieces;
        std::vector<std::size_t> sizes;
        archive::aloneInPieces(download, 300, [&](const archive::Island& piece) {
            sizes.push_back(piece.size());
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        });
        EXPECT_EQ(sizes, (std::vector<std::size_t>{300, 300, 300, 100}));
        EXPECT_EQ(pieces, merged.islands.front()) << (moment ? "dated" : "undated");
    }
}

}  // namespace
}  // namespace tessaran::testing
