#include "display/GraphPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/RecordLayout.h"

namespace tessaran {

QColor GraphPanel::background() {
    return QColor(240, 240, 240);
}

GraphPanel::GraphPanel(int index, QWidget* parent)
    : QWidget(parent), index_(index), image_(kAreaWidth, kAreaHeight, QImage::Format_RGB32) {
    setFixedSize(kAreaWidth + 2 * kBorder, kAreaHeight + 2 * kBorder);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(background());
}

int GraphPanel::pixelX(double x) const {
    return display::pixelOf(x, scaleWidth_, kAreaWidth);
}

int GraphPanel::pixelY(double y) const {
    return display::pixelOf(y, scaleHeight_, kAreaHeight);
}

double GraphPanel::userX(int px) const {
    return (px + 0.5) * scaleWidth_ / kAreaWidth;
}

void GraphPanel::changed() {
    // One repaint request per batch of drawing: a nine-chip file draws some 150,000 segments.
    if (!repaintPending_) {
        repaintPending_ = true;
        update();
    }
}

void GraphPanel::clear() {
    image_.fill(background());
    pen_ = QPointF(0, 0);
    for (Overlay& overlay : overlays_) {
        overlay.x.reset();
    }
    changed();
}

void GraphPanel::plot(int px, int py, QRgb colour) {
    if (px >= 0 && px < kAreaWidth && py >= 0 && py < kAreaHeight) {
        reinterpret_cast<QRgb*>(image_.scanLine(py))[px] = colour;
    }
}

// A line between two pixels, both ends included, walking the longer axis and rounding the
// other; only the part inside the area is walked, so far-off ends cost nothing.
void GraphPanel::pixelLine(int x1, int y1, int x2, int y2, QRgb colour) {
    const long long dx = static_cast<long long>(x2) - x1;
    const long long dy = static_cast<long long>(y2) - y1;
    if (dx == 0 && dy == 0) {
        plot(x1, y1, colour);
        return;
    }
    // Rounded a + num / den for den > 0, halves rounded up.
    auto along = [](long long a, long long num, long long den) {
        const long long twice = 2 * num + den;
        const long long q = twice >= 0 ? twice / (2 * den) : -((-twice + 2 * den - 1) / (2 * den));
        return a + q;
    };
    if (std::llabs(dx) >= std::llabs(dy)) {
        const long long from = std::max<long long>(std::min(x1, x2), 0);
        const long long to = std::min<long long>(std::max(x1, x2), kAreaWidth - 1);
        const long long sign = dx > 0 ? 1 : -1;
        for (long long x = from; x <= to; ++x) {
            const long long y = along(y1, (x - x1) * sign * dy, dx * sign);
            plot(static_cast<int>(x), static_cast<int>(std::clamp(y, -1LL, 1LL * kAreaHeight)),
                 colour);
        }
    } else {
        const long long from = std::max<long long>(std::min(y1, y2), 0);
        const long long to = std::min<long long>(std::max(y1, y2), kAreaHeight - 1);
        const long long sign = dy > 0 ? 1 : -1;
        for (long long y = from; y <= to; ++y) {
            const long long x = along(x1, (y - y1) * sign * dx, dy * sign);
            plot(static_cast<int>(std::clamp(x, -1LL, 1LL * kAreaWidth)), static_cast<int>(y),
                 colour);
        }
    }
}

void GraphPanel::drawPoint(double x, double y, const QColor& colour) {
    plot(pixelX(x), pixelY(y), colour.rgb());
    pen_ = QPointF(x, y);
    changed();
}

void GraphPanel::lineTo(double x, double y, const QColor& colour) {
    drawLine(pen_.x(), pen_.y(), x, y, colour);
}

void GraphPanel::drawLine(double x1, double y1, double x2, double y2, const QColor& colour) {
    pixelLine(pixelX(x1), pixelY(y1), pixelX(x2), pixelY(y2), colour.rgb());
    pen_ = QPointF(x2, y2);
    changed();
}

void GraphPanel::setOverlayLine(int slot, std::optional<double> x, const QColor& colour) {
    overlays_.at(static_cast<std::size_t>(slot)) = Overlay{x, colour};
    changed();
}

QImage GraphPanel::renderedArea() const {
    QImage area = image_.copy();
    for (const Overlay& overlay : overlays_) {
        if (!overlay.x) {
            continue;
        }
        const int px = pixelX(*overlay.x);
        if (px < 0 || px >= kAreaWidth) {
            continue;
        }
        for (int py = 0; py < kAreaHeight; ++py) {
            reinterpret_cast<QRgb*>(area.scanLine(py))[px] = overlay.colour.rgb();
        }
    }
    return area;
}

void GraphPanel::paintEvent(QPaintEvent*) {
    repaintPending_ = false;
    QPainter painter(this);
    // A sunken 2-pixel border around the drawing area.
    painter.fillRect(rect(), QColor(160, 160, 160));
    painter.fillRect(QRect(1, 1, width() - 1, height() - 1), Qt::white);
    painter.fillRect(QRect(1, 1, width() - 2, height() - 2), QColor(105, 105, 105));
    painter.drawImage(kBorder, kBorder, renderedArea());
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
    // The centre of the pixel pressed, so that the record read is one drawn in that column.
    const QPointF inArea = event->position() - QPointF(kBorder, kBorder);
    const double x = (std::floor(inArea.x()) + 0.5) * scaleWidth_ / kAreaWidth;
    const double y = (std::floor(inArea.y()) + 0.5) * scaleHeight_ / kAreaHeight;
    emit mousePressed(index_, button, x, y);
}

}  // namespace tessaran
