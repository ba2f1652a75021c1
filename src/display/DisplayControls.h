#pragma once
// The main window's controls that the loader and the cursors write or read, and what the
// panels show.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>
#include <string>

#include "display/GraphPanel.h"
#include "display/Plot.h"
#include "platform/Text.h"

namespace tessaran {

struct DisplayControls {
    std::array<GraphPanel*, 6> Picture1{};
    std::array<QLabel*, 6> Value{};
    std::array<QLabel*, 2> Timing{};
    QLabel* Label9 = nullptr;     // loaded file name
    QLabel* Label6 = nullptr;     // duration
    QLabel* UnitCost = nullptr;   // price per kWh
    QLabel* CostChan1 = nullptr;  // channel 1 energy and cost
    QLabel* CostChan2 = nullptr;
    QLineEdit* Text1 = nullptr;         // currency symbol
    QRadioButton* Option2_0 = nullptr;  // the 230 V option

    display::Plot plot;

    // The currency symbol of the box, as the program's files and captions hold it (none
    // without the box).
    std::string currencySymbol() const { return Text1 ? toCp1252(Text1->text()) : std::string(); }
};

}  // namespace tessaran
