#pragma once
// An archive as it is stored, as lines of text to compare byte for byte: every chunk row with
// its body, every kept download with its moment, dating and place in the history, and the day
// totals. Left out:
// row ids and a download's count of new records, which depend on the order of the imports.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <string>
#include <vector>

#include "archive/ArchiveConnection.h"

namespace tessaran::testing {

inline std::vector<std::string> storedForm(const QString& location) {
    QSqlDatabase database = archive::openConnection(location, archive::Access::ReadOnly);
    std::vector<std::string> lines;
    const auto collect = [&](const QString& sql) {
        QSqlQuery query(database);
        query.exec(sql);
        while (query.next()) {
            std::string line;
            for (int c = 0; c < query.record().count(); ++c) {
                const QVariant value = query.value(c);
                if (value.isNull()) {
                    line += "null";
                } else if (value.typeId() == QMetaType::QByteArray) {
                    line += value.toByteArray().toHex().toStdString();
                } else {
                    line += value.toString().toStdString();
                }
                line += ' ';
            }
            lines.push_back(line);
        }
    };
    collect(QStringLiteral(
        "SELECT l.name, c.seq, c.island, c.first_session, c.last_session, c.record_count,"
        " c.dated_count, c.first_ms, c.last_ms, c.body FROM chunks c JOIN loggers l"
        " ON l.id = c.logger_id ORDER BY l.name, c.seq"));
    collect(QStringLiteral(
        "SELECT l.name, d.name, d.moment_ms, d.moment_kind, d.name_moment_ms,"
        " d.later_reading_ms, d.price, d.record_count, d.digest, d.chips, d.records_digest,"
        " d.island, d.first_record, d.dated_records FROM downloads d JOIN loggers l"
        " ON l.id = d.logger_id ORDER BY l.name, d.name, d.digest"));
    collect(QStringLiteral(
        "SELECT l.name, t.first_record, t.record_count, t.day, t.block_first, t.first_ms, t.price,"
        " t.starts_session, t.c1_hundredths, t.c2_hundredths, t.peak_c1, t.peak_c1_at, t.peak_c2,"
        " t.peak_c2_at, t.low_volts, t.low_volts_at, t.high_volts, t.high_volts_at"
        " FROM day_totals t JOIN loggers l ON l.id = t.logger_id ORDER BY l.name, t.first_record"));
    archive::closeConnection(database);
    return lines;
}

}  // namespace tessaran::testing
