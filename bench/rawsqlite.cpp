/*
 * Runs statements straight through sqlite3 on one connection, caching one prepared statement per
 * SQL text. Query binds, steps every row, and fills sums_ and first_, which ColumnSum and
 * FirstText read until the next Query; the destructor finalizes each cached statement before
 * closing.
 */
#include "rawsqlite.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

RawSqlite::RawSqlite(const std::string &path) {
    // Without SQLITE_OPEN_CREATE the file must already exist; a failed open throws.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    // A call on a locked database waits up to 5000 ms before reporting busy.
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA synchronous=FULL");
}

RawSqlite::~RawSqlite() {
    for (const auto &[sql, st] : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
}

sqlite3_stmt *RawSqlite::Prepared(const char *sql) {
    // A new key inserts a null pointer, so after a failed prepare the entry stays null and the
    // next call prepares again.
    sqlite3_stmt *&st = statements_[sql];
    if (!st && sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    return st;
}

int RawSqlite::Query(const char *sql, const std::vector<std::string> &params) {
    sqlite3_stmt *st = Prepared(sql);
    // Parameters bind to ?1, ?2 and so on in order, and SQLITE_TRANSIENT has SQLite copy each
    // text; a parameter not bound here keeps its value from an earlier call, since reset does not
    // clear bindings.
    for (std::size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, int(i + 1), params[i].c_str(), int(params[i].size()), SQLITE_TRANSIENT);
    int rows = 0;
    const int columns = sqlite3_column_count(st);
    sums_.assign(std::size_t(columns), 0.0);
    first_.assign(std::size_t(columns), std::string());
    volatile std::size_t sink = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        // Each value read as what it is, as a program reading the row would.
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sums_[std::size_t(c)] += double(sqlite3_column_int64(st, c));
                    break;
                case SQLITE_FLOAT:
                    sums_[std::size_t(c)] += sqlite3_column_double(st, c);
                    break;
                case SQLITE_TEXT: {
                    std::string text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                     std::size_t(sqlite3_column_bytes(st, c)));
                    sink = sink + text.size();
                    if (rows == 1) first_[std::size_t(c)] = std::move(text);
                    break;
                }
                case SQLITE_BLOB:
                    sink = sink + std::size_t(sqlite3_column_bytes(st, c));
                    break;
                // NULL values are neither summed nor kept.
                default:
                    break;
            }
        }
    }
    // Reset comes before the error check so the cached statement can run again even after a failed
    // step.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    return rows;
}

double RawSqlite::ColumnSum(int column) const {
    return column >= 0 && std::size_t(column) < sums_.size() ? sums_[std::size_t(column)] : 0;
}

std::string RawSqlite::FirstText(int column) const {
    return column >= 0 && std::size_t(column) < first_.size() ? first_[std::size_t(column)] : std::string();
}

void RawSqlite::Exec(const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}
