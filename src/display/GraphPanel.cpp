/*
 * Keeps a graph as a retained pixel image, shows it inside a border, and turns mouse, wheel, key
 * and tooltip events into signals and lookups by panel index and pixel column. The drawing calls
 * convert user coordinates to pixels, write them through one clipped line routine and ask for a
 * repaint. Cursor lines are held apart from the image and laid over a copy of it at paint time, so
 * moving one needs no redraw of the graph. The signals carry out no action here: their receivers
 * move the cursors and the view, then come back through the drawing and overlay calls.
 */
#include "display/GraphPanel.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Colours.h"
namespace tessaran {

namespace {
constexpr int kNotch = 120;  // eighths of a degree
}  // namespace

QColor GraphPanel::background() {
    return colour::kButtonFace;
}

// The widget is the drawing area plus a border on each side, at a fixed size, so one image pixel
// is one widget pixel and no scaling enters the mouse arithmetic.
GraphPanel::GraphPanel(int index, QWidget* parent)
    : QWidget(parent), index_(index), image_(kAreaWidth, kAreaHeight, QImage::Format_RGB32) {
    setFixedSize(kAreaWidth + 2 * kBorder, kAreaHeight + 2 * kBorder);
    // Qt then doesn't erase the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the keys place and move the cursors
    image_.fill(background());
    // The row step counted in pixels, since bytesPerLine counts bytes and the drawing code indexes
    // QRgb values.
    stride_ = static_cast<int>(image_.bytesPerLine() / sizeof(QRgb));
}

int GraphPanel::pixelX(double x) const {
    return display::pixelOf(x, scaleWidth(), kAreaWidth);
}

int GraphPanel::pixelY(double y) const {
    return display::pixelOf(y, scaleHeight_, kAreaHeight);
}

double GraphPanel::userX(int px) const {
    return display::columnX(px);
}

// Many drawing calls in a row ask for one repaint: the flag stays set until paintEvent resets it.
// Every change to the image or the overlays has to end here to reach the screen.
void GraphPanel::changed() {
    if (!repaintPending_) {
        repaintPending_ = true;
        update();
    }
}

// Also takes the cursor lines away and returns the pen to the origin, so a caller that wants the
// cursors kept must set them again after drawing.
void GraphPanel::clear() {
    image_.fill(background());
    pen_ = QPointF(0, 0);
    for (Overlay& overlay : overlays_) {
        overlay.column.reset();
    }
    changed();
}

// A line between two pixels, both ends included, walking the longer axis and rounding the
// other; only the part inside the area is walked, so far-off ends cost nothing.
void GraphPanel::pixelLine(QRgb* bits, int x1, int y1, int x2, int y2, QRgb colour) {
    auto plot = [&](long long px, long long py) {
        if (px >= 0 && px < kAreaWidth && py >= 0 && py < kAreaHeight) {
            rowOf(bits, static_cast<int>(py))[px] = colour;
        }
    };
    // Widened before subtracting, because the difference of two far-off ends may not fit an int.
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    if (dx == 0 && dy == 0) {
        plot(x1, y1);
        return;
    }
    // Rounded a + num / den for den > 0, halves rounded up.
    auto along = [](long long a, long long num, long long den) {
        // Adding half of den and flooring rounds to nearest. Division truncates towards zero, so
        // negatives need their own branch: 3/2 gives 8/4 = 2, while -3/2 gives twice = -4 and
        // -(7/4) = -1, both halves going up.
        const long long twice = 2 * num + den;
        const long long q = twice >= 0 ? twice / (2 * den) : -((-twice + 2 * den - 1) / (2 * den));
        return a + q;
    };
    if (std::llabs(dx) >= std::llabs(dy)) {
        const long long from = std::max<long long>(std::min(x1, x2), 0);
        const long long to = std::min<long long>(std::max(x1, x2), kAreaWidth - 1);
        // Multiplying numerator and denominator by the sign keeps den positive, as `along`
        // requires, when the line runs right to left.
        const long long sign = dx > 0 ? 1 : -1;
        for (long long x = from; x <= to; ++x) {
            plot(x, along(y1, (x - x1) * sign * dy, dx * sign));
        }
    } else {
        const long long from = std::max<long long>(std::min(y1, y2), 0);
        const long long to = std::min<long long>(std::max(y1, y2), kAreaHeight - 1);
        const long long sign = dy > 0 ? 1 : -1;
        for (long long y = from; y <= to; ++y) {
            plot(along(x1, (y - y1) * sign * dx, dy * sign), y);
        }
    }
}

void GraphPanel::drawPoint(double x, double y, const QColor& colour) {
    const int px = pixelX(x);
    pixelLine(reinterpret_cast<QRgb*>(image_.bits()), px, pixelY(y), px, pixelY(y), colour.rgb());
    pen_ = QPointF(x, y);
    changed();
}

// Starts at the pen, which drawPoint and drawLine leave at their last point in user coordinates;
// drawColumn and drawTrace don't move it.
void GraphPanel::lineTo(double x, double y, const QColor& colour) {
    drawLine(pen_.x(), pen_.y(), x, y, colour);
}

void GraphPanel::drawLine(double x1, double y1, double x2, double y2, const QColor& colour) {
    pixelLine(reinterpret_cast<QRgb*>(image_.bits()), pixelX(x1), pixelY(y1), pixelX(x2),
              pixelY(y2), colour.rgb());
    pen_ = QPointF(x2, y2);
    changed();
}

void GraphPanel::drawColumn(int column, const QColor& colour) {
    pixelLine(reinterpret_cast<QRgb*>(image_.bits()), column, 0, column, kAreaHeight - 1,
              colour.rgb());
    changed();
}

// Each column gets a vertical stroke from low to high, then a join from its exit row to the next
// column's entry row. With exit 40 in column 5 and entry 10 in column 6, the join walks rows 10 to
// 40 and changes column halfway: rows 10 to 25 fall in column 6, rows 26 to 40 in column 5.
void GraphPanel::drawTrace(std::span<const display::ColumnSpan> trace, const QColor& colour) {
    QRgb* bits = reinterpret_cast<QRgb*>(image_.bits());
    const QRgb rgb = colour.rgb();
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const display::ColumnSpan& span = trace[i];
        pixelLine(bits, span.column, span.low, span.column, span.high, rgb);
        if (i + 1 < trace.size()) {
            pixelLine(bits, span.column, span.exit, trace[i + 1].column, trace[i + 1].entry, rgb);
        }
    }
    changed();
}

