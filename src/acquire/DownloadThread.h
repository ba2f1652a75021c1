#pragma once
// A download run on a thread of its own while the calling thread's event loop goes on, so that
// a window stays answerable for the whole transfer: it paints, and a screen reader's queries
// are answered. The download's thread owns the serial port from its opening to its close.

#include <optional>

#include "acquire/Download.h"

namespace tessaran::acquire {

// Runs `download` on a new thread and returns its result once it has ended, running the
// calling thread's event loop meanwhile (the caller decides what input that loop may take).
// Every report reaches `observer` on the calling thread, in the order the download made them.
// A failure's report, and the question whether to wait for a busy folder, hold the download
// until the observer has returned: a box the observer shows comes at exactly the step it would
// come if the download ran on the calling thread, before or after the port's close and the
// files' as the download has it. The other reports do not hold it: a slow repaint never
// delays the next block.
std::optional<DownloadFailure> runOnItsOwnThread(Download& download, DownloadObserver& observer);

}  // namespace tessaran::acquire
