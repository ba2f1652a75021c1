#pragma once
// Removes the file layer's fault hook when a test ends, whatever happens.

#include "platform/Files.h"

namespace tessaran::testing {

struct FaultHookGuard {
    FaultHookGuard() = default;
    explicit FaultHookGuard(files::FaultHook hook) { files::setFaultHook(std::move(hook)); }
    ~FaultHookGuard() { files::setFaultHook({}); }
    FaultHookGuard(const FaultHookGuard&) = delete;
    FaultHookGuard& operator=(const FaultHookGuard&) = delete;
};

}  // namespace tessaran::testing
