// Keyed-insert baseline for the sorter: five SQLite tables WITHOUT ROWID,
// each keyed by the whole work record, filled with INSERT OR IGNORE and read
// back in key order into "tolvar.$$1" to "tolvar.$$5". SQLite compares BLOBs
// with memcmp, which is the sorter's key order. Runs in the current directory.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records.h"

namespace {

// Loads the input into five keyed tables inside one transaction, then walks each table in key
// order and writes the last four bytes of each key. The statements run through exec, which reports
// the failing SQL, or are prepared once and reused for every record. The order is fixed: tables
// exist before their inserts are prepared, the commit precedes the reading, and all statements are
// finalized before the database is closed.
bool exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    using mx::sort::kInputRecordSize;
    std::FILE* in = std::fopen("tolvar.in", "rb");
    if (in == nullptr) return 0;
    // A database left by an earlier run would make CREATE TABLE fail.
    std::remove("baseline.db");
    sqlite3* db = nullptr;
    if (sqlite3_open("baseline.db", &db) != SQLITE_OK) return 1;
    // A negative cache size counts KiB, so this is 32 MiB. Without a journal there is no rollback;
    // the file is rebuilt on each run.
    if (!exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-32768;")) return 1;
    sqlite3_stmt* insert[5];
    for (int k = 1; k <= 5; ++k) {
        const std::string table = "w" + std::to_string(k);
        if (!exec(db, ("CREATE TABLE " + table + " (k BLOB PRIMARY KEY) WITHOUT ROWID").c_str())) return 1;
        const std::string sql = "INSERT OR IGNORE INTO " + table + " VALUES (?)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert[k - 1], nullptr) != SQLITE_OK) return 1;
    }
    if (!exec(db, "BEGIN")) return 1;
    std::vector<std::uint8_t> block(4096 * kInputRecordSize);
    std::uint8_t work[mx::sort::kMaxWorkRecordSize];
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        // Rounds up, so a partial last record counts as one and the blanks below fill its missing
        // tail. A full block needs no padding.
        const std::size_t records = (got + kInputRecordSize - 1) / kInputRecordSize;
        std::memset(block.data() + got, ' ', records * kInputRecordSize - got);
        for (std::size_t i = 0; i < records; ++i) {
            for (int k = 0; k < 5; ++k) {
                mx::sort::make_work_record(k, block.data() + i * kInputRecordSize, work);
                // SQLITE_STATIC makes SQLite use work in place, so it must not change until the
                // step below is done.
                sqlite3_bind_blob(insert[k], 1, work, static_cast<int>(mx::sort::kWorkRecordSize[k]), SQLITE_STATIC);
                // An ignored duplicate also ends in SQLITE_DONE, so repeats pass here without an
                // error.
                if (sqlite3_step(insert[k]) != SQLITE_DONE) return 1;
                sqlite3_reset(insert[k]);
            }
        }
        if (got < block.size()) break;
    }
    std::fclose(in);
    if (!exec(db, "COMMIT")) return 1;
    for (int k = 1; k <= 5; ++k) {
        sqlite3_finalize(insert[k - 1]);
        std::FILE* out = std::fopen(("tolvar.$$" + std::to_string(k)).c_str(), "wb");
        sqlite3_stmt* select = nullptr;
        const std::string sql = "SELECT k FROM w" + std::to_string(k) + " ORDER BY k";
        if (out == nullptr || sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) return 1;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // The pointer holds only until the next step on this statement, so the bytes are
            // written at once.
            const auto* key = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
            const int size = sqlite3_column_bytes(select, 0);
            std::fwrite(key + size - 4, 1, 4, out);
        }
        sqlite3_finalize(select);
        if (std::fclose(out) != 0) return 1;
    }
    sqlite3_close(db);
    return 0;
}
