#pragma once
// The folder history: the rule that adds a folder, the sort that orders it and the walk that
// drops repeats and empty entries. Entry 0 of the array always stays empty; entries 1..count
// hold the folders.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tessaran::history {

using Entries = std::array<std::string, 101>;
inline constexpr int kCapacity = 100;

// Adds the upper-case folder `folder` as entry count + 1 unless one of entries 0..count equals
// it when upper-cased. A full history (100 folders) takes nothing more. Returns whether the
// folder was added.
bool add(Entries& entries, int& count, std::string_view folder);

// Compares texts by character code (letter case counts); a text that begins a longer one
// comes first. True when a <= b.
bool notAfter(std::string_view a, std::string_view b);

// The gaps of the Shell sort for n entries, largest first: each is the one before halved,
// rounded to the nearest whole number with a half going to the even neighbour.
std::vector<int> shellSortGaps(int n);

// Sorts entries 1..n in ascending order by notAfter with the Shell sort of those gaps.
void shellSort(Entries& entries, int n);

// Walks entries 0..count in order and keeps each that is neither empty nor equal to the one
// kept just before it (exact comparison). The kept entries move to 1..kept, count becomes
// their number, and they are returned in order.
std::vector<std::string> dropRepeats(Entries& entries, int& count);

}  // namespace tessaran::history
