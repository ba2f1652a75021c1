#include "platform/OffThread.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <exception>
#include <memory>

namespace tessaran {

void runOffThread(const std::function<void(const ToCaller& toCaller)>& work) {
    QObject home;  // of the calling thread: what the step reports is delivered through it
    QEventLoop loop;
    bool ended = false;
    std::exception_ptr thrown;
    const ToCaller toCaller = [&home](std::function<void()> call) {
        QMetaObject::invokeMethod(&home, std::move(call), Qt::QueuedConnection);
    };
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(toCaller);
        } catch (...) {
            thrown = std::current_exception();
        }
        // Delivered after every report the step made before it.
        toCaller([&] {
            ended = true;
            loop.quit();
        });
    }));
    thread->start();
    // The application's quit ends every loop of this thread; the step still runs to its end.
    while (!ended) {
        loop.exec();
    }
    thread->wait();
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}

}  // namespace tessaran
