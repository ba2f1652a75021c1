#pragma once
// A stretch of a logger's history as the main window's panels draw it: its records as a data
// line, one price for the loader's figures, and the archive's clock times as dated runs. Also
// the names the stretch goes by. No widgets.

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "datafile/ClockTime.h"
#include "display/Plot.h"
#include "energy/OwnPrices.h"

namespace tessaran::history {

// What the user chose to see in the graphs: a logger's days from `from` to `to`, both included.
struct StretchChoice {
    QString location;    // the archive
    std::string logger;  // UTF-8, as the archive names it
    QDate from;
    QDate to;

    friend bool operator==(const StretchChoice&, const StretchChoice&) = default;
};

// "2026-10-01 to 2026-10-07".
std::string rangeText(const StretchChoice& choice);
// "Tessaran archive 2026-10-01 to 2026-10-07.txt": the data file of the stretch, which the
// spreadsheet copy and the text viewer are given.
std::string stretchFileName(const StretchChoice& choice);

// The logger's price of each record: that of the earliest download holding it.
energy::PriceRuns recordPrices(const archive::Stretch& stretch);

// The stretch for the loader: its records as a data line, their clock times and their prices;
// its one price, for a data file written of it, is that of its newest record (the price the
// logger last held), as a data file of the newest download would carry.
display::Stretch panelStretch(const archive::Stretch& stretch, const StretchChoice& choice);

}  // namespace tessaran::history