void GraphPanel::setKeyHelp(const QString& help) {
    keyHelp_ = help;
    setAccessibleDescription(help);
}

// The reading goes before the key help so that it is heard first; an empty reading restores the
// help alone.
void GraphPanel::announceReading(const QString& reading) {
    const QString description = reading.isEmpty() ? keyHelp_ : reading + ". " + keyHelp_;
    if (description == accessibleDescription()) {
        return;  // nothing new to say
    }
    setAccessibleDescription(description);  // Qt tells the screen reader of the change
}

// An empty column removes the slot's line. A slot out of range, negative ones included, makes at()
// throw.
void GraphPanel::setOverlayLine(int slot, std::optional<int> column, const QColor& colour) {
    overlays_.at(static_cast<std::size_t>(slot)) = Overlay{column, colour};
    changed();
}

QImage GraphPanel::renderedArea() const {
    // A deep copy, so the cursor lines never get into the retained graph. Where two share a
    // column, the later slot's colour shows.
    QImage area = image_.copy();
    for (const Overlay& overlay : overlays_) {
        if (!overlay.column || *overlay.column < 0 || *overlay.column >= kAreaWidth) {
            continue;
        }
        for (int py = 0; py < kAreaHeight; ++py) {
            reinterpret_cast<QRgb*>(area.scanLine(py))[*overlay.column] = overlay.colour.rgb();
        }
    }
    return area;
}

