#include "acquire/DownloadThread.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace tessaran::acquire {

namespace {

// Carries each report from the download's thread to the observer's: the calls wait in one
// queue, in the order they were made, and the observer's thread runs them when its event loop
// wakes for them. The queue's own lock, not only Qt's event queue, hands each report over, so
// that a thread checker sees what passes between the two threads.
class Relay final : public DownloadObserver {
  public:
    Relay(QObject& home, DownloadObserver& observer) : home_(home), observer_(observer) {}

    // On the download's thread.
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
    // The last call: `ended` runs once every report before it has been delivered.
    void finish(std::function<void()> ended) { queued(std::move(ended)); }

    // On the observer's thread: runs every call that waits.
    void deliver() {
        std::unique_lock lock(mutex_);
        while (!calls_.empty()) {
            const std::function<void()> call = std::move(calls_.front());
            calls_.pop_front();
            lock.unlock();
            call();
            lock.lock();
            ++delivered_;
            delivery_.notify_all();
        }
    }

  private:
    // Queues a call and returns its place in the queue.
    long long post(std::function<void()> call) {
        long long ticket = 0;
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            ticket = ++posted_;
        }
        QMetaObject::invokeMethod(
            &home_, [this] { deliver(); }, Qt::QueuedConnection);
        return ticket;
    }
    void queued(std::function<void()> call) { post(std::move(call)); }
    // Queues a call and waits until the observer's thread has run it.
    void held(std::function<void()> call) {
        const long long ticket = post(std::move(call));
        std::unique_lock lock(mutex_);
        delivery_.wait(lock, [&] { return delivered_ >= ticket; });
    }

    QObject& home_;
    DownloadObserver& observer_;
    std::mutex mutex_;
    std::condition_variable delivery_;
    std::deque<std::function<void()>> calls_;
    long long posted_ = 0;
    long long delivered_ = 0;
};

}  // namespace

std::optional<DownloadFailure> runOnItsOwnThread(Download& download, DownloadObserver& observer) {
    QObject home;  // of this thread: the reports are delivered through it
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
        relay.finish([&] {
            ended = true;
            loop.quit();
        });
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
