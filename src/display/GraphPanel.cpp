#include "display/GraphPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace tessaran {

namespace {
QColor buttonFace() {
    return QColor(240, 240, 240);
}
}  // namespace

GraphPanel::GraphPanel(int index, QWidget* parent)
    : QWidget(parent), index_(index), image_(kAreaWidth, kAreaHeight, QImage::Format_RGB32) {
    setFixedSize(kAreaWidth + 2 * kBorder, kAreaHeight + 2 * kBorder);
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_.fill(buttonFace());
}

int GraphPanel::pixelX(double x) const {
    return static_cast<int>(std::floor(x * kAreaWidth / scaleWidth_));
}

int GraphPanel::pixelY(double y) const {
    return static_cast<int>(std::floor(y * kAreaHeight / scaleHeight_));
}

double GraphPanel::userX(int px) const {
    return px * scaleWidth_ / kAreaWidth;
}

void GraphPanel::clear() {
    image_.fill(buttonFace());
    pen_ = QPointF(0, 0);
    update();
}

void GraphPanel::drawPoint(double x, double y, const QColor& colour) {
    const int px = pixelX(x);
    const int py = pixelY(y);
    if (px >= 0 && px < kAreaWidth && py >= 0 && py < kAreaHeight) {
        image_.setPixelColor(px, py, colour);
    }
    pen_ = QPointF(x, y);
    update();
}

void GraphPanel::lineTo(double x, double y, const QColor& colour) {
    drawLine(pen_.x(), pen_.y(), x, y, colour);
}

void GraphPanel::drawLine(double x1, double y1, double x2, double y2, const QColor& colour) {
    QPainter painter(&image_);
    painter.setPen(QPen(colour, 0));
    painter.drawLine(QPoint(pixelX(x1), pixelY(y1)), QPoint(pixelX(x2), pixelY(y2)));
    pen_ = QPointF(x2, y2);
    update();
}

void GraphPanel::setOverlayLine(int slot, std::optional<double> x, const QColor& colour) {
    overlays_.at(static_cast<std::size_t>(slot)) = Overlay{x, colour};
    update();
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
            area.setPixelColor(px, py, overlay.colour);
        }
    }
    return area;
}

void GraphPanel::paintEvent(QPaintEvent*) {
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
    const QPointF inArea = event->position() - QPointF(kBorder, kBorder);
    const double x = inArea.x() * scaleWidth_ / kAreaWidth;
    const double y = inArea.y() * scaleHeight_ / kAreaHeight;
    emit mousePressed(index_, button, x, y);
}

}  // namespace tessaran
