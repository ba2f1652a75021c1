#include "acquire/DownloadThread.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <exception>
#include <memory>
#include <utility>

namespace tessaran::acquire {

namespace {

// Carries each report from the download's thread to the observer's as a call queued to an
// object of the observer's thread: queued calls to one object arrive in the order they were
// queued, whether the download waits for them or not.
class Relay final : public DownloadObserver {
  public:
    Relay(QObject& home, DownloadObserver& observer) : home_(home), observer_(observer) {}

    bool folderBusy(const std::string& holder) override {
        bool wait = false;
        held([&] { wait = observer_.folderBusy(holder); });
        return wait;
    }
    void waitingForFolder() override {
        queued([this] { observer_.waitingForFolder(); });
    }
    void waitingForLogger() override {
        queued([this] { observer_.waitingForLogger(); });
    }
    void identified(const Identification& id, int blocks) override {
        queued([this, id, blocks] { observer_.identified(id, blocks); });
    }
    void blockReceived(int done, int blocks, long long bytes) override {
        queued([this, done, blocks, bytes] { observer_.blockReceived(done, blocks, bytes); });
    }
    void converting(int splitPoint) override {
        queued([this, splitPoint] { observer_.converting(splitPoint); });
    }
    void writingDataFile(const std::string& name) override {
        queued([this, name] { observer_.writingDataFile(name); });
    }
    void stepMaximum(long long maximum) override {
        queued([this, maximum] { observer_.stepMaximum(maximum); });
    }
    void stepValue(long long value) override {
        queued([this, value] { observer_.stepValue(value); });
    }
    void failed(const DownloadFailure& failure) override {
        held([&] { observer_.failed(failure); });
    }

  private:
    template <class Call>
    void queued(Call&& call) {
        QMetaObject::invokeMethod(&home_, std::forward<Call>(call), Qt::QueuedConnection);
    }
    template <class Call>
    void held(Call&& call) {
        QMetaObject::invokeMethod(&home_, std::forward<Call>(call), Qt::BlockingQueuedConnection);
    }

    QObject& home_;
    DownloadObserver& observer_;
};

}  // namespace

std::optional<DownloadFailure> runOnItsOwnThread(Download& download, DownloadObserver& observer) {
    QObject home;  // of this thread: the reports are delivered to it
    Relay relay(home, observer);
    std::optional<DownloadFailure> result;
    std::exception_ptr thrown;
    QEventLoop loop;
    bool ended = false;
    // A thread Qt made, so that the serial port it opens has an event dispatcher for its
    // notifiers (the waits never need the loop itself).
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = download.run(relay);
        } catch (...) {
            thrown = std::current_exception();  // thrown again here, as if the download ran here
        }
        // Queued behind the last report, so that every report has been delivered when the
        // loop ends.
        QMetaObject::invokeMethod(
            &home,
            [&] {
                ended = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    }));
    thread->start();
    // The application's quit ends every loop of this thread; the download still runs to its
    // end, as it did when it ran here.
    while (!ended) {
        loop.exec();
    }
    thread->wait();
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    return result;
}

}  // namespace tessaran::acquire
