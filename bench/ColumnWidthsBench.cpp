// Times the fitting of the history table's columns to every row, folded months' days too,
// against the view's own fitting to the rows in view (the newest month open), over a table of
// ten years of days.
//
//   column_widths_bench [runs]

#include <QApplication>
#include <QDate>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "history/ColumnWidths.h"

namespace {

// Ten years of months, newest first, each with its days, cells as the window writes them.
void fillTenYears(QTreeWidget& table) {
    // Eight titles: each month and day row below supplies eight cells in this order, and the count
    // also bounds the loop that makes the month cells bold.
    const QStringList titles{"Date",     "Minutes",   "Ch 1 kWh", "Ch 1 cost",
                             "Ch 2 kWh", "Ch 2 cost", "Undated",  "Under Night and day"};
    table.setHeaderLabels(titles);
    QList<QTreeWidgetItem*> months;
    QFont bold = table.font();
    bold.setBold(true);
    for (QDate month(2026, 12, 1); month >= QDate(2017, 1, 1); month = month.addMonths(-1)) {
        // The pound sign stands in a literal of its own because a hex escape takes in every hex
        // digit after it: "\xA3169" would be read as one oversized character.
        auto* item =
            new QTreeWidgetItem(QStringList{month.toString("MMMM yyyy"), "44640", "1131.315",
                                            "\xA3"
                                            "169.69:72",
                                            "383.812",
                                            "\xA3"
                                            "57.57:18",
                                            "",
                                            "\xA3"
                                            "358.10:17"});
        for (int c = 0; c < titles.size(); ++c) {
            item->setFont(c, bold);
        }
        // Stepping back from the first of the next month finds the last day whatever the month's
        // length: for February 2024, 1 March less a day gives the 29th, then down to the 1st.
        for (QDate day = month.addMonths(1).addDays(-1); day >= month; day = day.addDays(-1)) {
            item->addChild(
                new QTreeWidgetItem(QStringList{day.toString("yyyy-MM-dd ddd"), "1440", "36.495",
                                                "\xA3"
                                                "5.47:42",
                                                "12.511",
                                                "\xA3"
                                                "1.87:66",
                                                "",
                                                "\xA3"
                                                "11.89:80"}));
        }
        months << item;
    }
    // The rows are built without a parent; from here the table owns them.
    table.addTopLevelItems(months);
    // An item can be expanded only once it is in a view, so this follows the insertion. December
    // 2026 alone opens, leaving 119 months folded.
    months.front()->setExpanded(true);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text that isn't a number gives 0, raised to 1 because timed() indexes its sorted results and
    // needs at least one.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTreeWidget table;
    fillTenYears(table);
    table.show();
    const auto inView = tessaran::bench::timed(runs, [&] {
        for (int c = 0; c < table.columnCount(); ++c) {
            table.resizeColumnToContents(c);
        }
    });
    // This starts from the widths the first measurement left on the same table.
    const auto everyRow =
        tessaran::bench::timed(runs, [&] { tessaran::history::fitColumnsToEveryRow(table); });
    std::printf(
        "%d months: fitted to the rows in view median %.1f ms (CPU %.1f ms); to every row "
        "median %.1f ms (CPU %.1f ms), slowest %.1f ms over %d runs\n",
        table.topLevelItemCount(), inView.median, inView.cpuMedian, everyRow.median,
        everyRow.cpuMedian, everyRow.max, runs);
    return 0;
}
