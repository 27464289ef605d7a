#pragma once
// Files of the database: copies (backups) and who may read them.

#include <QString>

class Tdbhouse;

// Writes a consistent copy of the open database to `target`: every committed row, also those
// another connection left in the write-ahead log. The copy replaces a file of that name in one
// step, so a copy is there at every moment, and is readable by its owner only. On a server the
// copy is an archive of its dump tool. Throws DbError.
void WriteDatabaseCopy(Tdbhouse &db, const QString &target);

// Narrows the database file and its -wal and -shm files to their owner, for files an older
// version created readable by everyone (new ones are created so).
void RestrictDatabaseFilesToOwner(const QString &databasePath);
