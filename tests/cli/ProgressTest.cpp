// The download's progress texts.

#include <gtest/gtest.h>

#include "cli/Progress.h"

namespace tessaran::cli {
namespace {

using std::chrono::seconds;

TEST(Progress, TheBarShowsBlocksBytesAndTheTimeLeft) {
    // The bar is 20 cells wide, so 64 of 128 blocks fill 10. Without an estimate the time is left
    // off rather than shown as zero.
    EXPECT_EQ(progressBar(0, 128, 0, std::nullopt),
              "[....................]  0/128 blocks  0 bytes");
    EXPECT_EQ(progressBar(64, 128, 16384, seconds(75)),
              "[##########..........]  64/128 blocks  16384 bytes  1:15 left");
    EXPECT_EQ(progressBar(1152, 1152, 294912, seconds(0)),
              "[####################]  1152/1152 blocks  294912 bytes  0:00 left");
}

TEST(Progress, TimeLeftIsTheTimePerBlockSoFarTimesTheBlocksToCome) {
    // Before the first block there is no time per block to go by, so there is no estimate.
    EXPECT_EQ(timeLeft(0, 128, seconds(5)), std::nullopt);
    // 8 s for 32 blocks is 0.25 s a block, and 96 are still to come.
    EXPECT_EQ(timeLeft(32, 128, seconds(8)), seconds(24));
    // A part of a second counts as a whole one: "0:00 left" only at the end.
    EXPECT_EQ(timeLeft(127, 128, std::chrono::milliseconds(34000)), seconds(1));
    EXPECT_EQ(timeLeft(128, 128, seconds(34)), seconds(0));
}

TEST(Progress, ATenthIsReachedOnlyWhenItsBlocksAreIn) {
    // A tenth of 128 is 12.8 and of 1152 is 115.2, so 13 and 116 are the first counts to reach it.
    // No blocks at all gives 0.
    const struct {
        int done, blocks, tenths;
    } cases[] = {{12, 128, 0}, {13, 128, 1},   {127, 128, 9}, {128, 128, 10},
                 {0, 0, 0},    {115, 1152, 0}, {116, 1152, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(tenthsDone(c.done, c.blocks), c.tenths) << c.done << " of " << c.blocks;
    }
    EXPECT_EQ(tenthLine(3, 39, 128, 9984), "Received 30% (39 of 128 blocks, 9984 bytes)");
}

}  // namespace
}  // namespace tessaran::cli
