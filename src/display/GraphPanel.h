#pragma once
// One graph panel: a drawing area with its own user coordinates (x from 0 to ScaleWidth left to
// right, y from 0 at the top to ScaleHeight at the bottom) over a retained image, so that
// covering and uncovering the window never blanks it. Overlay lines (the cursors) are drawn
// over the image, not into it, so moving one restores what was beneath it.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <array>
#include <optional>

namespace tessaran {

class GraphPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBorder = 2;
    static constexpr int kAreaWidth = 717;
    static constexpr int kAreaHeight = 61;

    explicit GraphPanel(int index, QWidget* parent = nullptr);

    // The background of the drawing area, the system's button face.
    static QColor background();

    int index() const { return index_; }
    double scaleWidth() const { return scaleWidth_; }
    double scaleHeight() const { return scaleHeight_; }
    void setScaleHeight(double height) { scaleHeight_ = height; }

    // Drawing in user coordinates, into the retained image. Lines and points are one pixel
    // wide; both ends of a line are drawn; whatever falls outside the area does not show.
    void clear();                                              // also removes the overlays
    void drawPoint(double x, double y, const QColor& colour);  // moves the pen there
    void lineTo(double x, double y, const QColor& colour);     // from the pen position
    void drawLine(double x1, double y1, double x2, double y2, const QColor& colour);
    QPointF penPosition() const { return pen_; }

    // Vertical overlay lines at user x; an empty value removes that overlay.
    void setOverlayLine(int slot, std::optional<double> x, const QColor& colour);

    // The drawing area as the user sees it: the retained image with the overlays.
    QImage renderedArea() const;
    const QImage& image() const { return image_; }

    // The pixel column and row of a user coordinate, and the user x of a pixel column's centre.
    int pixelX(double x) const;
    int pixelY(double y) const;
    double userX(int pixelX) const;

  signals:
    // A mouse press: panel index, button (1 left, 2 right, 4 middle, 0 any other), x and y in
    // user units at the centre of the pixel pressed.
    void mousePressed(int index, int button, double x, double y);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void plot(int px, int py, QRgb colour);
    void pixelLine(int x1, int y1, int x2, int y2, QRgb colour);
    // Repaints are asked for once per batch of drawing, not for every segment.
    void changed();

    int index_;
    double scaleWidth_ = 2050;
    double scaleHeight_ = 100;
    QImage image_;
    QPointF pen_;
    bool repaintPending_ = false;
    struct Overlay {
        std::optional<double> x;
        QColor colour;
    };
    std::array<Overlay, 2> overlays_{};
};

}  // namespace tessaran
