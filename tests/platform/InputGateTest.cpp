// Input that the window system delivers while an operation runs is thrown away, never held
// back and replayed; a box opened meanwhile takes its own input.

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "platform/InputGate.h"

namespace tessaran {
namespace {

// Queued as a window system queues it, to be delivered when events are next processed.
void queueKey(QWidget& window, char key) {
    using Queue = QWindowSystemInterface::AsynchronousDelivery;
    const QString text(QChar::fromLatin1(key));
    const int code = Qt::Key_A + (key - 'a');
    QWindowSystemInterface::handleKeyEvent<Queue>(window.windowHandle(), QEvent::KeyPress, code,
                                                  Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<Queue>(window.windowHandle(), QEvent::KeyRelease, code,
                                                  Qt::NoModifier, text);
}

TEST(InputGate, DiscardsInputWhileClosedAndLetsItThroughWhileOpened) {
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    {
        InputGate gate;
        queueKey(edit, 'a');
        InputGate::keepPainting();
        {
            const InputGate::Opened forABox(&gate);
            queueKey(edit, 'b');
            InputGate::keepPainting();
        }
        queueKey(edit, 'c');
        InputGate::keepPainting();
        // The program's own events still arrive.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
        QCoreApplication::sendEvent(&edit, &press);
    }
    queueKey(edit, 'e');
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), "bde");
}

}  // namespace
}  // namespace tessaran
