/*
 * Reads a select's rows straight from SQLite's own statement into a RowStore, bypassing the
 * driver's per-cell conversion. Only when built against the shared SQLite library; otherwise
 * ReadSqliteRows always returns false and the caller reads through Qt.
 */
#include "data/sqliterows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QString>

#include "data/rowstore.h"

#ifdef TESSALY_SHARED_SQLITE
#include <sqlite3.h>

namespace {
sqlite3_stmt *StatementOf(const QSqlQuery &q) {
    const QVariant handle = q.result()->handle();
    // The handle's type name shows that it really holds a statement pointer of the SQLite library
    // this code calls.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0) return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

void ReadRow(sqlite3_stmt *st, int columns, RowStore &rows) {
    rows.BeginRow(columns);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                rows.AddNull();
                break;
            case SQLITE_INTEGER:
                rows.AddInteger(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                rows.AddReal(sqlite3_column_double(st, c));
                break;
            case SQLITE_BLOB:
                rows.AddBlob(static_cast<const char *>(sqlite3_column_blob(st, c)),
                             sqlite3_column_bytes(st, c));
                break;
            default:
                // This also covers SQLITE_TEXT; the byte count is taken after the text call, so it
                // matches the UTF-8 form.
                rows.AddText(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
                break;
        }
    }
    rows.EndRow();
}
}  // namespace

bool ReadSqliteRows(QSqlQuery &q, RowStore &rows, QString *error) {
    sqlite3_stmt *st = StatementOf(q);
    if (!st) return false;
    // The driver's next() leaves the statement on the first row (its exec has usually stepped
    // there already); the rest are stepped here.
    if (!q.next()) {
        if (q.lastError().isValid()) *error = q.lastError().text();
        // No rows, or the first step failed: true either way, with the driver's message in the
        // second case.
        return true;
    }
    const int columns = sqlite3_column_count(st);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        ReadRow(st, columns, rows);
        rc = sqlite3_step(st);
    }
    // Rows read before the failing step stay in `rows`.
    if (rc != SQLITE_DONE) *error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
    return true;
}
#else
bool ReadSqliteRows(QSqlQuery &, RowStore &, QString *) {
    return false;
}
#endif
