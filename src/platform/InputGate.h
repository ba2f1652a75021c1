#pragma once
// While a long operation runs (on the GUI thread, or on a thread of its own with the GUI
// thread's event loop going on), windows must keep painting and answering a screen reader but
// must not act on input. Processing paint events only does not do that: Qt holds the input
// back and delivers it when the operation ends, so a second click on Start would start a
// second download. An InputGate instead lets every event through and throws user input away.

#include <QObject>

namespace tessaran {

class InputGate final : public QObject {
  public:
    // Closed from construction to destruction, for the whole application.
    InputGate();
    ~InputGate() override;
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

    // Delivers what is waiting (painting, timers, posted events) and discards user input.
    static void keepPainting();

    // Opens the gate for as long as it lives: a message box shown meanwhile must take its
    // clicks and keys.
    class Opened {
      public:
        explicit Opened(InputGate* gate) : gate_(gate), wasOpen_(gate != nullptr && gate->open_) {
            if (gate_ != nullptr) {
                gate_->open_ = true;
            }
        }
        ~Opened() {
            if (gate_ != nullptr) {
                gate_->open_ = wasOpen_;
            }
        }
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;

      private:
        InputGate* gate_;
        bool wasOpen_;
    };

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool open_ = false;
};

}  // namespace tessaran
