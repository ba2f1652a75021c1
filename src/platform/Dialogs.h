#pragma once
// Message boxes, the beep and the hourglass pointer, behind one interface so that tests can
// see what was shown and answer it from a script. Texts are Windows-1252 bytes.

#include <string>

namespace tessaran {

// Message box styles: icon and buttons.
namespace box {
inline constexpr int Critical = 16;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int RetryCancelExclamation = 53;
inline constexpr int OkCancelQuestion = 33;  // asks before a change: answer Ok to go on
}  // namespace box

// Answers of a message box.
namespace answer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Retry = 4;
}  // namespace answer

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Shows a modal message box and returns the button pressed. An empty title gives the
    // program's own title.
    virtual int messageBox(const std::string& text, int style, const std::string& title = {}) = 0;
    virtual void beep() = 0;
    // The hourglass while `busy`, the normal pointer otherwise.
    virtual void setBusyPointer(bool busy) = 0;
};

}  // namespace tessaran
