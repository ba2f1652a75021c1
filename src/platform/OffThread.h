#pragma once
// A long step that waits on something outside the program (an archive's server that makes an
// import wait for another machine's) runs on a thread of its own, so that the GUI thread's
// event loop goes on meanwhile: windows keep painting and what the step reports shows at once.
// The caller keeps its windows' input away (an InputGate), as for any long operation.

#include <functional>

namespace tessaran {

// Where the step hands what it reports: the call runs on the calling thread, in order.
using ToCaller = std::function<void(std::function<void()>)>;

// Runs `work` on a thread of its own and returns when it ends, the calling thread's event loop
// running meanwhile. What `work` throws is thrown here, as if it had run here. `work` must not
// touch widgets: it reaches them through `toCaller`.
void runOffThread(const std::function<void(const ToCaller& toCaller)>& work);

}  // namespace tessaran
