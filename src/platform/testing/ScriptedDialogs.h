#pragma once
// Test double of the message boxes: records what was shown and answers from a script.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace tessaran::testing {

class ScriptedDialogs final : public Dialogs {
  public:
    struct Shown {
        std::string text;
        int style;
        std::string title;
        bool busyPointer;  // the pointer when the box came up
    };

    // Answers given in turn; once used up, Retry/Cancel boxes get Cancel and others OK.
    void answer(std::initializer_list<int> answers) {
        answers_.insert(answers_.end(), answers.begin(), answers.end());
    }

    int messageBox(const std::string& text, int style, const std::string& title = {}) override {
        shown.push_back({text, style, title, busy});
        if (onShown) {
            onShown(shown.back());
        }
        if (!answers_.empty()) {
            const int next = answers_.front();
            answers_.pop_front();
            return next;
        }
        return (style & 0x0F) == 5 ? answer::Cancel : answer::Ok;
    }
    void beep() override { ++beeps; }
    void setBusyPointer(bool isBusy) override {
        busy = isBusy;
        pointerChanges.push_back(isBusy);
    }

    std::vector<Shown> shown;
    int beeps = 0;
    bool busy = false;
    std::vector<bool> pointerChanges;
    // Called as each box comes up, before it is answered.
    std::function<void(const Shown&)> onShown;

  private:
    std::deque<int> answers_;
};

}  // namespace tessaran::testing
