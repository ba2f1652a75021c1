#pragma once
// The download screen: fetches the logger's memory over the serial port and turns it into a
// data file.

#include <QProgressBar>
#include <QWidget>

#include "app/Shell.h"

namespace tessaran {

class TessaranOCX : public QWidget {
    Q_OBJECT
  public:
    explicit TessaranOCX(Shell& shell, QWidget* parent = nullptr);
    QProgressBar* progressBar() const { return ProgressBar1; }

  private:
    Shell& shell_;
    QProgressBar* ProgressBar1;
};

}  // namespace tessaran
