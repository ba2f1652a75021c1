/*
 * Checks how a received image becomes the two store texts and the original-byte text. A helper
 * gathers what the conversion hands to its sinks, together with the start of each chunk, and the
 * tests compare these with the reference's files or with figures worked out by hand. The images
 * are built in memory at sizes where the chunking, the split or the image's end decides the
 * result.
 */
#include <gtest/gtest.h>

#include "Reference.h"
#include "acquire/Conversion.h"

namespace tessaran::acquire {
namespace {

using testing::expectedFiles;

struct Converted {
    std::string store1, store2, origData;
    std::vector<long long> chunkStarts;
};

Converted run(const std::string& image, long long split) {
    Converted out;
    ConversionSinks sinks{
        [&](std::string_view t) { out.store1 += t; },
        [&](std::string_view t) { out.store2 += t; },
        [&](std::string_view t) { out.origData += t; },
    };
    convertImage(image, split, sinks, [&](long long i) { out.chunkStarts.push_back(i); });
    return out;
}

// An image of `dataBytes` bytes with distinct small words, then CR LF.
std::string smallImage(std::size_t dataBytes) {
    std::string image;
    for (std::size_t i = 0; i < dataBytes / 2; ++i) {
        image += static_cast<char>(i % 256);
        // The high byte stays below 3, so no word passes 2 * 256 + 255 = 767 and none reaches the
        // clamp at 9999.
        image += static_cast<char>(i % 3);
    }
    return image + "\r\n";
}

TEST(Conversion, SplitPointCasesOnATwoChunkImage) {
    // 520 data bytes: chunks start at 1 and 261 (261 <= 522 - 256), so all 260 words convert.
    const std::string image = smallImage(520);
    const struct {
        long long split;
        bool splits;
    } cases[] = {
        {0, false},   {7, false},     {2, true}, {6, true},  // 6: the cut falls inside a sample
        {260, true},  {520, true},  // after the last word: store2 holds only its line end
        {522, false}, {65535, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        const Converted got = run(image, c.split);
        const auto want = expectedFiles(image, c.split, 260);
        EXPECT_EQ(got.store1, want.store1);
        EXPECT_EQ(got.store2, want.store2);
        EXPECT_EQ(got.origData, want.origData);
        EXPECT_EQ(got.store2.empty(), !c.splits);
        EXPECT_EQ(got.chunkStarts, (std::vector<long long>{1, 261}));
    }
    // A split of 2 leaves one two-byte word before the cut.
    EXPECT_EQ(run(image, 2).store1, "   0,\r\n");
    EXPECT_EQ(run(image, 520).store2, "\r\n");
}

TEST(Conversion, FieldsClampButOriginalBytesDoNot) {
    std::string image(260, '\0');
    image[0] = image[1] = '\xFF';  // 65535
    image[2] = 64;                 // low 64, high 0
    image += "\r\n";
    const Converted got = run(image, 0);
    EXPECT_EQ(got.store1.substr(0, 10), "9999,  64,");
    // The original bytes are written high byte first, so the pair stored as 64, 0 reads "0 64".
    EXPECT_EQ(got.origData.substr(0, 14), "255 255,0 64,0");
}

TEST(Conversion, OneChipLeavesTheLastEightBytesAndTheLineEnd) {
    std::string image = smallImage(32768);
    // The pattern's high bytes are 0 to 2, so a pair "238 238" could only come from these eight
    // bytes.
    for (std::size_t i = 32760; i < 32768; ++i) {
        image[i] = '\xEE';
    }
    const Converted got = run(image, 0);
    EXPECT_EQ(got.store1.size(), 16380u * 5 + 2);
    EXPECT_EQ(got.store1, expectedFiles(image, 0, 16380).store1);
    EXPECT_EQ(got.origData, expectedFiles(image, 0, 16380).origData);
    // A chunk may start up to 32770 - 256 = 32514. The last starts at 32501 and ends at byte
    // 32760, and 126 chunks of 130 words make the 16380.
    EXPECT_EQ(got.chunkStarts.size(), 126u);
    EXPECT_EQ(got.chunkStarts.back(), 32501);
    EXPECT_EQ(got.origData.find("238 238,"), std::string::npos);
}

TEST(Conversion, AnImageCutShortIsNeverReadPastItsEnd) {
    // 257 bytes: one chunk may start, but only 128 whole pairs lie inside the image.
    const std::string image = smallImage(256).substr(0, 256) + "\r";
    const Converted got = run(image, 0);
    EXPECT_EQ(got.store1.size(), 128u * 5 + 2);
    EXPECT_EQ(run("", 0).store1, "\r\n");
}

}  // namespace
}  // namespace tessaran::acquire
