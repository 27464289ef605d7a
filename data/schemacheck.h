#pragma once
// A database file chosen by the user is untrusted: its schema is compared with the one this
// program makes before it is written to, upgraded or put in place.

#include <QString>

class Tdbhouse;

// Why the SQLite file at `path` may not be opened read-write (or upgraded): a trigger or view
// that is not this program's own, byte for byte. They would run with the program's rights on its
// next write. Empty when there is none. Nothing in the file is written or run.
QString CodeInSchema(const QString &path);

// Why the open database's schema is not exactly the one this program makes at its version: a
// table, column, index, trigger or view missing, added or changed. Empty when the same.
QString SchemaDifference(Tdbhouse &db);
