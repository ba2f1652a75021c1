// A logger's first download: the history it makes alone, stored a chunk at a time.

#include "archive/ArchiveImpl.h"
#include "archive/KeptRows.h"

namespace tessaran::archive {

void storeAlone(HistoryStore& store, std::int64_t logger, const Download& download) {
    std::int64_t seq = 0;
    std::int64_t session = 0;
    std::size_t first = 0;
    aloneInPieces(download, kChunkRecords, [&](const Island& piece) {
        // Session numbers as sessionNumbers gives them: the island's first record begins one.
        if (seq == 0 || piece.front().fields.startsSession()) {
            ++session;
        }
        ChunkRow row = chunkRowOf(piece.data(), piece.size(), 0, session);
        session = row.lastSession;
        row.first = first;
        first += piece.size();
        store.storeRows(logger, {}, {{seq++, std::move(row)}});
    });
}

}  // namespace tessaran::archive
