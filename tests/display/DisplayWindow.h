/*
 * Builds six graph panels, their labels, a currency box and two voltage options in one shown
 * widget, and lets a test drive the panels by mouse and wheel. An input enters as a Qt event on a
 * panel, whose signal goes on to a cursor handler together with the shared `controls`; the test
 * then reads the outcome through `text` and `panel`. A QApplication must exist first, because the
 * constructor already creates widgets.
 */
#pragma once
// A small window holding the controls the loader and the cursors use, laid out as the main
// window stacks them, with every panel's presses going to the cursor handler.

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "display/Cursors.h"
#include "display/DisplayControls.h"
#include "display/GraphPanel.h"
#include "display/Panels.h"
#include "platform/Text.h"

namespace tessaran::testing {

class DisplayWindow {
  public:
    explicit DisplayWindow(Shell& shell) : window_(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(window_.get());
        for (int i = 0; i < 6; ++i) {
            auto* panel = new GraphPanel(i);
            panel->setScaleHeight(i < 2 ? 100 : 256);
            layout->addWidget(panel);
            controls.Picture1[i] = panel;
            // The slots keep `this` and a reference to the shell, so the shell must outlive the
            // window, and a DisplayWindow must stay where it was built: after a move its panels
            // would still call into the old object.
            QObject::connect(panel, &GraphPanel::mousePressed,
                             [&shell, this](int index, int button, double x, double) {
                                 Picture1_MouseDown(shell, controls, index, button, x);
                             });
            QObject::connect(panel, &GraphPanel::wheelTurned,
                             [this](int index, int notches, bool pan, int column) {
                                 Picture1_MouseWheel(controls, index, notches, pan, column);
                             });
            panel->setToolTipSource([this](int index, int column) {
                return Picture1_ToolTip(controls, index, column);
            });
        }
        auto label = [&](const char* text) {
            auto* l = new QLabel(text);
            layout->addWidget(l);
            return l;
        };
        for (auto& value : controls.Value) {
            value = label("0Vac");
        }
        for (auto& timing : controls.Timing) {
            timing = label("0h 0m");
        }
        controls.Label9 = label("");
        controls.Label6 = label("");
        controls.UnitCost = label("");
        controls.CostChan1 = label("");
        controls.CostChan2 = label("");
        controls.Text1 = new QLineEdit(toQString("\xA3"));
        layout->addWidget(controls.Text1);
        controls.Option2_0 = new QRadioButton("230Vac");
        option110_ = new QRadioButton("110Vac");
        // The group makes the options exclusive, so checking one unchecks the other.
        auto* group = new QButtonGroup(window_.get());
        group->addButton(controls.Option2_0);
        group->addButton(option110_);
        controls.Option2_0->setChecked(true);
        layout->addWidget(controls.Option2_0);
        layout->addWidget(option110_);
        window_->show();
    }

    // The 110 V range as its option sets it: nominal, scale of the volts panels.
    void choose110(AppState& state) {
        // No slot here listens to the button, so the nominal voltage and both scales have to be
        // set by hand.
        option110_->setChecked(true);
        state.MainsNominal = 110;
        controls.Picture1[0]->setScaleHeight(150);
        controls.Picture1[1]->setScaleHeight(150);
    }

    std::string text(QLabel* label) const { return toCp1252(label->text()); }
    GraphPanel& panel(int i) { return *controls.Picture1[i]; }

    // A mouse press on pixel column `column` of panel `i`'s drawing area.
    void press(int i, int column, Qt::MouseButton button = Qt::LeftButton) {
        // Widget positions include the border: column 100 is x = kBorder + 100. Row 30 has no
        // effect on the handler, as the slot drops y.
        QTest::mousePress(controls.Picture1[i], button, Qt::NoModifier,
                          QPoint(GraphPanel::kBorder + column, GraphPanel::kBorder + 30));
    }

    // Wheel notches over pixel column `column` of panel `i`: vertical ones, with Shift or not,
    // or horizontal ones.
    void wheel(int i, int column, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool horizontal = false) {
        const QPointF at(GraphPanel::kBorder + column + 0.5, GraphPanel::kBorder + 30);
        // Qt counts 120 units of angle to a wheel notch, so -2 notches give -240.
        const QPoint delta = horizontal ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
        QWheelEvent event(at, controls.Picture1[i]->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // sendEvent returns only after delivery, so the event can live on the stack.
        QApplication::sendEvent(controls.Picture1[i], &event);
    }

    DisplayControls controls;

  private:
    // Owns every widget that `controls` points to, through the layout's parenting.
    std::unique_ptr<QWidget> window_;
    QRadioButton* option110_ = nullptr;
};

}  // namespace tessaran::testing
