/*
 * Checks the list of visited folders: adding to it, sorting it and dropping its repeats. The
 * functions work in place on a fixed array whose entries count from 1, with the number in use kept
 * beside it, so the tests look at the slots around the used range as well as at the entries.
 * Adding ignores letter case, while sorting and dropping repeats tell upper from lower case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "browse/FolderHistory.h"

namespace tessaran::history {
namespace {

// Fills from index 1; index 0 and everything behind the last folder stay empty.
Entries entriesOf(std::initializer_list<std::string> folders) {
    Entries entries{};
    int i = 1;
    for (const std::string& folder : folders) {
        entries[static_cast<std::size_t>(i++)] = folder;
    }
    return entries;
}

TEST(HistoryAdd, AddsOnlyFoldersNotYetThereIgnoringCase) {
    Entries entries = entriesOf({"C:\\Data", "C:\\LOGS"});
    int count = 2;
    EXPECT_FALSE(add(entries, count, "C:\\DATA"));  // stored in another case: already there
    EXPECT_FALSE(add(entries, count, "C:\\LOGS"));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(add(entries, count, "C:\\NEW"));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(entries[3], "C:\\NEW");
}

TEST(HistoryAdd, AFullHistoryTakesNoMore) {
    Entries entries{};
    int count = 0;
    for (int i = 1; i <= kCapacity; ++i) {
        ASSERT_TRUE(add(entries, count, "C:\\F" + std::to_string(i)));
    }
    // A refused folder leaves both the count and the stored entries as they were.
    EXPECT_FALSE(add(entries, count, "C:\\ONE MORE"));
    EXPECT_EQ(count, kCapacity);
    EXPECT_EQ(entries[100], "C:\\F100");
}

// Each gap is half the one before, and the first is half of n. For 11: 5.5 becomes 6, then 3, then
// 1.5 becomes 2, then 1. For 13, 6.5 becomes 6 and not 7. Half of 1 rounds to 0, which ends the
// row, so a single entry has no gaps.
TEST(ShellSort, GapsHalveRoundingHalvesToEven) {
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {}},
        {2, {1}},
        {3, {2, 1}},
        {5, {2, 1}},
        {6, {3, 2, 1}},
        {7, {4, 2, 1}},
        {9, {4, 2, 1}},
        {10, {5, 2, 1}},
        {11, {6, 3, 2, 1}},
        {13, {6, 3, 2, 1}},
        {14, {7, 4, 2, 1}},
        {15, {8, 4, 2, 1}},
        {17, {8, 4, 2, 1}},
        {100, {50, 25, 12, 6, 3, 2, 1}},
    };
    for (const auto& [n, gaps] : cases) {
        EXPECT_EQ(shellSortGaps(n), gaps) << "n = " << n;
    }
}

TEST(ShellSort, ComparesByCharacterCode) {
    EXPECT_TRUE(notAfter("C:\\DATA", "C:\\data"));     // upper case letters come first
    EXPECT_TRUE(notAfter("C:\\DATA", "C:\\DATA\\X"));  // the beginning of a text first
    EXPECT_FALSE(notAfter("C:\\DATA\\X", "C:\\DATA"));
    EXPECT_TRUE(notAfter("C:\\z", "C:\\\xA3"));  // codes above 127 come last
    EXPECT_TRUE(notAfter("C:\\A", "C:\\A"));
}

TEST(ShellSort, SortsOneToSeventeenEntriesAsAPlainSortDoes) {
    std::mt19937 random(7);
    // Few letters and at most three of them per text, so equal texts, texts that begin another and
    // pairs differing only in case turn up often.
    const std::string letters = "aAbB\\ _\xA3z";
    for (int n = 1; n <= 17; ++n) {
        for (int round = 0; round < 50; ++round) {
            Entries entries{};
            std::vector<std::string> plain;
            for (int i = 1; i <= n; ++i) {
                std::string text = "C:\\";
                const int length = static_cast<int>(random() % 4);
                for (int k = 0; k < length; ++k) {
                    text += letters[random() % letters.size()];
                }
                entries[static_cast<std::size_t>(i)] = text;
                plain.push_back(text);
            }
            // A mark right behind the used range. Together with the empty slot 0 it shows whether
            // the sort reaches outside 1 to n.
            entries[static_cast<std::size_t>(n + 1)] = "beyond";
            shellSort(entries, n);
            std::sort(plain.begin(), plain.end(), [](const std::string& a, const std::string& b) {
                return std::lexicographical_compare(
                    a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                        // Compared as unsigned: where char is signed, \xA3 would be negative and
                        // come before the letters.
                        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                    });
            });
            const std::vector<std::string> sorted(entries.begin() + 1, entries.begin() + 1 + n);
            ASSERT_EQ(sorted, plain) << "n = " << n;
            EXPECT_EQ(entries[0], "");
            EXPECT_EQ(entries[static_cast<std::size_t>(n + 1)], "beyond");
        }
    }
}

// The input is sorted, so equal folders stand side by side. The kept ones are returned and also
// moved to the front of the array, with the count lowered to match.
TEST(DropRepeats, KeepsEachFolderOnceAndDropsEmptyEntries) {
    const struct {
        std::vector<std::string> sorted;
        std::vector<std::string> kept;
    } cases[] = {
        {{"C:\\A", "C:\\B", "C:\\B"}, {"C:\\A", "C:\\B"}},
        {{"C:\\DATA", "C:\\data"}, {"C:\\DATA", "C:\\data"}},  // letter case counts here
        {{"", "", "C:\\A", "C:\\A", "C:\\A"}, {"C:\\A"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Entries entries{};
        std::copy(c.sorted.begin(), c.sorted.end(), entries.begin() + 1);
        int count = static_cast<int>(c.sorted.size());
        EXPECT_EQ(dropRepeats(entries, count), c.kept);
        ASSERT_EQ(count, static_cast<int>(c.kept.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(entries[static_cast<std::size_t>(i + 1)],
                      c.kept[static_cast<std::size_t>(i)]);
        }
        // The slot after the last kept folder must be empty: A, B, B leaves a count of 2 and
        // clears slot 3.
        EXPECT_EQ(entries[static_cast<std::size_t>(count + 1)], "");
    }
}

}  // namespace
}  // namespace tessaran::history
