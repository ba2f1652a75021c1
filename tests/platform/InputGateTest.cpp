// Input that the window system delivers while an operation runs is thrown away, never held
// back and replayed; a box opened meanwhile takes its own input.

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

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

// Counts the pointer's presses and releases, the wheel's turns and the close box's closes.
class InputCounter final : public QWidget {
  public:
    int presses = 0, releases = 0, wheels = 0, closes = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->ignore();  // the window stays, to be counted again
    }
};

void queuePointerWheelAndClose(QWidget& widget) {
    using Queue = QWindowSystemInterface::AsynchronousDelivery;
    QWindow* window = widget.windowHandle();
    const QPointF at(10, 10);
    const QPointF global = widget.mapToGlobal(QPoint(10, 10));
    QWindowSystemInterface::handleMouseEvent<Queue>(window, at, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Queue>(window, at, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
    // Queued too: the wheel has only the default delivery, which queues.
    QWindowSystemInterface::handleWheelEvent(window, at, global, QPoint(), QPoint(0, 120));
    QWindowSystemInterface::handleCloseEvent<Queue>(window);
}

TEST(InputGate, DiscardsThePointerTheWheelAndTheCloseBoxAsItDoesKeys) {
    InputCounter widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    {
        InputGate gate;
        queuePointerWheelAndClose(widget);
        InputGate::keepPainting();
    }
    QCoreApplication::processEvents();  // nothing held back comes now
    EXPECT_EQ(widget.presses + widget.releases + widget.wheels + widget.closes, 0);

    // With the gate gone the same input arrives, each once.
    queuePointerWheelAndClose(widget);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.presses, 1);
    EXPECT_EQ(widget.releases, 1);
    EXPECT_EQ(widget.wheels, 1);
    EXPECT_EQ(widget.closes, 1);
}

}  // namespace
}  // namespace tessaran
