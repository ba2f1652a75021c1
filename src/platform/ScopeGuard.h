#pragma once
// An action run once when a scope ends, however it ends: by a return, a break or an exception.

#include <utility>

namespace tessaran {

template <class Action>
class AtScopeEnd {
  public:
    explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
    ~AtScopeEnd() { now(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

    // Runs the action at once, where a step must follow it, and never again.
    void now() {
        if (armed_) {
            armed_ = false;
            action_();
        }
    }
    // The scope has done the action's work its own way: it is not run.
    void dismiss() { armed_ = false; }

  private:
    Action action_;
    bool armed_ = true;
};

}  // namespace tessaran
