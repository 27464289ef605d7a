#pragma once
// Files of the database: copies (backups) and who may read them. While a connection is open, the
// database file, its -wal and its -shm are opened by SQLite only (see the README's notes).

#include <QString>

class Tdbhouse;

// Writes a consistent copy of the open database to `target`: every committed row, also those
// another connection left in the write-ahead log. The copy replaces a file of that name in one
// step, so a copy is there at every moment, and is readable by its owner only. On a server the
// copy is an archive of its dump tool. Throws DbError.
void WriteDatabaseCopy(Tdbhouse &db, const QString &target);

// Replaces the whole content of the database file at `databasePath` by that of the database file
// `source`, through SQLite in one transaction (the file keeps its name, mode and owner; other
// connections see the new content). The two must have one page size. Throws DbError; on a
// failure the database is as it was. No connection of this process may hold either file open.
void CopyIntoDatabase(const QString &source, const QString &databasePath);

// Whether `path` names the database at `databasePath` or its -wal, -shm or -journal file, by any
// name (links too): such a file must not be read, written or chosen as a workbook or backup.
bool IsDatabaseFile(const QString &databasePath, const QString &path);

// Narrows the database file and its -wal and -shm files to their owner, for files an older
// version created readable by everyone (new ones are created so).
void RestrictDatabaseFilesToOwner(const QString &databasePath);
