/*
 * Turns a chosen range of a logger's archived days into the stretch that the main window's panels
 * load, with its names, records, clock and prices. The range text goes into the file name, and the
 * file name into the key.
 */
#include "history/HistoryStretch.h"

namespace tessaran::history {

namespace {
std::string isoDate(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}
}  // namespace

std::string rangeText(const StretchChoice& choice) {
    return isoDate(choice.from) + " to " + isoDate(choice.to);
}

std::string stretchFileName(const StretchChoice& choice) {
    return "Tessaran archive " + rangeText(choice) + ".txt";
}

energy::PriceRuns recordPrices(const archive::Stretch& stretch) {
    energy::PriceRuns prices;
    for (std::size_t r = 0; r < stretch.records.size(); ++r) {
        energy::AddPrice(prices, r, stretch.records[r].price);
    }
    return prices;
}

display::Stretch panelStretch(const archive::Stretch& stretch, const StretchChoice& choice) {
    display::Stretch shown;
    // The logger is part of the key so that the same days of two loggers stay apart.
    shown.key = choice.logger + "\n" + stretchFileName(choice);
    shown.name = rangeText(choice);
    shown.dataLine = stretch.dataLine();
    shown.records = stretch.fieldRecords();
    // An empty stretch has no newest record, so its price is 0.
    shown.price = stretch.records.empty() ? 0 : stretch.records.back().price;
    shown.prices = recordPrices(stretch);
    shown.clock = stretch.clock();
    return shown;
}

}  // namespace tessaran::history
