#pragma once
// How a download's progress reads on standard error: a bar rewritten in place on a terminal,
// one line for each tenth of the transfer otherwise (a log, cron's mail).

#include <chrono>
#include <optional>
#include <string>

namespace tessaran::cli {

// "[#########...........]  58/128 blocks  14848 bytes  0:21 left"; the time left is blank
// until it can be estimated.
std::string progressBar(int done, int blocks, long long bytes,
                        std::optional<std::chrono::seconds> left);

// The estimate of the time left after `done` of `blocks` blocks took `elapsed`; none before
// the first block.
std::optional<std::chrono::seconds> timeLeft(int done, int blocks,
                                             std::chrono::steady_clock::duration elapsed);

// The tenths of the transfer that `done` of `blocks` blocks make: 0 to 10.
int tenthsDone(int done, int blocks);

// "Received 30% (39 of 128 blocks, 9984 bytes)".
std::string tenthLine(int tenths, int done, int blocks, long long bytes);

}  // namespace tessaran::cli
