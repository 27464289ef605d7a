#pragma once
// Backups of a shop on a PostgreSQL server: archives of the server's own dump tools.

#include <QString>

class Tdbhouse;

// Writes an archive of the database `db` is connected to into `target`, a consistent picture at
// one moment; a file already there keeps its mode (WriteDatabaseCopy makes it owner-only). Throws
// DbError.
void DumpServerDatabase(Tdbhouse &db, const QString &target);

// Why the file may not be restored into this program's server database: not an archive of the
// dump tools, no Tessaly database in it, one from a newer program, or no operators. Empty when
// it may.
QString ServerArchiveRefusal(const QString &file);

// Why a restore must wait: other connections (counters) use the database. Empty when none do.
QString OtherConnectionsRefusal(Tdbhouse &db);

// Replaces every table of the database `db` is connected to with the archive's, in one
// transaction: a failure leaves the database as it was. Refused (DbError) while another counter is
// connected. Leaves `db` closed; the caller opens it again.
void RestoreServerArchive(Tdbhouse &db, const QString &file);
