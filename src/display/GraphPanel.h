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
#include <functional>
#include <optional>
#include <span>

#include "display/CursorKeys.h"
#include "display/RecordLayout.h"
#include "display/Trace.h"

namespace tessaran {

class GraphPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kBorder = 2;
    static constexpr int kAreaWidth = display::kAreaColumns;
    static constexpr int kAreaHeight = display::kAreaRows;

    explicit GraphPanel(int index, QWidget* parent = nullptr);

    // The background of the drawing area: the button face (240, 240, 240) of the light palette
    // the application sets for itself, whatever the desktop theme.
    static QColor background();

    int index() const { return index_; }
    static constexpr double scaleWidth() { return display::kScaleWidth; }
    double scaleHeight() const { return scaleHeight_; }
    void setScaleHeight(double height) { scaleHeight_ = height; }

    // Drawing in user coordinates, into the retained image. Lines and points are one pixel
    // wide; both ends of a line are drawn; whatever falls outside the area does not show.
    void clear();                                              // also removes the overlays
    void drawPoint(double x, double y, const QColor& colour);  // moves the pen there
    void lineTo(double x, double y, const QColor& colour);     // from the pen position
    void drawLine(double x1, double y1, double x2, double y2, const QColor& colour);

    // Drawing in pixels: a line the whole height of a column, and a trace given column by
    // column (each column's span joined to the next column's entry row).
    void drawColumn(int column, const QColor& colour);
    void drawTrace(std::span<const display::ColumnSpan> trace, const QColor& colour);

    // Vertical overlay lines on a pixel column; an empty value removes that overlay.
    void setOverlayLine(int slot, std::optional<int> column, const QColor& colour);

    // What a screen reader says of the panel beside its name: how its keys work, after the
    // reading at the cursor a key moved last. A new reading changes the accessible description,
    // and Qt tells the screen reader so, which then says it while the panel has the focus.
    void setKeyHelp(const QString& help);
    void announceReading(const QString& reading);

    // The text shown when the pointer rests on a pixel column (empty: no tooltip).
    void setToolTipSource(std::function<QString(int index, int column)> source) {
        toolTipSource_ = std::move(source);
    }

    // The drawing area as the user sees it: the retained image with the overlays.
    QImage renderedArea() const;
    const QImage& image() const { return image_; }

    // The pixel column and row of a user coordinate, and the user x of a pixel column's left
    // edge, where the first record drawn in that column lies.
    int pixelX(double x) const;
    int pixelY(double y) const;
    double userX(int pixelX) const;

  signals:
    // A mouse press: panel index, button (1 left, 2 right, 4 middle, 0 any other), x and y in
    // user units at the left edge of the pixel column and the top of the pixel row pressed.
    void mousePressed(int index, int button, double x, double y);
    // Whole notches of the wheel over the panel: `notches` > 0 away from the user; `pan` for a
    // horizontal wheel or Shift with the wheel (then > 0 towards the left).
    void wheelTurned(int index, int notches, bool pan, int column);
    // A cursor or zoom key while the panel has the focus; `blue` with Shift held.
    void keyPressed(int index, display::PanelKey key, bool blue);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The pixel rows of the image, taken once per drawing call: asking the image for a row
    // checks whether it must be copied first.
    QRgb* rowOf(QRgb* bits, int row) const { return bits + row * stride_; }
    void pixelLine(QRgb* bits, int x1, int y1, int x2, int y2, QRgb colour);
    int columnAt(QPointF position) const;
    // Repaints are asked for once per batch of drawing, not for every segment.
    void changed();

    int index_;
    double scaleHeight_ = 100;
    QImage image_;
    int stride_ = 0;
    QPointF pen_;
    bool repaintPending_ = false;
    // The focus came from the keyboard: the border shows it. A click leaves the border as it
    // was, so the mouse user's screen is the one it always was.
    bool keyboardFocus_ = false;
    QPoint wheelRest_;  // eighths of a degree not yet a whole notch
    struct Overlay {
        std::optional<int> column;
        QColor colour;
    };
    std::array<Overlay, 2> overlays_{};
    std::function<QString(int, int)> toolTipSource_;
    QString keyHelp_;
};

}  // namespace tessaran
