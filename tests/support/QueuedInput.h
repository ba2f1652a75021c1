#pragma once
// Input queued as a window system queues it: it waits until events are next processed, where a
// test's own events would be delivered at once. What the input gate must drop during a transfer.

#include <qpa/qwindowsysteminterface.h>

#include <QWidget>
#include <QWindow>

namespace tessaran::testing {

// A left click on the middle of `target`.
inline void queueClick(QWidget* target) {
    QWindow* window = target->window()->windowHandle();
    const QPointF at = target->mapTo(target->window(), target->rect().center());
    const QPointF global = target->mapToGlobal(target->rect().center());
    using Queue = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Queue>(window, at, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queue>(window, at, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
}

}  // namespace tessaran::testing
