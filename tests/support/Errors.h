#pragma once
// The number of the run-time error an action throws, 0 when it throws none.

#include <functional>

#include "platform/RunTimeError.h"

namespace tessaran::testing {

inline int errorNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RunTimeError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace tessaran::testing
