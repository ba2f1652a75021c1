#include "archive/Archive.h"

#include <QSqlDatabase>
#include <QTimeZone>

#include "archive/ArchiveConnection.h"
#include "archive/Schema.h"
#include "archive/Sql.h"

namespace tessaran::archive {

std::optional<QDateTime> ArchivedRecord::time() const {
    if (!timeMs) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*timeMs, QTimeZone::systemTimeZone());
}

std::string Stretch::dataLine() const {
    std::string line;
    line.reserve(records.size() * datafile::kRecordLength);
    for (const ArchivedRecord& record : records) {
        line += datafile::recordText(record.fields);
    }
    return line;
}

struct Archive::Impl {
    QString location;
    QSqlDatabase database;
    ~Impl() { closeConnection(database); }
};

Archive::Archive(const QString& location) : impl_(std::make_unique<Impl>()) {
    impl_->location = location;
    impl_->database = openConnection(location);
    ensureSchema(impl_->database);
}

Archive::~Archive() = default;

const QString& Archive::location() const {
    return impl_->location;
}

std::vector<LoggerInfo> Archive::loggers() {
    return {};
}

void Archive::renameLogger(const std::string&, const std::string&) {}

std::vector<DownloadInfo> Archive::downloads(const std::string&) {
    return {};
}

ImportResult Archive::import(const std::string&, const DataFileContent&) {
    return {};
}

Stretch Archive::stretch(const std::string& logger, std::optional<QDate>, std::optional<QDate>) {
    return {logger, {}};
}

std::vector<ArchivedRecord> Archive::undated(const std::string&) {
    return {};
}

std::vector<DayIndex> Archive::days(const std::string&) {
    return {};
}

}  // namespace tessaran::archive