void GraphPanel::paintEvent(QPaintEvent*) {
    repaintPending_ = false;
    QPainter painter(this);
    // A sunken 2-pixel border around the drawing area.
    painter.fillRect(rect(), colour::kMid);
    // Each fill leaves a one-pixel edge of the one before: kMid stays at the top and left, white
    // at the right and bottom, and kShadow forms the inner ring.
    painter.fillRect(QRect(1, 1, width() - 1, height() - 1), Qt::white);
    painter.fillRect(QRect(1, 1, width() - 2, height() - 2), colour::kShadow);
    if (keyboardFocus_ && hasFocus()) {
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
    painter.drawImage(kBorder, kBorder, renderedArea());
}

// Counted from the drawing area's left edge, so a position on the border gives a negative column
// or one past the last; callers clamp or check it where that matters.
int GraphPanel::columnAt(QPointF position) const {
    return static_cast<int>(std::floor(position.x())) - kBorder;
}

void GraphPanel::mousePressEvent(QMouseEvent* event) {
    int button = 0;
    switch (event->button()) {
        case Qt::LeftButton:
            button = 1;
            break;
        case Qt::RightButton:
            button = 2;
            break;
        case Qt::MiddleButton:
            button = 4;
            break;
        default:
            break;
    }
    const int row = static_cast<int>(std::floor(event->position().y())) - kBorder;
    emit mousePressed(index_, button, userX(columnAt(event->position())),
                      row * scaleHeight_ / kAreaHeight);
}

// Turns smaller than a notch add up across events: three of 50 make 150, which sends one step and
// keeps 30. Division truncates towards zero, so -130 sends -1 and keeps -10. A sideways turn is
// sent as if Shift were held.
void GraphPanel::wheelEvent(QWheelEvent* event) {
    wheelRest_ += event->angleDelta();
    const int column = std::clamp(columnAt(event->position()), 0, kAreaWidth - 1);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (const int across = wheelRest_.x() / kNotch; across != 0) {
        wheelRest_.rx() -= across * kNotch;
        emit wheelTurned(index_, across, true, column);
    }
    if (const int along = wheelRest_.y() / kNotch; along != 0) {
        wheelRest_.ry() -= along * kNotch;
        emit wheelTurned(index_, along, shift, column);
    }
    event->accept();
}

void GraphPanel::keyPressEvent(QKeyEvent* event) {
    using display::PanelKey;
    std::optional<PanelKey> key;
    switch (event->key()) {
        case Qt::Key_Left:
            key = PanelKey::RecordBack;
            break;
        case Qt::Key_Right:
            key = PanelKey::RecordOn;
            break;
        case Qt::Key_PageUp:
            key = PanelKey::PageBack;
            break;
        case Qt::Key_PageDown:
            key = PanelKey::PageOn;
            break;
        case Qt::Key_Home:
            key = PanelKey::First;
            break;
        case Qt::Key_End:
            key = PanelKey::Last;
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // the + of a keyboard without Shift
            key = PanelKey::ZoomIn;
            break;
        case Qt::Key_Minus:
            key = PanelKey::ZoomOut;
            break;
        default:
            break;
    }
    // Shift is let through because it selects the other cursor and may be needed to type +, and
    // the keypad flag because those keys count too. With any other modifier the key goes to the
    // base class, which leaves it for the parent widget.
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!key || others != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A panel focused by a click shows no highlight until the first key it handles.
    if (!keyboardFocus_) {
        keyboardFocus_ = true;
        update();
    }
    emit keyPressed(index_, *key, event->modifiers().testFlag(Qt::ShiftModifier));
}

void GraphPanel::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void GraphPanel::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}

// Tooltip text is asked for at the moment of display, for the column under the pointer. The
// border, a missing source or an empty answer hides any tip still showing. Returning true in both
// cases keeps QWidget's own tooltip handling out.
bool GraphPanel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int column = columnAt(help->pos());
        const QString text = toolTipSource_ && column >= 0 && column < kAreaWidth
                                 ? toolTipSource_(index_, column)
                                 : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace tessaran
