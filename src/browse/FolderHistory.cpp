/*
 * Keeps a bounded list of folders in slots 1..count of a fixed array that the caller owns together
 * with its count. New folders go in at the end, so order comes only from shellSort, which compares
 * with notAfter. dropRepeats compares neighbours only, so the list must be sorted first for it to
 * remove every exact repeat.
 */
#include "browse/FolderHistory.h"

#include <algorithm>
#include <utility>

#include "platform/RunTimeError.h"
#include "platform/Text.h"

namespace tessaran::history {

bool add(Entries& entries, int& count, std::string_view folder) {
    // Starting at the empty entry 0 also turns away an empty folder.
    for (int i = 0; i <= count; ++i) {
        if (upperCase(checkedAt(entries, i)) == folder) {
            return false;
        }
    }
    if (count >= kCapacity) {
        return false;
    }
    ++count;
    entries[static_cast<std::size_t>(count)] = std::string(folder);
    return true;
}

bool notAfter(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Unsigned, so bytes above 127 sort after ASCII even where char is signed.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() <= b.size();
}

namespace {

// Half of `value`, rounded to the nearest whole number, a half going to the even neighbour.
int halfRoundedToEven(int value) {
    const int down = value / 2;
    if (value % 2 == 0) {
        return down;
    }
    // 3 gives 2 and 5 gives 2; 1 gives 0, which ends the gap loop.
    return down % 2 == 0 ? down : down + 1;
}

}  // namespace

std::vector<int> shellSortGaps(int n) {
    std::vector<int> gaps;
    for (int gap = halfRoundedToEven(n); gap > 0; gap = halfRoundedToEven(gap)) {
        gaps.push_back(gap);
    }
    return gaps;
}

void shellSort(Entries& entries, int n) {
    n = std::clamp(n, 0, kCapacity);
    for (const int gap : shellSortGaps(n)) {
        for (int i = gap; i <= n - 1; ++i) {
            // The pair is j and j + gap, at most i + 1, so entry 0 stays untouched: gap 2, i 2
            // compares entries 1 and 3.
            for (int j = i - gap + 1; j >= 1; j -= gap) {
                auto& low = entries[static_cast<std::size_t>(j)];
                auto& high = entries[static_cast<std::size_t>(j + gap)];
                if (notAfter(low, high)) {
                    break;
                }
                std::swap(low, high);
            }
        }
    }
}

std::vector<std::string> dropRepeats(Entries& entries, int& count) {
    count = std::clamp(count, 0, kCapacity);
    std::vector<std::string> kept;
    std::string previous;
    for (int i = 0; i <= count; ++i) {
        const std::string& entry = entries[static_cast<std::size_t>(i)];
        if (entry.empty() || entry == previous) {
            continue;
        }
        kept.push_back(entry);
        previous = entry;
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        entries[k + 1] = kept[k];
    }
    // Clears the slots left over behind the moved entries.
    for (std::size_t k = kept.size() + 1; k <= static_cast<std::size_t>(count); ++k) {
        entries[k].clear();
    }
    count = static_cast<int>(kept.size());
    return kept;
}

}  // namespace tessaran::history
