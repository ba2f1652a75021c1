/*
 * Turns block counts and elapsed time into progress text and estimates, without state: the caller
 * keeps the start time and the last tenth shown.
 */
#include "cli/Progress.h"

#include <cstdio>

namespace tessaran::cli {

namespace {
constexpr int kBarWidth = 20;
}

std::string progressBar(int done, int blocks, long long bytes,
                        std::optional<std::chrono::seconds> left) {
    // Widened before multiplying and rounded down, so the last cell fills only with the last
    // block: 20 * 58 / 128 gives 9. done must lie within 0 to blocks, or a negative cell count
    // would wrap to a huge size.
    const int filled =
        blocks > 0 ? static_cast<int>(static_cast<long long>(kBarWidth) * done / blocks) : 0;
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    bar += ']';
    char figures[96];
    std::snprintf(figures, sizeof figures, "  %d/%d blocks  %lld bytes", done, blocks, bytes);
    bar += figures;
    if (left) {
        const long long seconds = left->count();
        std::snprintf(figures, sizeof figures, "  %lld:%02lld left", seconds / 60, seconds % 60);
        bar += figures;
    }
    return bar;
}

std::optional<std::chrono::seconds> timeLeft(int done, int blocks,
                                             std::chrono::steady_clock::duration elapsed) {
    if (done <= 0 || blocks < done) {
        return std::nullopt;
    }
    const auto perBlock = elapsed / done;
    // Rounded up, so a remainder under a second does not read 0:00. 58 of 128 blocks in 17.4 s
    // make 0.3 s a block and 21 s left.
    return std::chrono::ceil<std::chrono::seconds>(perBlock * (blocks - done));
}

int tenthsDone(int done, int blocks) {
    if (blocks <= 0) {
        return 0;
    }
    return static_cast<int>(10LL * done / blocks);
}

std::string tenthLine(int tenths, int done, int blocks, long long bytes) {
    char line[96];
    std::snprintf(line, sizeof line, "Received %d%% (%d of %d blocks, %lld bytes)", tenths * 10,
                  done, blocks, bytes);
    return line;
}

}  // namespace tessaran::cli
