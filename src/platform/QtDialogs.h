/*
 * Carries out the Dialogs interface with Qt, remembering the pointer's state between calls.
 */
#pragma once

#include <QString>

#include "platform/Dialogs.h"

namespace tessaran {

// Real message boxes (QMessageBox), beep and pointer.
class QtDialogs final : public Dialogs {
  public:
    explicit QtDialogs(QString programTitle) : programTitle_(std::move(programTitle)) {}
    int messageBox(const std::string& text, int style, const std::string& title = {}) override;
    void beep() override;
    void setBusyPointer(bool busy) override;

  private:
    // Used for a box whose caller gives no title.
    QString programTitle_;
    // True while this object's override cursor is set.
    bool busy_ = false;
};

}  // namespace tessaran
