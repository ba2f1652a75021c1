#pragma once
// The figures of a stretch of the archive, as a data file's summary gives them: the whole
// stretch, its sessions and its days (each local calendar day of its dated records; its undated
// runs in blocks of 1440 in their place). Costs are at each record's own price (that of the
// earliest download holding it), each run of one price costed by the one energy rule.

#include "archive/Archive.h"
#include "display/Summary.h"

namespace tessaran::history {

// `price` of the result is the newest record's price.
display::Summary summarizeStretch(const archive::Stretch& stretch);

// The same figures from a logger's day totals (Archive::dayTotals), for the stretch that
// Archive::stretch(logger, from, to) gives: equal to summarizeStretch of it in every figure the
// summary's text, its JSON and the history window show, without its records.
display::Summary summarizeTotals(const std::vector<archive::DayPiece>& pieces,
                                 std::optional<QDate> from = {}, std::optional<QDate> to = {});

}  // namespace tessaran::history
