#pragma once
// Inside the archive: a kept download as its row holds it, a logger's downloads with the history
// they make, and the re-derivation of that history from them. The import (KeptDownloads.cpp),
// the changes (DownloadChanges.cpp) and the migration (EarlierArchive.cpp) share them.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveImpl.h"
#include "archive/Merge.h"

namespace tessaran::archive {

inline constexpr std::size_t kChipRecords = 4095;

// The download a data file holds: its moment (the name's earlier reading inside the repeated
// hour, with the later one beside it) and its records as the archive keeps them.
Download downloadOf(const DataFileContent& file);
// The same file: the same name, price and records.
QString digestOf(const DataFileContent& file);
// The same records, whatever the file is called.
QString recordsDigest(const std::vector<Fields>& records);
std::optional<int> chipsOf(std::size_t records);

// A kept download as stored.
struct KeptRow {
    std::int64_t id = 0;
    std::int64_t logger = 0;
    std::string name;
    std::optional<std::int64_t> momentMs;  // what dates its last session
    Dating kind = Dating::None;
    std::optional<std::int64_t> nameMomentMs;  // the earlier reading of its name
    std::optional<std::int64_t> laterReadingMs;
    std::int64_t price = 0;
    std::size_t count = 0;
    std::optional<Placement> placed;  // none: an earlier version did not keep its records
    QString digest;

    // The download as the merge takes it: a name inside the repeated hour read afresh.
    Download download() const {
        Download d;
        d.price = price;
        if (laterReadingMs && kind != Dating::Corrected) {
            d.momentMs = nameMomentMs;
            d.laterReadingMs = laterReadingMs;
            d.kind = Dating::Name;
        } else {
            d.momentMs = momentMs;
            d.kind = kind;
        }
        return d;
    }
};

// What the merge made of a kept download.
struct RowState {
    std::optional<std::int64_t> momentMs;
    Dating kind = Dating::None;
    Placement placed;
};

// The kept downloads of a condition on the downloads table (`where`, with its values), by id.
std::vector<KeptRow> keptRows(QSqlDatabase& database, const QString& where,
                              const QVariantList& values);
std::vector<KeptRow> rowsOfLogger(QSqlDatabase& database, std::int64_t logger);
// Writes what became of a row, where it changed.
void storeState(QSqlDatabase& database, const KeptRow& row, const RowState& state);

std::size_t datedCount(const LoggerHistory& history);
std::size_t recordCount(const LoggerHistory& history);
[[noreturn]] void refuse(const std::string& message);
std::string quoted(const std::string& name);

// Downloads as rebuild takes them, their records read one download at a time: from the fields
// of a history's records (8 bytes a record, so the history itself can go), or kept apart for a
// download given with them.
class KeptSet {
  public:
    KeptSet() = default;
    // The downloads added with addHeld lie in this history, or in one of these fields by island.
    explicit KeptSet(const LoggerHistory& history);
    explicit KeptSet(std::vector<std::vector<Fields>> islands) : islands_(std::move(islands)) {}

    std::vector<KeptDownload> downloads;  // without their records

    // A download whose `count` records lie at `placed` in the history.
    void addHeld(KeptDownload bare, Placement placed, std::size_t count);
    void addGiven(KeptDownload download);
    RecordSource source() const;

  private:
    struct Where {
        bool held = false;
        Placement placed;
        std::size_t count = 0;
        std::vector<Fields> given;
    };
    std::vector<std::vector<Fields>> islands_;
    std::vector<Where> where_;
};

// A logger's kept downloads with the history they make now.
struct LoggerState {
    // What is held of the history: every record whole, or only the fields (what re-deriving
    // reads of it, a sixth of the size).
    enum class Holding { Records, Fields };

    std::int64_t id = 0;
    std::string name;
    std::map<std::int64_t, ChunkRow> stored;
    Holding holding = Holding::Records;
    LoggerHistory history;                    // Holding::Records
    std::vector<std::vector<Fields>> fields;  // Holding::Fields: by island
    std::size_t recordsHeld = 0;
    std::size_t datedHeld = 0;
    std::vector<KeptRow> rows;

    LoggerState(HistoryStore& store, std::int64_t logger, std::string loggerName,
                Holding holding = Holding::Records);
    // The downloads (those `keep` says) as the merge takes them, their records left in the
    // history. Refused for one an earlier version imported without keeping its records.
    KeptSet kept(const std::vector<bool>& keep) const;
    // The records of a download as the history holds them (see recordsAt).
    std::vector<Fields> recordsOf(const KeptRow& row) const;
};

// The history `downloads` make, and what became of each; refused when they make none.
struct Derived {
    LoggerHistory history;
    std::vector<RowState> states;
    std::vector<MergeResult> results;
};
Derived derive(const KeptSet& downloads, const std::string& logger);

// Stores the history `download` makes in a logger that holds nothing yet (no chunk, no download):
// what merging it into the empty history and storing the rows gives, a chunk at a time.
void storeAlone(HistoryStore& store, std::int64_t logger, const Download& download);

// Writes a logger's derived history and the states of the downloads that made it (`rows`, in
// the order derive was given them).
void storeDerived(HistoryStore& store, LoggerState& logger, const Derived& derived,
                  const std::vector<const KeptRow*>& rows);

}  // namespace tessaran::archive
