// The library of the later windows, loaded by the program at their first use.

#include "app/LaterWindows.h"

extern "C" Q_DECL_EXPORT tessaran::LaterWindows* tessaran_make_later_windows(
    tessaran::LaterHost* host) {
    return tessaran::makeLinkedLaterWindows(std::move(*host)).release();
}
