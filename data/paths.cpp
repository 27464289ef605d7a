/*
 * Locates the live database: a file in the program's dat folder, or, when Global is set and names
 * PostgreSQL, a server location.
 */
#include "data/paths.h"

#include <QDir>

#include "core/Global.h"
#include "data/dbware.h"

QString DataDir() {
    return QDir(ProgramDir()).filePath(QStringLiteral("dat"));
}

QString DatabasePath() {
    if (Global && Global->dbengine.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return ServerLocation(Global->server_name, Global->dbport, Global->dbname, Global->dbuser);
    return QDir(DataDir()).filePath(QStringLiteral("devuzov.db"));
}
