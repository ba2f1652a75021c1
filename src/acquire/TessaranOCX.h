#pragma once
// The download screen: fetches the logger's memory over the serial port and turns it into a
// data file.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "acquire/Download.h"
#include "platform/InputGate.h"
#include "platform/SerialControl.h"
#include "state/Shell.h"

namespace tessaran {

class TessaranOCX : public QWidget, private acquire::DownloadObserver {
    Q_OBJECT
  public:
    explicit TessaranOCX(Shell& shell, QWidget* parent = nullptr);
    ~TessaranOCX() override;

    // True while a Start click is under way.
    bool busy() const { return busy_; }

    // The serial control the Start button drives: the real one over the serial port unless
    // another has been put in (tests put a double or a faster-timing one).
    void setSerialControl(std::unique_ptr<SerialControl> control);
    SerialControl& serialControl();

    // The Start click: the whole download and, when it succeeds, the conversion, on a thread of
    // their own while this thread's event loop goes on and the user's input is thrown away;
    // the boxes and the closing steps here. Returns once the click has ended.
    void CmdStart_Click();

    // The controls, by the names the program's documents use.
    QLabel* RecordingText;
    QProgressBar* ProgressBar1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* CmdStart;
    std::array<QRadioButton*, 2> Option1{};
    QLabel* Label1;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Option1_Click(int index);
    void download();
    void finish(const acquire::Download& download);
    void setStatus(const std::string& text);

    // What the download reports, shown on this screen.
    void waitingForLogger() override;
    void identified(const acquire::Identification& id, int blocks) override;
    void blockReceived(int done, int blocks, long long bytes) override;
    void converting(int splitPoint) override;
    void writingDataFile(const std::string& name) override;
    void stepMaximum(long long maximum) override;
    void stepValue(long long value) override;
    void failed(const acquire::DownloadFailure& failure) override;

    void resetToInitial();

    Shell& shell_;
    std::unique_ptr<SerialControl> serial_;
    std::string portLabel_;      // of the download under way
    InputGate* gate_ = nullptr;  // closed while the download runs
    bool busy_ = false;
    bool placed_ = false;
};

}  // namespace tessaran
