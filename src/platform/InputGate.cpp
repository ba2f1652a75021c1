#include "platform/InputGate.h"

#include <QCoreApplication>
#include <QEvent>

namespace tessaran {

namespace {

// Input from the user, and a window's close box: while the gate is closed, a close would
// tear down screens under the running operation.
bool isUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

InputGate::InputGate() {
    QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
    QCoreApplication::instance()->removeEventFilter(this);
}

void InputGate::keepPainting() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool InputGate::eventFilter(QObject* /*watched*/, QEvent* event) {
    // Only what comes from the window system: the program's own events still reach their
    // receivers.
    return !open_ && event->spontaneous() && isUserInput(*event);
}

}  // namespace tessaran
