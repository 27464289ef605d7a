#pragma once
// A Tessaly database file: created with its schema, and opened only when it is ours.

#include <QString>

class Tdbhouse;

// Whether `path` holds a database: the file exists, or the server's database carries our schema.
bool DatabaseExists(const QString &path);

// Writes a new database with every table, index and built-in row; fails if `path` exists.
// Returns an empty text on success, otherwise the reason.
QString CreateDatabase(const QString &path);

// Opens `path` on `db`: refuses (with a reason for the user) a missing file, a file that is not
// a Tessaly database or one from a newer program; then sets the engine up for money and runs the
// upgrade steps the file still lacks.
bool OpenDatabase(Tdbhouse &db, const QString &path, QString *why = nullptr);
// What OpenDatabase says of a file that exists but is no database of this program (damaged, cut
// short, or another file): the cases where a backup can help.
bool IsUnreadableDatabaseText(const QString &why);
