#pragma once
// Reading a select's rows straight from SQLite. Qt's driver turns every cell into a QVariant (text
// into UTF-16), which made opening the whole member list several times slower than the engine.

class QSqlQuery;
class QString;
class RowStore;

// Reads every row of the executed select `q` into `rows` from SQLite's own statement; `error`
// gets the engine's message when a step fails. False, with nothing read, when `q` does not run
// on the SQLite library this program is linked with: then the caller reads through the driver.
bool ReadSqliteRows(QSqlQuery &q, RowStore &rows, QString *error);
