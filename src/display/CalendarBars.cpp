/*
 * Sorts dates into day, week or month bars and labels them. spanFor counts the bars by comparing
 * barStart results, so the choice of span and the bars drawn follow one rule.
 */
#include "display/CalendarBars.h"

#include "platform/Text.h"

namespace tessaran::display {

QDate barStart(const QDate& date, BarSpan span) {
    switch (span) {
        case BarSpan::Day:
            return date;
        case BarSpan::Week:
            // Qt numbers Monday 1 to Sunday 7: Saturday 24 October 2026 moves back 5 days to the
            // 19th.
            return date.addDays(1 - date.dayOfWeek());
        case BarSpan::Month:
            return QDate(date.year(), date.month(), 1);
    }
    return date;
}

std::string barLabel(const QDate& start, BarSpan span) {
    // Month names in English, whatever the desktop's language, as every other text.
    switch (span) {
        case BarSpan::Day:
            return toCp1252(start.toString(QStringLiteral("dd MMM")));
        case BarSpan::Week: {
            int year = 0;
            // The year is that of the ISO week, not of the date: 29 December 2025 gives 2026 W01.
            const int week = start.weekNumber(&year);
            return std::to_string(year) + " W" + (week < 10 ? "0" : "") + std::to_string(week);
        }
        case BarSpan::Month:
            return toCp1252(start.toString(QStringLiteral("MMM yyyy")));
    }
    return {};
}

const char* spanName(BarSpan span) {
    switch (span) {
        case BarSpan::Day:
            return "day";
        case BarSpan::Week:
            return "week";
        case BarSpan::Month:
            return "month";
    }
    return "day";
}

BarSpan spanFor(const std::vector<QDate>& dates) {
    for (const BarSpan span : {BarSpan::Day, BarSpan::Week}) {
        std::size_t bars = 0;
        QDate last;
        for (const QDate& date : dates) {
            const QDate start = barStart(date, span);
            // Comparing with the previous bar alone is enough because the dates come oldest first.
            // No dates give 0 bars, and so Day.
            if (bars == 0 || start != last) {
                ++bars;
                last = start;
            }
        }
        if (bars <= kMostBars) {
            return span;
        }
    }
    return BarSpan::Month;
}

}  // namespace tessaran::display
