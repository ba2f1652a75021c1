#pragma once
// The file selection screen: drive, folder and file lists, the prefix filter and the folder
// history box. Created hidden at start-up; shown and hidden by the program, discarded when the
// user closes it with the window's close button.

#include <QWidget>
#include <string>

#include "app/Shell.h"

namespace tessaran {

class TessaranDIR : public QWidget {
    Q_OBJECT
  public:
    explicit TessaranDIR(Shell& shell, QWidget* parent = nullptr);

    // Program steps that set a list: each runs the list's change handler at once when the value
    // changes, as a user's change does. Throw RunTimeError when the drive or folder cannot be set.
    void setDrive(const std::string& drive);
    void setFolder(const std::string& folder);

    std::string historyBoxText() const;
    void setHistoryBoxText(const std::string& text);
    void addHistoryItem(const std::string& folder);  // the box keeps its list sorted
    bool historyListEmpty() const;

    // The main window's Directory click and this screen's Quit.
    void enter();
    void quit();

  signals:
    // The user closed the screen with the window's close button: it is to be discarded.
    void discarded();

  private:
    Shell& shell_;
    std::string historyText_;
};

}  // namespace tessaran
